// The backend against a stand-in Secret Service on a bus of its own, for what the test desktop's
// GNOME Keyring never does: refuse the encrypted session, have a prompt dismissed, or hang. The stand-in
// also sees what travels on the bus, so the test can tell an encrypted secret from one in the clear.

#include "platform/linux/SecretServiceCipher.h"

#include "SecretServiceFixture.h"
#include "support/WaitFor.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tidewick;
using test::SecretServiceFixture;

namespace {

const QString kRoot = QStringLiteral("/org/freedesktop/secrets");
const QString kEncrypted = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
// Must equal the key the probe program saves. It also appears as text in the expected output of
// the cases below.
const QByteArray kProbeKey = "fake-probe-key";

// One collection, never locked, holding at most one item.
class StandInSecretService : public QDBusVirtualObject
{
public:
    StandInSecretService(bool encrypts, bool dismissesPrompts, bool hangs)
        : m_encrypts(encrypts)
        , m_dismissesPrompts(dismissesPrompts)
        , m_hangs(hangs)
    { }

    // Holds an entry for each OpenSession call, refused ones included, in the order they came. The
    // copy is taken under the lock that handleMessage holds.
    QStringList algorithmsAsked() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_algorithms;
    }
    QList<QByteArray> valuesReceived() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_received;
    }

    QString introspect(const QString& path) const override
    {
        Q_UNUSED(path);
        return {};
    }

    // Dispatches on the member name alone; path and interface are not checked. The mutex is held
    // for the whole call, sends included, so nothing in here may call the two locking accessors
    // above.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QMutexLocker lock(&m_mutex);
        const QVariantList arguments = message.arguments();
        const QString member = message.member();
        auto reply = [&](const QVariantList& values) { return connection.send(message.createReply(values)); };
        const QDBusObjectPath item(kRoot + QStringLiteral("/collection/login/1"));
        // The path "/" is how the Secret Service says that no prompt is needed.
        const QDBusObjectPath none(QStringLiteral("/"));

        if (member == QLatin1String("OpenSession")) {
            const QString algorithm = arguments.value(0).toString();
            // Noted before the algorithm is judged, so a refused request shows up in the test's
            // list too.
            m_algorithms << algorithm;
            const QDBusObjectPath session(kRoot + QStringLiteral("/session/1"));
            if (algorithm == kEncrypted && m_encrypts) {
                m_cipher = SecretServiceCipher::generate(nullptr);
                const QByteArray theirs = arguments.value(1).value<QDBusVariant>().variant().toByteArray();
                if (!m_cipher || !m_cipher->agree(theirs))
                    return connection.send(
                        message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("bad key")));
                return reply({QVariant::fromValue(QDBusVariant(m_cipher->publicKey())), QVariant::fromValue(session)});
            }
            // Also reached by the encrypted algorithm when the case says the service cannot
            // encrypt. The backend is then expected to come back and ask for "plain".
            if (algorithm != QLatin1String("plain"))
                return connection.send(
                    message.createErrorReply(QDBusError::NotSupported, QStringLiteral("no such algorithm")));
            // A cipher left from an earlier session would make the store and fetch branches treat
            // this plain session as encrypted.
            m_cipher.reset();
            return reply({QVariant::fromValue(QDBusVariant(QString())), QVariant::fromValue(session)});
        }
        if (member == QLatin1String("ReadAlias"))
            return reply({QVariant::fromValue(QDBusObjectPath(kRoot + QStringLiteral("/collection/login")))});
        // Every property reads as false, whichever one is asked for, so a question about being
        // locked is answered with no.
        if (member == QLatin1String("Get"))
            return reply({QVariant::fromValue(QDBusVariant(false))});
        if (member == QLatin1String("SearchItems")) {
            if (m_hangs)
                return true; // never answered
            // The search attributes are ignored: the one item is found whenever something is
            // stored. The reply lists unlocked items first, then locked ones, and the second list
            // stays empty.
            const QList<QDBusObjectPath> found = m_stored ? QList {item} : QList<QDBusObjectPath> {};
            return reply({QVariant::fromValue(found), QVariant::fromValue(QList<QDBusObjectPath> {})});
        }
        if (member == QLatin1String("CreateItem") || member == QLatin1String("SetSecret")) {
            const bool creating = member == QLatin1String("CreateItem");
            // CreateItem has the item's properties in front of the secret, while SetSecret has the
            // secret as its first argument.
            const QDBusArgument secret = arguments.value(creating ? 1 : 0).value<QDBusArgument>();
            QDBusObjectPath session;
            QByteArray parameters;
            QByteArray value;
            QString contentType;
            secret.beginStructure();
            // The order is fixed by the Secret Service's secret structure: session, cipher
            // parameters, value, content type.
            secret >> session >> parameters >> value >> contentType;
            secret.endStructure();
            // Kept as it came off the bus, before any decrypting, because the test looks here for
            // the key in the clear.
            m_received << value;
            m_stored = m_cipher ? m_cipher->decrypt(parameters, value) : std::optional(value);
            if (!creating)
                return reply({});
            // The value was received but must not stay stored, so a later search finds nothing.
            // Answering with a prompt path sends the caller on to the Prompt branch below.
            if (m_dismissesPrompts) {
                m_stored.reset();
                return reply({QVariant::fromValue(item),
                    QVariant::fromValue(QDBusObjectPath(kRoot + QStringLiteral("/prompt/1")))});
            }
            return reply({QVariant::fromValue(item), QVariant::fromValue(none)});
        }
        if (member == QLatin1String("GetSecret")) {
            QByteArray parameters;
            // Needs a stored value. SearchItems names the item only while there is one, so a
            // caller that searches first meets this condition.
            QByteArray value = *m_stored;
            // With a cipher, both the parameters and the value are overwritten by the encrypted
            // form. In a plain session the parameters stay empty and the value goes out as it is.
            if (m_cipher)
                m_cipher->encrypt(*m_stored, &parameters, &value);
            QDBusArgument secret;
            secret.beginStructure();
            secret << QDBusObjectPath(kRoot + QStringLiteral("/session/1")) << parameters << value
                   << QStringLiteral("text/plain");
            secret.endStructure();
            return reply({QVariant::fromValue(secret)});
        }
        if (member == QLatin1String("Delete")) {
            m_stored.reset();
            return reply({QVariant::fromValue(none)});
        }
        if (member == QLatin1String("Prompt")) {
            // The method call is answered first; the outcome follows as a separate signal from the
            // same prompt path.
            reply({});
            QDBusMessage completed
                = QDBusMessage::createSignal(message.path(), message.interface(), QStringLiteral("Completed"));
            // The first argument of Completed is "dismissed", so true here means that the user
            // turned the prompt away.
            completed << true << QVariant::fromValue(QDBusVariant(QString()));
            return connection.send(completed);
        }
        if (member == QLatin1String("Close"))
            return reply({});
        return connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }

