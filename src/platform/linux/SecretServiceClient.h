#pragma once

// One operation's conversation with the Secret Service on the session bus: its method calls, the session
// the secrets travel in (encrypted, or in the clear only with a service that supports nothing else), and
// the prompts the service may ask for. It lives on the backend's bus thread, where each call waits for
// its answer in an event loop of its own; interrupt(), from any thread, makes the call in progress and
// every later one fail at once.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

class QDBusVariant;
class QEventLoop;

namespace tidewick {

class SecretServiceCipher;

class SecretServiceClient : public QObject
{
    Q_OBJECT

public:
    static const QString serviceName;
    static const QString servicePath;
    static const QString serviceInterface;
    static const QString collectionInterface;
    static const QString itemInterface;

    SecretServiceClient();
    ~SecretServiceClient() override;

    /// Whether the session bus is there; when not, `*message` is its error.
    bool connected(QString* message) const;
    /// Calls `method` of the service's object at `path` and waits for the reply (an error reply when
    /// interrupted).
    QDBusMessage call(
        const QString& path, const QString& interface, const QString& method, const QVariantList& arguments = {});
    /// Opens the session secrets travel in; the error reply when it cannot be opened.
    std::optional<QDBusMessage> openSession();
    /// The session openSession() opened.
    const QDBusObjectPath& session() const { return m_session; }
    /// The Secret structure (session, parameters, value, content type) that carries `data` to the service.
    std::optional<QVariant> encode(const QByteArray& data, QString* problem);
    /// The data of a Secret structure from the service; none (and `*problem`) when it is malformed.
    std::optional<QByteArray> decode(const QVariant& secret, QString* problem);
    /// Shows the prompt at `prompt` and waits for it to complete; `*dismissed` tells how. The error
    /// reply when the prompt cannot be shown or the wait was interrupted.
    std::optional<QDBusMessage> prompt(const QDBusObjectPath& prompt, bool* dismissed);

    /// Makes the call in progress and every later one fail; safe from any thread.
    void interrupt();
    bool interrupted() const { return m_interrupted.load(); }

private Q_SLOTS:
    void onPromptCompleted(bool dismissed, const QDBusVariant& result);
    void stopWaiting();

private:
    /// Runs an event loop until `finished` or an interrupt.
    template <typename Condition>
    void waitUntil(Condition finished);
    static QDBusMessage interruptedReply();

    QDBusConnection m_bus;
    std::atomic<bool> m_interrupted = false;
    QEventLoop* m_loop = nullptr;
    QDBusObjectPath m_session;
    std::unique_ptr<SecretServiceCipher> m_cipher;
    std::optional<bool> m_promptDismissed;
};

} // namespace tidewick
