#pragma once

// A misbehaving HTTP server on 127.0.0.1 for tests: it reads each request whole, then plays a script
// of raw steps (bytes as they are, a drip, an endless body, a hang, a close, a reset), so every way a
// broken proxy or a hostile service can answer is one line of a test. It runs on the test's own event
// loop (QTcpServer), so it never races the client's virtual clock.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <vector>

class QTcpSocket;

namespace tidewick::test {

class HostileServer : public QObject
{
public:
    struct Step
    {
        enum class Kind
        {
            send,
            drip,
            endless,
            pause,
            hang,
            close,
            reset
        };
        Kind kind = Kind::send;
        QByteArray bytes;
        std::chrono::milliseconds interval {0};
    };
    using Script = QList<Step>;

    /// Writes `bytes` as they are.
    static Step send(QByteArray bytes);
    /// Writes one byte of `bytes` every `interval`, over and over, until the client goes.
    static Step drip(QByteArray bytes, std::chrono::milliseconds interval = std::chrono::milliseconds(5));
    /// Writes `chunk` again and again as fast as the client reads, until it goes.
    static Step endless(QByteArray chunk);
    /// Waits `wait` of real time before the next step.
    static Step pause(std::chrono::milliseconds wait);
    /// Does nothing more on this connection.
    static Step hang();
    /// Closes the connection in order.
    static Step close();
    /// Drops the connection with a reset.
    static Step reset();

    /// A complete answer: status line, the headers, Content-Length and the body.
    static QByteArray answer(int status, const QByteArray& body, const QList<QByteArray>& headers = {},
        const QByteArray& contentType = "application/json");
    /// A status line and headers announcing `body`'s length, without the body.
    static QByteArray head(int status, qint64 contentLength, const QList<QByteArray>& headers = {});

    /// Listening on a free port of 127.0.0.1; every connection plays `script` after each request.
    explicit HostileServer(Script script = {});
    ~HostileServer() override;

    /// Replaces the script for requests from now on.
    void setScript(Script script) { m_script = std::move(script); }

    /// "http://127.0.0.1:<port>".
    QUrl url() const;

    /// Every complete request received (head and body), oldest first.
    const QList<QByteArray>& requests() const { return m_requests; }

    /// Bytes written to clients so far, over every connection.
    qint64 bytesWritten() const { return m_bytesWritten; }

private:
    struct Connection;

    void accept();
    void readRequests(Connection& connection);
    void play(Connection& connection);
    void writeEndless(Connection& connection);

    QTcpServer m_server;
    Script m_script;
    QList<QByteArray> m_requests;
    qint64 m_bytesWritten = 0;
    std::vector<Connection*> m_connections;
};

} // namespace tidewick::test
