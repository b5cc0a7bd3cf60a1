// The frame cache against the direct painter: the same frames, the same picture, whichever theme,
// selection, pixel ratio or stage size; and it keeps within its memory budget.

#include "DioramaFixture.h"

#include "diorama/PlazaFrameCache.h"
#include "diorama/PlazaFramePainter.h"
#include "diorama/PlazaStageLayout.h"

#include <gtest/gtest.h>

namespace tidewick::test {
namespace {

void expectSamePicture(const PlazaFrame& frame, PlazaFrameCache& cache, double scale, const char* what)
{
    QImage cached;
    cache.paint(cached, frame, scale);
    const ImageDifference d = difference(renderFrame(frame, scale), cached, 24);
    ASSERT_TRUE(d.sameSize) << what;
    EXPECT_LT(d.meanLevels, 0.25) << what;
    EXPECT_LT(d.shareBeyond, 0.002) << what << ": max " << d.maxLevels;
    // A piece put down from the wrong sprite changes too few pixels for the mean or the share to notice,
    // but far more than the sub-pixel rounding of a moving edge (below 60 levels) does.
    EXPECT_LE(d.maxLevels, 96) << what;
}

TEST(FrameCache, PaintsWhatTheDirectPainterPaintsFrameAfterFrame)
{
    for (const PlazaTheme theme : allPlazaThemes()) {
        PlazaFrameCache cache(testTypeface());
        TimePoint now = fixedNow();
        for (int i = 0; i < 6; ++i, now += secondsToDuration(0.35))
            expectSamePicture(sampleFrame(theme, now), cache, 2, rawValue(theme).toUtf8().constData());
    }
}

TEST(FrameCache, FollowsChangesOfSizeRatioAndContent)
{
    PlazaFrameCache cache(testTypeface());
    expectSamePicture(sampleFrame(PlazaTheme::floatingIslands), cache, 2, "first");
    expectSamePicture(sampleFrame(PlazaTheme::floatingIslands, fixedNow(), QSizeF(300.5, 150.25)), cache, 2, "resized");
    expectSamePicture(sampleFrame(PlazaTheme::floatingIslands), cache, 1.25, "fractional ratio");
    expectSamePicture(sampleFrame(PlazaTheme::cozyCafe), cache, 1, "another theme");
    PlazaFrame empty = PlazaStageLayout::frame(PlazaTheme::shopStreet, {app(QStringLiteral("a"))}, {}, std::nullopt,
        QSizeF(372, 176), fixedNow(), testMetrics());
    expectSamePicture(empty, cache, 2, "empty street with caption");
    PlazaFrame tiny = sampleFrame(PlazaTheme::floatingIslands, fixedNow(), QSizeF(30, 40));
    expectSamePicture(tiny, cache, 2, "tiny stage");
}

TEST(FrameCache, StaysWithinItsBudget)
{
    constexpr qsizetype budget = 2 * 1024 * 1024;
    PlazaFrameCache cache(testTypeface(), budget);
    QImage target;
    TimePoint now = fixedNow();
    for (int i = 0; i < 240; ++i, now += secondsToDuration(1.0 / 60))
        cache.paint(target, sampleFrame(PlazaTheme::floatingIslands, now), 2);
    // The backdrop, the overlays and one frame's worth of sprites are what may remain above the budget.
    EXPECT_LT(cache.bytes(), budget + 3 * 1024 * 1024);
    cache.clear();
    EXPECT_EQ(cache.bytes(), 0);
}

} // namespace
} // namespace tidewick::test
