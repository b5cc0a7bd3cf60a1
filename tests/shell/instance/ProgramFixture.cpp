/*
 * Gives each test a private bus, a temporary home and a connection of its own to watch that bus.
 * SetUp() must bring the bus up before anything is started, because environment() hands its
 * address to each child process. run() starts a program and waits for its end, while
 * startInstance() leaves one running in m_instance for later starts to talk to. TearDown() kills
 * what is still running and then drops the connection.
 */
#include "ProgramFixture.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

namespace tidewick::test {

namespace {

const QString kService = QStringLiteral("dev.tidewick.Tidewick");
// Qt keeps connections by name for the whole process. TearDown() frees the name, so the next test
// can use it for its own new bus.
const QString kConnectionName = QStringLiteral("program-fixture");

} // namespace

void ProgramFixture::SetUp()
{
    ASSERT_TRUE(m_home.isValid());
    QString error;
    ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
    // Connecting by address keeps the test process off the session bus of whoever runs it.
    m_connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_bus.address(), kConnectionName));
    ASSERT_TRUE(m_connection->isConnected());
}

void ProgramFixture::TearDown()
{
    // Tests that end with --quit have no process left here; the others, and those that failed
    // halfway, are cleaned up by force.
    if (m_instance.state() != QProcess::NotRunning) {
        m_instance.kill();
        m_instance.waitForFinished(kTimeoutMs);
    }
    if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.kill();
        m_keyring.waitForFinished(kTimeoutMs);
    }
    // The fixture's handle goes first, then Qt's named entry, so no reference holds the old
    // connection open.
    m_connection.reset();
    QDBusConnection::disconnectFromBus(kConnectionName);
}

QProcessEnvironment ProgramFixture::environment(bool withBus) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = m_home.path();
    QDir(home).mkpath(QStringLiteral("run"));
    // The XDG rules want the runtime folder open to its owner alone. Both this and mkpath can be
    // repeated, as environment() is called for each start.
    QFile::setPermissions(
        home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A pattern set in the developer's shell would reshape the log lines that the tests search.
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    // Without a bus the variable points at a socket that does not exist. Merely removing it could
    // let a D-Bus library look for a session bus in other ways.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        withBus ? m_bus.address() : QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    return env;
}

// A timeout returns the untouched Answer, with exit code -1 and no output; a crash also gives -1
// but keeps what was printed.
Answer ProgramFixture::run(const QStringList& arguments, bool withBus) const
{
    QProcess process;
    process.setProcessEnvironment(environment(withBus));
    process.start(m_program, arguments);
    Answer result;
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void ProgramFixture::startInstance(bool withBus)
{
    m_instance.setProcessEnvironment(environment(withBus));
    m_instance.start(m_program, {});
    ASSERT_TRUE(m_instance.waitForStarted(kTimeoutMs));
    // A started process is not yet ready for commands, so the log line is awaited. qWaitFor runs
    // the event loop, which lets QProcess collect the output meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([this] { return instanceLog().contains(QStringLiteral("launched")); }, kTimeoutMs))
        << instanceLog().toStdString();
}

QString ProgramFixture::instanceLog()
{
    // Reading empties the process buffer, so the text is gathered in m_instanceLog; otherwise a
    // second search would miss lines read by the first.
    m_instanceLog += QString::fromUtf8(m_instance.readAllStandardError());
    return m_instanceLog;
}

bool ProgramFixture::nameTaken() const
{
    return m_connection->interface()->isServiceRegistered(kService).value();
}

void ProgramFixture::startKeyringWithKey(const QString& apiKey)
{
    // The daemon keeps its keyring under the session's XDG data folder; the password only guards that.
    m_keyring.setProcessEnvironment(environment(true));
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    ASSERT_TRUE(m_keyring.waitForStarted(kTimeoutMs)) << m_keyring.errorString().toStdString();
    m_keyring.write("throw-away");
    // The daemon reads the password up to the end of its input, so the channel has to be closed.
    m_keyring.closeWriteChannel();
    // Asks which collection the alias "default" stands for. An error reply, or a path that does
    // not end in /login, means not yet, and qWaitFor asks again.
    const auto loginCollectionReady = [this] {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
            QStringLiteral("ReadAlias"));
        call << QStringLiteral("default");
        const QDBusMessage reply = m_connection->call(call);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().first().value<QDBusObjectPath>().path().endsWith(QStringLiteral("/login"));
    };
    ASSERT_TRUE(QTest::qWaitFor(loginCollectionReady, kTimeoutMs));

    QProcess store;
    store.setProcessEnvironment(environment(true));
    // The service and account attributes form the lookup key, so they must match those the program
    // searches for. The secret itself goes through standard input, again ended by closing the
    // channel.
    store.start(QStringLiteral("secret-tool"),
        {QStringLiteral("store"), QStringLiteral("--label=Tidewick"), QStringLiteral("service"), kService,
            QStringLiteral("account"), QStringLiteral("posthog-personal-api-key")});
    ASSERT_TRUE(store.waitForStarted(kTimeoutMs));
    store.write(apiKey.toUtf8());
    store.closeWriteChannel();
    ASSERT_TRUE(store.waitForFinished(kTimeoutMs));
    ASSERT_EQ(store.exitCode(), 0) << store.readAllStandardError().toStdString();
}

QJsonObject ProgramFixture::status() const
{
    const Answer answer = run({QStringLiteral("--status"), QStringLiteral("--json")});
    // Output that is not JSON gives an empty object, whose values are undefined, so comparisons in
    // the tests fail instead of crashing.
    return QJsonDocument::fromJson(answer.out.toUtf8()).object();
}

} // namespace tidewick::test