private:
    const bool m_encrypts;
    const bool m_dismissesPrompts;
    const bool m_hangs;
    mutable QMutex m_mutex;
    QStringList m_algorithms;
    QList<QByteArray> m_received;
    // The decrypted value; empty means that the collection holds no item.
    std::optional<QByteArray> m_stored;
    // Doubles as the session's state: set for an encrypted session, null for a plain one.
    std::unique_ptr<SecretServiceCipher> m_cipher;
};

// The operations become the probe's command line, `expected` its output lines, and `algorithms`
// the sessions it asked for, in order.
struct SessionCase
{
    const char* name;
    bool encrypts;
    bool dismissesPrompts;
    bool hangs;
    QStringList operations;
    QStringList expected;
    QStringList algorithms;
};

void PrintTo(const SessionCase& c, std::ostream* out)
{
    *out << c.name;
}

class SecretServiceSession : public testing::TestWithParam<SessionCase>
{ };

} // namespace

TEST_P(SecretServiceSession, OperationsEndAsTheServiceAnswers)
{
    const SessionCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess bus;
    const QString address = SecretServiceFixture::startPrivateBus(&bus, dir);
    ASSERT_FALSE(address.isEmpty()) << "no bus address";
    // Declared outside the block below because the named connection goes on using it until
    // disconnectFromBus.
    StandInSecretService service(c.encrypts, c.dismissesPrompts, c.hangs);
    {
        // Leaving the block drops only this handle. Qt keeps the connection open under its name
        // until it is disconnected by that name.
        QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("stand-in-secrets"));
        ASSERT_TRUE(connection.registerVirtualObject(kRoot, &service, QDBusConnection::SubPath));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.secrets")));
    }

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the probe is pointed at the private bus; the test process keeps its own session bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(TIDEWICK_KEYCHAIN_PROBE), c.operations);
    // The result is asserted only after the clean-up. An assertion here would return at once, with
    // the connection still registered to a service about to be destroyed.
    const bool finished = test::waitFor([&probe] { return probe.state() == QProcess::NotRunning; });
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-secrets"));
    bus.kill();
    bus.waitForFinished();
    ASSERT_TRUE(finished);

    const QStringList lines
        = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, c.expected) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(service.algorithmsAsked(), c.algorithms);
    const QList<QByteArray> received = service.valuesReceived();
    // Each case that does not hang starts with a save, so no value at all is right only for the
    // hanging one.
    EXPECT_EQ(received.isEmpty(), c.hangs);
    for (const QByteArray& value : received) {
        if (c.encrypts)
            EXPECT_FALSE(value.contains(kProbeKey));
        else
            EXPECT_EQ(value, kProbeKey);
    }
}

// The algorithm lists count sessions, not operations. "Encrypted" has four operations but two
// sessions, since a remove, and a read that finds nothing, open none. The plain case has three
// operations and six requests, because each is refused encryption before it asks for plain. The
// hanging case stops at the search, before any session.
INSTANTIATE_TEST_SUITE_P(StandIn, SecretServiceSession,
    testing::Values(
        SessionCase {"Encrypted", true, false, false,
            {QStringLiteral("save"), QStringLiteral("read"), QStringLiteral("remove"), QStringLiteral("read")},
            {QStringLiteral("save\tok"), QStringLiteral("read\tok\tfake-probe-key"), QStringLiteral("remove\tok"),
                QStringLiteral("read\tok")},
            {kEncrypted, kEncrypted}},
        SessionCase {"PlainWhereTheServiceCannotEncrypt", false, false, false,
            {QStringLiteral("save"), QStringLiteral("save"), QStringLiteral("read")},
            {QStringLiteral("save\tok"), QStringLiteral("save\tok"), QStringLiteral("read\tok\tfake-probe-key")},
            {kEncrypted, QStringLiteral("plain"), kEncrypted, QStringLiteral("plain"), kEncrypted,
                QStringLiteral("plain")}},
        SessionCase {"DismissedPrompt", true, true, false, {QStringLiteral("save"), QStringLiteral("read")},
            {QStringLiteral("save\t-128\tKeychain error (-128): The keyring's prompt was dismissed"),
                QStringLiteral("read\tok")},
            {kEncrypted}},
        // Held for D-Bus's 25 s without the interrupt, past the wait's 10 s.
        SessionCase {"GivenUpOnWhenTheServiceHangs", true, false, true, {QStringLiteral("interrupted-read")},
            {QStringLiteral("interrupted-read\t-25291\tKeychain error (-25291): The keyring did not answer in time")},
            {}}),
    [](const testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });
