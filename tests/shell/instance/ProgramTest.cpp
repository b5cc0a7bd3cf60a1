// The real `tidewick` program as a person or a script meets it: started offscreen on a private session
// bus with throw-away home folders, driven by later starts of the same program. Waiting here is for
// processes and bus answers only.

#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tidewick::test;

namespace {

constexpr int kTimeoutMs = 10000;
const QString kService = QStringLiteral("dev.tidewick.Tidewick");

struct Answer
{
    int exitCode = -1;
    QString out;
    QString err;
};

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        QString error;
        ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
        m_connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("program-test")));
        ASSERT_TRUE(m_connection->isConnected());
    }

    void TearDown() override
    {
        if (m_instance.state() != QProcess::NotRunning) {
            m_instance.kill();
            m_instance.waitForFinished(kTimeoutMs);
        }
        m_connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("program-test"));
    }

    // A session of our own: home and XDG folders in the temporary folder, no display, and either the
    // private bus or a bus address that leads nowhere.
    QProcessEnvironment environment(bool withBus) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = m_home.path();
        QDir(home).mkpath(QStringLiteral("run"));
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
        env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            withBus ? m_bus.address() : QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
        return env;
    }

    Answer run(const QStringList& arguments, bool withBus = true) const
    {
        QProcess process;
        process.setProcessEnvironment(environment(withBus));
        process.start(QStringLiteral(TIDEWICK_PROGRAM), arguments);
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

    // Starts the instance and waits for its launch line.
    void startInstance(bool withBus = true)
    {
        m_instance.setProcessEnvironment(environment(withBus));
        m_instance.start(QStringLiteral(TIDEWICK_PROGRAM), {});
        ASSERT_TRUE(m_instance.waitForStarted(kTimeoutMs));
        ASSERT_TRUE(QTest::qWaitFor([this] { return instanceLog().contains(QStringLiteral("launched")); }, kTimeoutMs))
            << instanceLog().toStdString();
    }

    QString instanceLog()
    {
        m_instanceLog += QString::fromUtf8(m_instance.readAllStandardError());
        return m_instanceLog;
    }

    bool nameTaken() const { return m_connection->interface()->isServiceRegistered(kService).value(); }

    QJsonObject status() const
    {
        const Answer answer = run({QStringLiteral("--status"), QStringLiteral("--json")});
        return QJsonDocument::fromJson(answer.out.toUtf8()).object();
    }

    QTemporaryDir m_home;
    PrivateBus m_bus;
    std::unique_ptr<QDBusConnection> m_connection;
    QProcess m_instance;
    QString m_instanceLog;
};

TEST_F(ProgramTest, EveryCommandReachesTheRunningInstance)
{
    startInstance();
    ASSERT_TRUE(nameTaken());
    // Not configured and no tray: the first start shows Settings, or nothing would be on screen.
    EXPECT_TRUE(instanceLog().contains(QStringLiteral("Opening Settings: Tidewick is not configured yet.")));

    struct Case
    {
        QStringList arguments;
        const char* expectedOut;
        const char* expectedProperty;
        QJsonValue expectedValue;
    };
    const Case cases[] = {
        {{QStringLiteral("--toggle-preview")}, "", "previewPinned", true},
        {{QStringLiteral("--simulate-visitor")}, "", "live", 1},
        {{QStringLiteral("--poll-now")}, "", "running", true},
        {{QStringLiteral("--settings")}, "", "running", true},
        {{}, "", "running", true}, // a second plain start
        {{QStringLiteral("--status")}, "Live now: 1\n", "kind", QStringLiteral("unconfigured")},
        {{QStringLiteral("--toggle-preview")}, "", "previewPinned", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Answer answer = run(c.arguments);
        EXPECT_EQ(answer.exitCode, 0) << answer.err.toStdString();
        EXPECT_TRUE(answer.out.contains(QString::fromLatin1(c.expectedOut))) << answer.out.toStdString();
        EXPECT_EQ(status().value(QString::fromLatin1(c.expectedProperty)), c.expectedValue);
    }

    // A wrong option is refused before anything else happens.
    const Answer wrong = run({QStringLiteral("--bogus")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Unknown option 'bogus'."))) << wrong.err.toStdString();
    EXPECT_EQ(run({QStringLiteral("--json")}).exitCode, 2);

    // Only the first start's instance ever held the name; --quit ends it.
    EXPECT_EQ(run({QStringLiteral("--quit")}).exitCode, 0);
    ASSERT_TRUE(m_instance.waitForFinished(kTimeoutMs));
    EXPECT_EQ(m_instance.exitCode(), 0);
}

TEST_F(ProgramTest, StatusAndQuitNeverStartAnInstance)
{
    const Answer text = run({QStringLiteral("--status")});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_TRUE(text.err.contains(QStringLiteral("Tidewick is not running."))) << text.err.toStdString();
    const Answer json = run({QStringLiteral("--status"), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.out, QStringLiteral("{\"running\":false}\n"));
    EXPECT_EQ(run({QStringLiteral("--quit")}).exitCode, 1);
    EXPECT_EQ(run({QStringLiteral("--no-such-option")}).exitCode, 2);
    EXPECT_FALSE(nameTaken());
}

TEST_F(ProgramTest, WithoutASessionBusTheLockFileDecides)
{
    startInstance(false);
    const Answer second = run({}, false);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(
        second.err.contains(QStringLiteral("Tidewick is already running (process %1)").arg(m_instance.processId())))
        << second.err.toStdString();
    EXPECT_EQ(m_instance.state(), QProcess::Running);
}

} // namespace
