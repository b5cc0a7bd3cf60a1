/*
 * Answers HTTP requests on the loopback address with a script of raw steps. accept() wires up each
 * socket, readRequests() cuts whole requests out of the buffered bytes, and play() runs steps
 * until one waits, hangs or ends the connection. Script, request log and byte count are shared,
 * while buffer, step index and timer belong to one connection. When a script runs out, play()
 * calls readRequests() again for a request that may already be waiting. It all runs on socket and
 * timer events, so the event loop must be turning.
 */
#include "support/HostileServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace tidewick::test {

// Lives until the server is destroyed, even after its client has gone, because the socket's
// handlers and timers hold pointers to it.
struct HostileServer::Connection
{
    QTcpSocket* socket = nullptr;
    QByteArray pending;
    qsizetype step = 0;
    bool playing = false;
    bool done = false;
    QTimer* dripTimer = nullptr;
    qsizetype dripIndex = 0;
    QByteArray endlessChunk;
};

HostileServer::Step HostileServer::send(QByteArray bytes)
{
    return {Step::Kind::send, std::move(bytes), {}};
}

HostileServer::Step HostileServer::drip(QByteArray bytes, std::chrono::milliseconds interval)
{
    return {Step::Kind::drip, std::move(bytes), interval};
}

HostileServer::Step HostileServer::endless(QByteArray chunk)
{
    return {Step::Kind::endless, std::move(chunk), {}};
}

HostileServer::Step HostileServer::pause(std::chrono::milliseconds wait)
{
    return {Step::Kind::pause, {}, wait};
}

HostileServer::Step HostileServer::hang()
{
    return {Step::Kind::hang, {}, {}};
}

HostileServer::Step HostileServer::close()
{
    return {Step::Kind::close, {}, {}};
}

HostileServer::Step HostileServer::reset()
{
    return {Step::Kind::reset, {}, {}};
}

QByteArray HostileServer::head(int status, qint64 contentLength, const QList<QByteArray>& headers)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    for (const QByteArray& header : headers)
        text += header + "\r\n";
    // A negative length leaves the header out. The number is not checked against any body, so a
    // test can announce more or less than it sends.
    if (contentLength >= 0)
        text += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    return text + "\r\n";
}

QByteArray HostileServer::answer(
    int status, const QByteArray& body, const QList<QByteArray>& headers, const QByteArray& contentType)
{
    QList<QByteArray> all = headers;
    if (!body.isEmpty())
        all.append("Content-Type: " + contentType);
    return head(status, body.size(), all) + body;
}

HostileServer::HostileServer(Script script)
    : m_script(std::move(script))
{
    // No port is given, so the system picks a free one and url() reads it back.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, &HostileServer::accept);
}

HostileServer::~HostileServer()
{
    for (Connection* connection : m_connections) {
        // Handlers go first, so that the abort cannot call back into a server that is being torn
        // down.
        connection->socket->disconnect(this);
        connection->socket->abort();
        delete connection;
    }
}

QUrl HostileServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void HostileServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto* connection = new Connection;
        connection->socket = socket;
        // Moves the socket from m_server to this object, which then frees it as a child.
        socket->setParent(this);
        m_connections.push_back(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readRequests(*connection); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, connection](qint64 written) {
            m_bytesWritten += written;
            // Each drained write is the cue to top up an endless body.
            if (!connection->endlessChunk.isEmpty())
                writeEndless(*connection);
        });
        connect(socket, &QTcpSocket::disconnected, this, [connection] {
            connection->done = true;
            if (connection->dripTimer)
                connection->dripTimer->stop();
            connection->endlessChunk.clear();
        });
        // Bytes may have arrived before readyRead was connected, and no signal would announce them
        // again.
        readRequests(*connection);
    }
}

void HostileServer::readRequests(Connection& connection)
{
    connection.pending += connection.socket->readAll();
    // While a script plays, further requests only collect in pending.
    while (!connection.playing && !connection.done) {
        const qsizetype end = connection.pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : connection.pending.left(end).split('\n')) {
            // The name takes 15 characters, and trimming removes the carriage return left by the
            // split. Without the header the length stays 0 and the request ends at the blank line.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        const qsizetype total = end + 4 + length;
        if (connection.pending.size() < total)
            return;
        m_requests.append(connection.pending.left(total));
        // Taken out before playing, because play() can call back into this method and would find
        // the same request again.
        connection.pending.remove(0, total);
        connection.playing = true;
        connection.step = 0;
        play(connection);
    }
}

void HostileServer::play(Connection& connection)
{
    QTcpSocket* socket = connection.socket;
    while (connection.step < m_script.size() && !connection.done) {
        // The index moves on before the step runs, so a pause resumes at the step after it. Steps
        // that return leave playing set, which holds back the next request.
        const Step& step = m_script.at(connection.step++);
        switch (step.kind) {
        case Step::Kind::send:
            socket->write(step.bytes);
            break;
        case Step::Kind::drip: {
            connection.dripTimer = new QTimer(socket);
            // A copy, since the timer outlives this call. The bytes must not be empty, as the
            // index is taken modulo their count: three bytes go out as 0, 1, 2, 0 and so on.
            const QByteArray bytes = step.bytes;
            connect(connection.dripTimer, &QTimer::timeout, socket, [&connection, bytes] {
                connection.socket->write(bytes.mid(connection.dripIndex++ % bytes.size(), 1));
            });
            connection.dripTimer->start(step.interval);
            return;
        }
        case Step::Kind::endless:
            connection.endlessChunk = step.bytes;
            writeEndless(connection);
            return;
        case Step::Kind::pause:
            // Tied to the socket, so the call is dropped if the socket is destroyed; if the client
            // merely left, done ends the loop.
            QTimer::singleShot(step.interval, socket, [this, &connection] { play(connection); });
            return;
        case Step::Kind::hang:
            return;
        case Step::Kind::close:
            // Waits for queued bytes to be written before closing, unlike abort().
            socket->disconnectFromHost();
            connection.done = true;
            return;
        case Step::Kind::reset:
            // Everything written goes out first; then linger 0 makes the close a reset, not an orderly end.
            socket->flush();
            if (const qintptr fd = socket->socketDescriptor(); fd >= 0) {
                const linger immediately {1, 0};
                ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
            }
            socket->abort();
            connection.done = true;
            return;
        }
    }
    // A script that ran to its end leaves the connection open for the next request.
    connection.playing = false;
    readRequests(connection);
}

void HostileServer::writeEndless(Connection& connection)
{
    // Caps the queue at 4 MiB plus at most one chunk, so a slow reader does not fill memory. The
    // chunk must hold at least one byte, because the queue grows only by what is written.
    constexpr qint64 backlog = 4 * 1024 * 1024;
    while (!connection.done && connection.socket->bytesToWrite() < backlog)
        connection.socket->write(connection.endlessChunk);
}

} // namespace tidewick::test
