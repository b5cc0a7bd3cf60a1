/*
 * Opens a session with the keyring over the session bus, packs and unpacks secrets for it, and
 * makes calls and prompts look synchronous by waiting in a nested event loop. openSession() must
 * come first: it sets m_session and m_cipher, which encode() and decode() rely on. call() and
 * prompt() wait in waitUntil(), and a reply, a Completed signal or interrupt() wakes them through
 * stopWaiting(). Local failures in these steps are returned as D-Bus error messages, just like
 * errors from the service.
 */
#include "platform/linux/SecretServiceClient.h"

#include "platform/linux/SecretServiceCipher.h"

#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>

namespace tidewick {

namespace {

// The service chooses its side of the exchange by this string, so it has to match what
// SecretServiceCipher implements.
const QString kEncryptedAlgorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString kContentType = QStringLiteral("text/plain");

// Dresses a local failure as an error reply, so callers need only one path for both kinds.
QDBusMessage failure(const QString& message)
{
    return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.Failed"), message);
}

} // namespace

const QString SecretServiceClient::serviceName = QStringLiteral("org.freedesktop.secrets");
const QString SecretServiceClient::servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString SecretServiceClient::serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString SecretServiceClient::collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString SecretServiceClient::itemInterface = QStringLiteral("org.freedesktop.Secret.Item");

SecretServiceClient::SecretServiceClient()
    : m_bus(QDBusConnection::sessionBus())
{ }

// Close is sent without waiting for a reply, so a hung service cannot hold up destruction. An
// empty path means that no session was opened.
SecretServiceClient::~SecretServiceClient()
{
    // The service would close the session with this connection anyway; a session per operation keeps
    // its key no longer than the operation.
    if (!m_session.path().isEmpty() && m_session.path() != QLatin1String("/"))
        m_bus.send(
            QDBusMessage::createMethodCall(serviceName, m_session.path(), kSessionInterface, QStringLiteral("Close")));
}

// Writes `*message` only when not connected; the fixed text covers a bus that gives no error of
// its own.
bool SecretServiceClient::connected(QString* message) const
{
    if (m_bus.isConnected())
        return true;
    *message = m_bus.lastError().message();
    if (message->isEmpty())
        *message = QStringLiteral("There is no session bus");
    return false;
}

// Returns the service's reply or an error message. If the reply is there when the wait ends, it is
// returned even though an interrupt came too.
QDBusMessage SecretServiceClient::call(
    const QString& path, const QString& interface, const QString& method, const QVariantList& arguments)
{
    // While the flag is set, further calls of the same operation end here without being sent.
    if (m_interrupted)
        return interruptedReply();
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, path, interface, method);
    message.setArguments(arguments);
    // A blocking call could not be given up on; an asynchronous one leaves the thread's event loop
    // free to receive the interrupt.
    QDBusPendingCall pending = m_bus.asyncCall(message);
    QDBusPendingCallWatcher watcher(pending);
    connect(&watcher, &QDBusPendingCallWatcher::finished, this, &SecretServiceClient::stopWaiting);
    waitUntil([&pending] { return pending.isFinished(); });
    if (!pending.isFinished())
        return interruptedReply();
    return pending.reply();
}

// Returns nothing on success and the error otherwise.
std::optional<QDBusMessage> SecretServiceClient::openSession()
{
    QString problem;
    // When no key can be made the operation fails here; it does not fall back to the plain
    // session.
    m_cipher = SecretServiceCipher::generate(&problem);
    if (!m_cipher)
        return failure(problem);
    // The method takes a D-Bus variant, so the key is wrapped in QDBusVariant; a bare byte array
    // would be sent with another signature.
    QDBusMessage reply = call(servicePath, serviceInterface, QStringLiteral("OpenSession"),
        {kEncryptedAlgorithm, QVariant::fromValue(QDBusVariant(m_cipher->publicKey()))});
    // A service that cannot encrypt says so; only then does the secret travel in the clear.
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NotSupported")) {
        // A null cipher is how encode() and decode() know that the session is plain.
        m_cipher.reset();
        reply = call(servicePath, serviceInterface, QStringLiteral("OpenSession"),
            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    }
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply;
    const QVariantList answer = reply.arguments();
    if (answer.size() != 2 || !answer[1].canConvert<QDBusObjectPath>())
        return failure(QStringLiteral("The keyring answered OpenSession with something else"));
    // Stored before the key is checked, so the destructor also closes a session whose key proves
    // unusable.
    m_session = answer[1].value<QDBusObjectPath>();
    if (m_cipher) {
        const QVariant output = answer[0].value<QDBusVariant>().variant();
        // toByteArray() would also convert a string, so the exact type is tested first.
        if (output.metaType() != QMetaType::fromType<QByteArray>() || !m_cipher->agree(output.toByteArray()))
            return failure(QStringLiteral("The keyring sent an unusable session key"));
    }
    return std::nullopt;
}

