// The animation clock: one frame per request, a quick one overtaking a slow one, and frames at the
// display's rate on a fixed beat however late each one runs.

#include "platform/FrameTicker.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tidewick::test
