// The frame cache against the direct painter: the same frames, the same picture, whichever theme,
// selection, pixel ratio or stage size; and it keeps within its memory budget.

#include "DioramaFixture.h"

#include "diorama/OverlayArrangement.h"
#include "diorama/PlazaFrameCache.h"
#include "diorama/PlazaFramePainter.h"
#include "diorama/PlazaStageLayout.h"
#include "diorama/StageMoments.h"

#include <QPainter>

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
    PlazaFrame detailed = sampleFrame(PlazaTheme::shopStreet);
    const auto detail = PlazaStageLayout::detailFor(detailed,
        PlazaStageLayout::HoverTarget {PlazaStageLayout::HoverTarget::Kind::figure, detailed.poses[0].visitor.id});
    ASSERT_TRUE(detail);
    OverlayArrangement::placeDetail(detailed, *detail, testMetrics());
    expectSamePicture(detailed, cache, 2, "with the details of a figure");
    PlazaFrame tiny = sampleFrame(PlazaTheme::floatingIslands, fixedNow(), QSizeF(30, 40));
    expectSamePicture(tiny, cache, 2, "tiny stage");
}

// Walking in, waving goodbye (one hand up), walking off and the bursts go through the cache as faithfully
// as the rest.
TEST(FrameCache, PaintsArrivalsAndDeparturesLikeTheDirectPainter)
{
    const QList<MonitoredApp> apps {app(QStringLiteral("a")), app(QStringLiteral("b"), AppAccentColor::sky)};
    const QList<PlazaVisitor> before {visitor(QStringLiteral("a:old"), QStringLiteral("a"), 31, 40),
        visitor(QStringLiteral("b:stays"), QStringLiteral("b"), 32, 40)};
    const QList<PlazaVisitor> after {
        visitor(QStringLiteral("a:new"), QStringLiteral("a"), 33, 0, QStringLiteral("signup_completed")),
        visitor(QStringLiteral("b:stays"), QStringLiteral("b"), 32, 40)};
    const QSizeF size(372, 176);
    bool sawBurst = false;
    bool sawWave = false;
    for (const PlazaTheme theme : allPlazaThemes()) {
        PlazaFrameCache cache(testTypeface());
        StageMoments moments;
        const TimePoint start = fixedNow();
        const PlazaFrame shown = PlazaStageLayout::frame(theme, apps, before, std::nullopt, size, start, testMetrics());
        moments.observe(shown, shown, start);
        moments.observe(
            shown, PlazaStageLayout::frame(theme, apps, after, std::nullopt, size, start, testMetrics()), start);
        for (const double later :
            {0.1, 0.7, 1.9, 2.9, 0.1 + StageMoments::waveSeconds + StageMoments::walkOffSeconds}) {
            const PlazaFrame frame = PlazaStageLayout::frame(theme, apps, after, std::nullopt, size,
                start + secondsToDuration(later), testMetrics(), {}, 0, &moments);
            const std::string what = rawValue(theme).toStdString() + " at +" + std::to_string(later) + " s";
            expectSamePicture(frame, cache, 2, what.c_str());
            expectSamePicture(frame, cache, 1, what.c_str());
            sawBurst = sawBurst || !frame.bursts.isEmpty();
            sawWave = sawWave || std::any_of(frame.poses.begin(), frame.poses.end(), [](const PosedVisitor& p) {
                return p.pose.isWaving;
            });
        }
    }
    EXPECT_TRUE(sawBurst && sawWave) << "the frames show the moments";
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

// A buffer kept from frame to frame and painted only where paintChanges() says the frame changed must
// show what a whole new paint shows, and nothing may change outside the region it returns.
TEST(FrameCache, PaintsOnlyWhatChangedAndSaysWhere)
{
    for (const PlazaTheme theme : allPlazaThemes()) {
        for (const double scale : {1.0, 2.0}) {
            PlazaFrameCache partial(testTypeface());
            PlazaFrameCache whole(testTypeface());
            QImage kept;
            QImage previous;
            TimePoint now = fixedNow();
            for (int i = 0; i < 12; ++i, now += secondsToDuration(i < 6 ? 1.0 / 60 : 0.4)) {
                const PlazaFrame frame = sampleFrame(theme, now);
                const QRegion changed = partial.paintChanges(kept, frame, scale);
                QImage full;
                whole.paint(full, frame, scale);
                const std::string what
                    = rawValue(theme).toStdString() + " at " + std::to_string(scale) + ", frame " + std::to_string(i);
                ASSERT_EQ(kept, full) << what;
                if (i == 0) {
                    EXPECT_EQ(changed, QRegion(full.rect())) << what;
                } else {
                    EXPECT_LT(
                        changed.boundingRect().width() * changed.boundingRect().height(), full.width() * full.height())
                        << what;
                    for (int y = 0; y < full.height(); ++y) {
                        for (int x = 0; x < full.width(); ++x) {
                            if (full.pixel(x, y) != previous.pixel(x, y)) {
                                ASSERT_TRUE(changed.contains(QPoint(x, y))) << what << ": pixel " << x << "," << y;
                            }
                        }
                    }
                }
                previous = full;
            }
        }
    }
}

// Over a solid underlay the kept buffer is opaque, so the stage can copy it to the window instead of
// blending it: the corners outside the outline hold the underlay, exactly as the clear buffer put down over
// it would show, frame after frame and after the underlay changes.
TEST(FrameCache, HoldsAnOpaqueUnderlayInItsCorners)
{
    for (const double scale : {1.0, 1.5, 2.0}) {
        PlazaFrameCache withUnderlay(testTypeface());
        PlazaFrameCache clear(testTypeface());
        QImage kept;
        TimePoint now = fixedNow();
        for (int i = 0; i < 4; ++i, now += secondsToDuration(0.2)) {
            const QColor underlay = i < 3 ? QColor(Qt::black) : QColor(20, 40, 60);
            const PlazaFrame frame = sampleFrame(PlazaTheme::floatingIslands, now, QSizeF(300.5, 150.25));
            withUnderlay.paintChanges(kept, frame, scale, underlay);
            QImage expected(kept.size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(underlay);
            QImage over;
            clear.paint(over, frame, scale);
            QPainter(&expected).drawImage(0, 0, over);
            const std::string what = std::to_string(scale) + "x, frame " + std::to_string(i);
            ASSERT_EQ(kept, expected) << what;
        }
    }
}

} // namespace
} // namespace tidewick::test