// `parameters` carries the IV, and stays empty in a plain session.
std::optional<QVariant> SecretServiceClient::encode(const QByteArray& data, QString* problem)
{
    QByteArray parameters;
    QByteArray value;
    if (m_cipher) {
        if (!m_cipher->encrypt(data, &parameters, &value)) {
            *problem = QStringLiteral("OpenSSL's libcrypto could not encrypt the secret");
            return std::nullopt;
        }
    } else {
        value = data;
    }
    // The service reads these fields by position, as the signature (oayays): session, parameters,
    // value, content type. decode() reads them back in the same order.
    QDBusArgument secret;
    secret.beginStructure();
    secret << m_session << parameters << value << kContentType;
    secret.endStructure();
    return QVariant::fromValue(secret);
}

// `*problem` is filled in advance for the early returns, so it holds text even on success; read it
// only when no value came back.
std::optional<QByteArray> SecretServiceClient::decode(const QVariant& secret, QString* problem)
{
    *problem = QStringLiteral("The keyring sent a malformed secret");
    // QtDBus hands over a structure as an unread QDBusArgument when it sits inside a variant, and
    // the signature must fit before the typed reads below.
    if (secret.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = secret.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(oayays)"))
        return std::nullopt;
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
    argument.beginStructure();
    argument >> session >> parameters >> value >> contentType;
    argument.endStructure();
    if (!m_cipher)
        return value;
    std::optional<QByteArray> plaintext = m_cipher->decrypt(parameters, value);
    if (!plaintext)
        *problem = QStringLiteral("The keyring sent a secret that does not decrypt");
    return plaintext;
}

// Sets `*dismissed` only when it returns nothing; otherwise the returned message is the error.
std::optional<QDBusMessage> SecretServiceClient::prompt(const QDBusObjectPath& prompt, bool* dismissed)
{
    // Clears the answer of an earlier prompt, which would end this wait at once.
    m_promptDismissed.reset();
    const QString completed = QStringLiteral("Completed");
    const char* slot = SLOT(onPromptCompleted(bool, QDBusVariant));
    // Subscribed before Prompt is called, since a Completed signal sent before the subscription
    // would be lost. The slot is given as a string, so its signature has to be kept in step with
    // onPromptCompleted().
    if (!m_bus.connect(serviceName, prompt.path(), kPromptInterface, completed, this, slot))
        return failure(QStringLiteral("Cannot wait for the keyring's prompt: %1").arg(m_bus.lastError().message()));
    // No parent window to name: the service places its dialog itself.
    QDBusMessage shown = call(prompt.path(), kPromptInterface, QStringLiteral("Prompt"), {QString()});
    // Completed may have arrived while call() was waiting; then the condition already holds and
    // this returns at once.
    if (shown.type() != QDBusMessage::ErrorMessage)
        waitUntil([this] { return m_promptDismissed.has_value(); });
    m_bus.disconnect(serviceName, prompt.path(), kPromptInterface, completed, this, slot);
    if (shown.type() == QDBusMessage::ErrorMessage)
        return shown;
    if (!m_promptDismissed) {
        // Given up on: take the dialog away rather than leave it to a person who is no longer asked.
        m_bus.send(
            QDBusMessage::createMethodCall(serviceName, prompt.path(), kPromptInterface, QStringLiteral("Dismiss")));
        return interruptedReply();
    }
    *dismissed = *m_promptDismissed;
    return std::nullopt;
}

void SecretServiceClient::interrupt()
{
    // A caller that keeps interrupting until the operation returns posts one wake-up, not one each time.
    if (m_interrupted.exchange(true))
        return;
    // The event loop belongs to the client's thread, so the quit is queued there. The flag is set
    // before the wake-up is posted, so the woken loop sees it; if the flag is set just before
    // exec() starts, the queued call still ends it.
    QMetaObject::invokeMethod(this, &SecretServiceClient::stopWaiting, Qt::QueuedConnection);
}

void SecretServiceClient::onPromptCompleted(bool dismissed, const QDBusVariant& result)
{
    Q_UNUSED(result);
    // Stored before the wake-up, because waitUntil() tests it again as soon as the loop quits.
    m_promptDismissed = dismissed;
    stopWaiting();
}

void SecretServiceClient::stopWaiting()
{
    // Null when nothing is waiting, so a late wake-up does nothing.
    if (m_loop)
        m_loop->quit();
}

// Tests the condition again after each quit, so a stray wake-up only starts the loop once more. It
// has no time limit of its own: a call ends with D-Bus's timeout error, but a prompt waits until
// it is answered or interrupted. There is one m_loop, so waits must not nest.
template <typename Condition>
void SecretServiceClient::waitUntil(Condition finished)
{
    QEventLoop loop;
    m_loop = &loop;
    while (!finished() && !m_interrupted)
        loop.exec();
    // The loop lives on this stack frame, so the pointer must not outlast it.
    m_loop = nullptr;
}

// Uses D-Bus's own error name for a missing reply, so callers can treat an interrupted wait like a
// timeout.
QDBusMessage SecretServiceClient::interruptedReply()
{
    return QDBusMessage::createError(
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"), QStringLiteral("The keyring did not answer in time"));
}

} // namespace tidewick
