#include "platform/linux/DBusSleepWakeMonitor.h"

#include "support/LogCapture.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tidewick;

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString freedesktopSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString gnomeSaver = QStringLiteral("org.gnome.ScreenSaver");

// A second connection to the private session bus, standing in for logind or a screen saver.
QDBusConnection peer(const QString& name)
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

void emitSignal(QDBusConnection& from, const QString& path, const QString& interface, const QString& name, bool value)
{
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message << value;
    ASSERT_TRUE(from.send(message)) << from.lastError().message().toStdString();
    // A round trip to the bus daemon: once it answers, it has routed the signal sent before it, so
    // signals from different peers reach the monitor in the order this test sends them.
    ASSERT_TRUE(from.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
}

// Waits for the buses' answers about the services, which the monitor asks without waiting.
bool settles(DBusSleepWakeMonitor& monitor)
{
    QSignalSpy known(&monitor, &DBusSleepWakeMonitor::availabilityKnown);
    return known.wait(5000);
}

// A screen saver that says whether the screen is locked, and nothing else.
class ScreenSaverObject : public QDBusVirtualObject
{
public:
    explicit ScreenSaverObject(bool active)
        : m_active(active)
    { }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("GetActive"))
            return false;
        return connection.send(message.createReply(QVariant(m_active)));
    }

private:
    bool m_active;
};

// Waits until `spy` has seen `count` signals; they may already have come in during a blocking call.
bool reaches(QSignalSpy& spy, int count)
{
    while (spy.count() < count)
        if (!spy.wait(5000))
            return false;
    return true;
}

struct Spies
{
    explicit Spies(const SleepWakeMonitor& monitor)
        : screensSleep(&monitor, &SleepWakeMonitor::screensDidSleep)
        , systemSleep(&monitor, &SleepWakeMonitor::systemWillSleep)
        , screensWake(&monitor, &SleepWakeMonitor::screensDidWake)
        , systemWake(&monitor, &SleepWakeMonitor::systemDidWake)
    { }

    QSignalSpy screensSleep;
    QSignalSpy systemSleep;
    QSignalSpy screensWake;
    QSignalSpy systemWake;
};

class DBusSleepWakeMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside scripts/test-env";
        owner = peer(QStringLiteral("tidewick-test-owner"));
        intruder = peer(QStringLiteral("tidewick-test-intruder"));
        for (const auto& name : {logindService, freedesktopSaver, gnomeSaver})
            ASSERT_TRUE(owner.registerService(name)) << name.toStdString();
    }

    void TearDown() override
    {
        // Release the names by a call the bus answers before this process ends, so the next case (a new
        // process) never races the bus noticing our disconnect.
        for (const auto& name : {logindService, freedesktopSaver, gnomeSaver})
            owner.unregisterService(name);
        QDBusConnection::disconnectFromBus(owner.name());
        QDBusConnection::disconnectFromBus(intruder.name());
    }

    QDBusConnection owner {QString()};
    QDBusConnection intruder {QString()};
};

} // namespace

TEST_F(DBusSleepWakeMonitorTest, OwnersOfTheNamesDriveTheFourSignals)
{
    test::LogCapture capture;
    DBusSleepWakeMonitor monitor(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    ASSERT_TRUE(settles(monitor));
    EXPECT_TRUE(capture.lines().empty()) << capture.all().toStdString();
    EXPECT_TRUE(monitor.hearsSystemSleep());
    EXPECT_TRUE(monitor.hearsScreenSleep());
    Spies spies(monitor);

    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    emitSignal(owner, QStringLiteral("/org/gnome/ScreenSaver"), gnomeSaver, QStringLiteral("ActiveChanged"), true);
    emitSignal(owner, QStringLiteral("/org/freedesktop/login1"), manager, QStringLiteral("PrepareForSleep"), true);
    emitSignal(owner, QStringLiteral("/org/freedesktop/login1"), manager, QStringLiteral("PrepareForSleep"), false);
    emitSignal(owner, QStringLiteral("/ScreenSaver"), freedesktopSaver, QStringLiteral("ActiveChanged"), false);
    ASSERT_TRUE(reaches(spies.screensWake, 1));
    EXPECT_EQ(spies.screensSleep.count(), 1);
    EXPECT_EQ(spies.systemSleep.count(), 1);
    EXPECT_EQ(spies.systemWake.count(), 1);

    // The freedesktop name on its other path; the same change reported twice counts once.
    emitSignal(
        owner, QStringLiteral("/org/freedesktop/ScreenSaver"), freedesktopSaver, QStringLiteral("ActiveChanged"), true);
    emitSignal(owner, QStringLiteral("/org/gnome/ScreenSaver"), gnomeSaver, QStringLiteral("ActiveChanged"), true);
    emitSignal(owner, QStringLiteral("/org/freedesktop/login1"), manager, QStringLiteral("PrepareForSleep"), true);
    ASSERT_TRUE(reaches(spies.systemSleep, 2));
    EXPECT_EQ(spies.screensSleep.count(), 2);
}

TEST_F(DBusSleepWakeMonitorTest, PeerThatDoesNotOwnTheNameIsIgnored)
{
    DBusSleepWakeMonitor monitor(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    ASSERT_TRUE(settles(monitor)); // listening by then
    Spies spies(monitor);

    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    emitSignal(intruder, QStringLiteral("/org/freedesktop/login1"), manager, QStringLiteral("PrepareForSleep"), true);
    emitSignal(intruder, QStringLiteral("/org/gnome/ScreenSaver"), gnomeSaver, QStringLiteral("ActiveChanged"), true);
    emitSignal(intruder, QStringLiteral("/ScreenSaver"), freedesktopSaver, QStringLiteral("ActiveChanged"), true);
    // A signal of the wrong shape from the owner is not believed either.
    QDBusMessage malformed = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), manager, QStringLiteral("PrepareForSleep"));
    malformed << QStringLiteral("true");
    ASSERT_TRUE(owner.send(malformed));
    // The owner's genuine signal arrives after all of the above.
    emitSignal(owner, QStringLiteral("/org/freedesktop/login1"), manager, QStringLiteral("PrepareForSleep"), false);

    ASSERT_TRUE(reaches(spies.systemWake, 1));
    EXPECT_EQ(spies.systemSleep.count(), 0);
    EXPECT_EQ(spies.screensSleep.count(), 0);
    EXPECT_EQ(spies.screensWake.count(), 0);
}

