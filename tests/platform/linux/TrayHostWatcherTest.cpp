// A tray that starts after the program, on the test display and its session bus: the watcher hears
// of it from the bus or the window system as it happens. The wait runs the event loop with every timer
// held back, so a watcher that only noticed the tray by looking again would never see it.

#include "platform/TrayHostWatcher.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace tidewick;

namespace {

constexpr int kIoTimeoutMs = 5000;

// Runs the event loop, timers excluded, until `done` holds or `limitMs` have passed. A helper thread
// wakes the loop once at the limit, since with timers held back nothing else might.
bool waitWithoutTimers(const std::function<bool()>& done, int limitMs)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool over = false;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    std::thread alarm([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return over; }))
            dispatcher->wakeUp();
    });
    const QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired())
        dispatcher->processEvents(QEventLoop::X11ExcludeTimers | QEventLoop::WaitForMoreEvents);
    {
        const std::lock_guard lock(mutex);
        over = true;
    }
    finished.notify_one();
    alarm.join();
    return done();
}

TEST(TrayHostWatcher, AnEmbeddingTrayStartedLaterIsHeardOfAtOnce)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run inside scripts/test-env";
    TrayHostWatcher watcher;
    ASSERT_FALSE(watcher.isHostRunning()) << "a tray runs already";
    QSignalSpy appeared(&watcher, &TrayHostWatcher::hostAppeared);

    QProcess tray;
    tray.setProcessChannelMode(QProcess::ForwardedChannels);
    tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom")});
    ASSERT_TRUE(tray.waitForStarted(kIoTimeoutMs)) << "trayer is not installed";
    EXPECT_TRUE(waitWithoutTimers([&] { return appeared.count() == 1; }, kIoTimeoutMs));
    EXPECT_TRUE(watcher.isHostRunning());

    // Gone and back: a tray that restarts is announced again.
    tray.kill();
    tray.waitForFinished(kIoTimeoutMs);
    EXPECT_TRUE(waitWithoutTimers([&] { return !watcher.isHostRunning(); }, kIoTimeoutMs));
    tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom")});
    ASSERT_TRUE(tray.waitForStarted(kIoTimeoutMs));
    EXPECT_TRUE(waitWithoutTimers([&] { return appeared.count() == 2; }, kIoTimeoutMs));
    tray.kill();
    tray.waitForFinished(kIoTimeoutMs);
}

TEST(TrayHostWatcher, AStatusNotifierWatcherStartedLaterIsHeardOfAtOnce)
{
    const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
    TrayHostWatcher watcher;
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(watcherName).value())
        << "a watcher runs already";
    QSignalSpy appeared(&watcher, &TrayHostWatcher::hostAppeared);

    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host"));
    ASSERT_TRUE(other.registerService(watcherName));
    EXPECT_TRUE(waitWithoutTimers([&] { return appeared.count() == 1; }, kIoTimeoutMs));
    EXPECT_TRUE(watcher.isHostRunning());
    other.unregisterService(watcherName);
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-host"));
}

} // namespace
