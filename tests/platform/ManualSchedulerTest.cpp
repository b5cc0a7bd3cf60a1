#include "platform/ManualScheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tidewick;

namespace {

struct Fired
{
    std::string name;
    double at; // seconds after the start, read from the clock while the callback runs

    bool operator==(const Fired&) const = default;
};

void PrintTo(const Fired& run, std::ostream* os)
{
    *os << run.name << "@" << run.at;
}

class ManualSchedulerTest : public ::testing::Test
{
protected:
    double elapsed() const { return std::chrono::duration<double>(clock.now() - ManualClock::defaultStart()).count(); }

    // Schedules a callback that records its name and the clock's reading when it runs.
    TaskHandle record(double seconds, std::string name)
    {
        return scheduler.schedule(seconds, [this, name] { runs.push_back({name, elapsed()}); });
    }

    ManualClock clock;
    ManualScheduler scheduler {clock};
    std::vector<Fired> runs;
};

} // namespace

TEST_F(ManualSchedulerTest, RunsDueCallbacksInTimeOrderAtTheirDueTimes)
{
    record(3, "c");
    record(1, "a1");
    record(2.5, "b");
    record(1, "a2");
    record(7, "later");

    scheduler.advanceBy(5);
    EXPECT_EQ(runs, (std::vector<Fired> {{"a1", 1}, {"a2", 1}, {"b", 2.5}, {"c", 3}}));
    EXPECT_DOUBLE_EQ(elapsed(), 5);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    EXPECT_EQ(scheduler.secondsUntilNext(), 2.0);

    scheduler.advanceBy(2);
    EXPECT_EQ(runs.back(), (Fired {"later", 7}));
    EXPECT_EQ(scheduler.secondsUntilNext(), std::nullopt);
}

TEST_F(ManualSchedulerTest, CallbacksScheduledWhileAdvancingRunInTheSameAdvance)
{
    scheduler.schedule(1, [this] {
        runs.push_back({"first", elapsed()});
        record(0, "now"); // due at once, after what is already due at this instant
        record(1.5, "inside"); // due at 2.5, inside this advance
        record(10, "outside"); // due at 11
    });
    record(1, "sibling");

    scheduler.advanceBy(4);
    EXPECT_EQ(runs, (std::vector<Fired> {{"first", 1}, {"sibling", 1}, {"now", 1}, {"inside", 2.5}}));
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    EXPECT_EQ(scheduler.secondsUntilNext(), 7.0);
}

TEST_F(ManualSchedulerTest, CancelledCallbacksNeverRunEvenWhenAlreadyDue)
{
    TaskHandle early = record(1, "early");
    TaskHandle victim = record(2, "victim");
    scheduler.schedule(1.5, [&] { victim.cancel(); });
    early.cancel();
    EXPECT_EQ(scheduler.pendingCount(), 2u);

    scheduler.advanceBy(10);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(victim.isCancelled());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ManualSchedulerTest, HandleFinishesWhenItsCallbackRuns)
{
    TaskHandle handle;
    handle = scheduler.schedule(2, [&] {
        EXPECT_TRUE(handle.isFinished());
        handle.cancel(); // too late: the callback is already running
    });
    scheduler.advanceBy(2);
    EXPECT_TRUE(handle.isFinished());
    EXPECT_FALSE(handle.isCancelled());
}

TEST_F(ManualSchedulerTest, ChainOfSleepsStopsWhenItsTokenIsCancelled)
{
    // The shape of the polling loop: work, then a long sleep, then work again, all under one token.
    const TaskHandle loop = TaskHandle::create();
    std::function<void()> step = [&] {
        runs.push_back({"poll", elapsed()});
        loop.adopt(scheduler.schedule(300, step));
    };
    step();

    scheduler.advanceBy(900);
    EXPECT_EQ(runs, (std::vector<Fired> {{"poll", 0}, {"poll", 300}, {"poll", 600}, {"poll", 900}}));

    loop.cancel();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advanceBy(3600);
    EXPECT_EQ(runs.size(), 4u);
}

TEST_F(ManualSchedulerTest, DestroyingTheSchedulerCancelsWhatIsPending)
{
    TaskHandle pending;
    {
        ManualScheduler local(clock);
        pending = local.schedule(1, [] { FAIL() << "ran after its scheduler was gone"; });
    }
    EXPECT_TRUE(pending.isCancelled());
}