TEST(DBusSleepWakeMonitorAvailability, SaysOnceWhenNothingCanReportSleep)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside scripts/test-env";
    const QString prefix = QStringLiteral("Sleep and wake notifications unavailable: ");
    const QString suffix = QStringLiteral("; polling never pauses.");

    {
        // The private bus has neither logind nor a screen saver.
        test::LogCapture capture;
        DBusSleepWakeMonitor monitor(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
        EXPECT_FALSE(monitor.hearsSystemSleep() || monitor.hearsScreenSleep()) << "not before the bus answered";
        EXPECT_TRUE(capture.lines().empty()) << "the bus is asked without waiting";
        ASSERT_TRUE(settles(monitor));
        ASSERT_EQ(capture.lines().size(), 1u) << capture.all().toStdString();
        EXPECT_EQ(capture.lines()[0].type, QtInfoMsg);
        EXPECT_EQ(capture.lines()[0].category, QStringLiteral(TIDEWICK_APP_ID ".PostHogClient"));
        EXPECT_EQ(capture.lines()[0].message,
            prefix + QStringLiteral("logind is not on the system bus, ")
                + QStringLiteral("no screen saver on the session bus") + suffix);
        EXPECT_FALSE(monitor.hearsSystemSleep());
        EXPECT_FALSE(monitor.hearsScreenSleep());
    }
    {
        const QString name = QStringLiteral("tidewick-test-nowhere");
        const QDBusConnection nowhere
            = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), name);
        test::LogCapture capture;
        DBusSleepWakeMonitor monitor(nowhere, nowhere);
        ASSERT_TRUE(settles(monitor));
        // Without a bus there is nothing to ask: polling does not wait.
        EXPECT_FALSE(monitor.isAskingScreenState());
        ASSERT_EQ(capture.lines().size(), 1u) << capture.all().toStdString();
        const QString line = capture.lines()[0].message;
        EXPECT_TRUE(line.startsWith(prefix + QStringLiteral("no system bus (")) && line.endsWith(suffix))
            << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral(", no session bus ("))) << line.toStdString();
        QDBusConnection::disconnectFromBus(name);
    }
}

TEST(DBusSleepWakeMonitorAvailability, OnlyTheMissingHalfIsReported)
{
    QDBusConnection saver = peer(QStringLiteral("tidewick-test-saver"));
    ASSERT_TRUE(saver.registerService(gnomeSaver));
    test::LogCapture capture;
    DBusSleepWakeMonitor monitor(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    ASSERT_TRUE(settles(monitor));
    EXPECT_EQ(capture.messages(),
        QStringList {QStringLiteral("System sleep notifications unavailable: logind is not "
                                    "on the system bus; polling pauses only while the "
                                    "screens sleep.")});
    saver.unregisterService(gnomeSaver);
    QDBusConnection::disconnectFromBus(saver.name());
}

// Asked at start, since ActiveChanged reports only changes; the freedesktop paths, which the owner
// serves no object on, answer with errors, and the GNOME one is asked next.
TEST_F(DBusSleepWakeMonitorTest, TheScreenSaversFirstAnswerSaysWhetherTheScreenWasLocked)
{
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        ScreenSaverObject saver(locked);
        ASSERT_TRUE(owner.registerVirtualObject(QStringLiteral("/org/gnome/ScreenSaver"), &saver));
        DBusSleepWakeMonitor monitor(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
        QSignalSpy answered(&monitor, &SleepWakeMonitor::screenStateAnswered);
        QSignalSpy slept(&monitor, &SleepWakeMonitor::screensDidSleep);
        EXPECT_TRUE(monitor.isAskingScreenState());
        ASSERT_TRUE(reaches(answered, 1));
        EXPECT_FALSE(monitor.isAskingScreenState());
        EXPECT_EQ(monitor.areScreensAsleep(), locked);
        EXPECT_EQ(slept.count(), locked ? 1 : 0);
        owner.unregisterObject(QStringLiteral("/org/gnome/ScreenSaver"));
    }
}
