// The animation clock: one frame per request, a quick one overtaking a slow one, frames at the
// display's rate on a fixed beat however late each one runs, and slow frames of one view going with the
// display-rate frames of another.

#include "platform/FrameTicker.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace tidewick::test {
namespace {

TEST(FrameTicker, AQuickFrameOvertakesASlowOneAndNeverDoubles)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    int frames = 0;
    FrameTicker ticker(&clock, &scheduler, [&] { ++frames; });
    ticker.setInterval(0.01);

    // An animation that starts while only the slow motion runs does not wait for its frame.
    ticker.request(0.05);
    ticker.request();
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    scheduler.advanceBy(0.01);
    EXPECT_EQ(frames, 1);

    // A slow request while a quick frame is pending changes nothing.
    ticker.request();
    ticker.request(0.05);
    scheduler.advanceBy(0.01);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    ticker.request(0.05);
    scheduler.advanceBy(0.049);
    EXPECT_EQ(frames, 2);
    scheduler.advanceBy(0.001);
    EXPECT_EQ(frames, 3);
}

// Each frame takes 4 ms of work and asks for the next: counted from the end of the last frame that
// would be 50 frames a second at a 60 Hz display, on the display's own beat it is 60.
TEST(FrameTicker, KeepsTheDisplaysBeatWhenFramesRunLate)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    int frames = 0;
    FrameTicker ticker(&clock, &scheduler, [&] {
        ++frames;
        clock.advance(0.004);
        ticker.request();
    });
    ticker.setInterval(1.0 / 60);
    ticker.request();
    scheduler.advanceBy(1.001);
    EXPECT_EQ(frames, 60);

    // A frame that overruns a whole refresh skips it rather than running twice to catch up.
    frames = 0;
    FrameTicker slow(&clock, &scheduler, [&] {
        ++frames;
        clock.advance(0.02);
        slow.request();
    });
    ticker.cancel();
    slow.setInterval(1.0 / 60);
    slow.request();
    scheduler.advanceBy(1.001);
    EXPECT_EQ(frames, 30);
}

// The bar's figure steps ten times a second while the stage beside it runs at 60 frames a second: every
// step runs in the task of a stage frame (so both repaints reach the window as one), never more than a
// refresh early, and still ten a second. Once the stage stops, the steps come on their own time again.
TEST(FrameTicker, SlowFramesGoWithAnotherTickersDisplayRateFrames)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    const auto start = clock.now();
    const auto at = [&] { return std::chrono::duration<double>(clock.now() - start).count(); };
    std::vector<double> stageFrames;
    std::vector<double> steps;
    std::vector<double> stepDue;
    bool stageRunning = true;
    double nextStep = 0.1;
    FrameTicker stage(&clock, &scheduler, [&] {
        stageFrames.push_back(at());
        if (stageRunning)
            stage.request();
    });
    FrameTicker bar(&clock, &scheduler, [&] {
        steps.push_back(at());
        stepDue.push_back(nextStep);
        nextStep = (std::floor(at() / 0.1 + 0.5) + 1) * 0.1;
        bar.request(nextStep - at());
    });
    stage.setInterval(1.0 / 60);
    bar.setInterval(1.0 / 60);
    clock.advance(0.003); // the stage's beat is not the steps' grid
    stage.request();
    bar.request(nextStep - at());
    scheduler.advanceBy(1.0);

    ASSERT_EQ(steps.size(), 10u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NE(std::find(stageFrames.begin(), stageFrames.end(), steps[i]), stageFrames.end()) << steps[i];
        EXPECT_LE(steps[i], stepDue[i] + 1e-9);
        EXPECT_GT(steps[i], stepDue[i] - 1.0 / 60 - 1e-9);
    }
    // Taken along, a step's own timer is gone: only the two tickers' next frames are pending.
    EXPECT_EQ(scheduler.pendingCount(), 2u);

    stageRunning = false;
    scheduler.advanceBy(0.1);
    steps.clear();
    stepDue.clear();
    scheduler.advanceBy(0.5);
    ASSERT_EQ(steps.size(), 5u);
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i], stepDue[i], 1e-6);
}

} // namespace
} // namespace tidewick::test
