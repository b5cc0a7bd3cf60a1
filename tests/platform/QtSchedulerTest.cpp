#include "platform/QtScheduler.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tidewick;

namespace {

// Spins the event loop until `done` is set; the deadline only guards against a hang.
void runUntil(const bool& done)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(5000);
    while (!done && deadline.isActive())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

TEST(QtScheduler, CancelledTimerStaysSilentWhileALaterOneFires)
{
    QtScheduler scheduler;
    std::vector<int> fired;
    bool last = false;
    TaskHandle cancelled = scheduler.schedule(0.001, [&] { fired.push_back(1); });
    TaskHandle kept = scheduler.schedule(0.002, [&] { fired.push_back(2); });
    // Precise timers fire in due order, so once this one has run the cancelled one would have too.
    scheduler.schedule(0.005, [&] { last = true; });
    cancelled.cancel();

    runUntil(last);
    ASSERT_TRUE(last);
    EXPECT_EQ(fired, (std::vector<int> {2}));
    EXPECT_TRUE(cancelled.isCancelled());
    EXPECT_TRUE(kept.isFinished());
}

TEST(QtScheduler, CallbackMayDestroyItsScheduler)
{
    auto scheduler = std::make_unique<QtScheduler>();
    bool ran = false;
    TaskHandle other = scheduler->schedule(60, [] { FAIL() << "ran after its scheduler was gone"; });
    scheduler->schedule(0, [&] {
        scheduler.reset();
        ran = true;
    });
    runUntil(ran);
    EXPECT_TRUE(ran);
    // Timers that die unfired report their task as cancelled rather than pending for ever.
    EXPECT_TRUE(other.isCancelled());
}
