// The stage widget: its display-rate timeline runs exactly while it is visible, a tap (or a drag, where it
// ends) selects and deselects figures, and the selection travels both ways through its property.

#include "DioramaFixture.h"

#include "diorama/PlazaStageLayout.h"
#include "diorama/PlazaStageView.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tidewick::test {
namespace {

class StageView : public testing::Test
{
protected:
    StageView()
        : clock(fixedNow())
        , scheduler(clock)
        , view(&clock, &scheduler)
    {
        view.resize(372, 176);
        view.setTypeface(testTypeface());
        view.setApps({app(QStringLiteral("a")), app(QStringLiteral("b"))});
        view.setVisitors({visitor(QStringLiteral("a:one"), QStringLiteral("a"), 11, 40),
            visitor(QStringLiteral("b:two"), QStringLiteral("b"), 12, 40)});
    }

    QPoint middleOf(int pose)
    {
        const QPointF feet = view.currentFrame().poses[pose].pose.screenPoint;
        return QPoint(qRound(feet.x()), qRound(feet.y() - 10));
    }

    ManualClock clock;
    ManualScheduler scheduler;
    PlazaStageView view;
};

TEST_F(StageView, AnimatesOnlyWhileVisible)
{
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    view.show();
    EXPECT_TRUE(view.isAnimating());
    const double first = view.currentFrame().time;
    scheduler.advanceBy(view.frameInterval());
    EXPECT_NEAR(view.currentFrame().time - first, view.frameInterval(), 1e-6);
    EXPECT_TRUE(view.isAnimating());
    const PeepPose before = view.currentFrame().poses[0].pose;
    scheduler.advanceBy(0.5);
    EXPECT_NE(view.currentFrame().poses[0].pose, before);

    view.hide();
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(scheduler.pendingCount(), 1u); // the one release of its pixels
    const double hiddenAt = view.currentFrame().time;
    scheduler.advanceBy(2);
    EXPECT_EQ(view.currentFrame().time, hiddenAt);

    view.show();
    // It picks up at the present, not where it stopped.
    EXPECT_GT(view.currentFrame().time, hiddenAt + 2);
    EXPECT_DOUBLE_EQ(view.currentFrame().time, PlazaStageLayout::animationTime(clock.now()));
    EXPECT_TRUE(view.isAnimating());
}

TEST_F(StageView, ATapSelectsAFigureAndASecondTapLetsItGo)
{
    view.show();
    QSignalSpy changes(&view, &PlazaStageView::selectedVisitorIDChanged);
    QTest::mouseClick(&view, Qt::LeftButton, {}, middleOf(1));
    EXPECT_EQ(view.selectedVisitorID(), QStringLiteral("b:two"));
    ASSERT_EQ(changes.count(), 1);
    // The selected figure talks and wears its ring.
    const auto& bubbles = view.currentFrame().bubbles;
    EXPECT_TRUE(std::any_of(bubbles.begin(), bubbles.end(), [](const PlazaFrame::Bubble& b) { return b.isSelected; }));

    QTest::mouseClick(&view, Qt::LeftButton, {}, middleOf(1));
    EXPECT_EQ(view.selectedVisitorID(), std::nullopt);
    EXPECT_EQ(changes.count(), 2);

    QTest::mouseClick(&view, Qt::LeftButton, {}, middleOf(0));
    EXPECT_EQ(view.selectedVisitorID(), QStringLiteral("a:one"));
    // Far from every figure the selection clears.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(view.selectedVisitorID(), std::nullopt);
}

TEST_F(StageView, ADragCountsAsATapWhereItEnds)
{
    view.show();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(&view, middleOf(0));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, middleOf(0));
    EXPECT_EQ(view.selectedVisitorID(), QStringLiteral("a:one"));
}

TEST_F(StageView, TheSelectionIsSharedBothWays)
{
    QSignalSpy changes(&view, &PlazaStageView::selectedVisitorIDChanged);
    view.setSelectedVisitorID(QStringLiteral("a:one"));
    view.setSelectedVisitorID(QStringLiteral("a:one"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(view.currentFrame().isSelected(QStringLiteral("a:one")));
    // A selected visitor who left keeps the selection, with nothing drawn for it.
    view.setSelectedVisitorID(QStringLiteral("gone"));
    EXPECT_EQ(view.selectedVisitorID(), QStringLiteral("gone"));
    for (const PlazaFrame::Bubble& bubble : view.currentFrame().bubbles)
        EXPECT_FALSE(bubble.isSelected);
    QSignalSpy visitorChanges(&view, &PlazaStageView::visitorsChanged);
    view.setVisitors(view.visitors());
    EXPECT_EQ(visitorChanges.count(), 0);
}

TEST_F(StageView, LetsGoOfItsPixelsOnceHiddenForAWhile)
{
    view.show();
    scheduler.advanceBy(view.frameInterval());
    view.hide();
    scheduler.advanceBy(PlazaStageView::releaseAfterSeconds / 2);
    // Rendered while hidden (the panel's own frames while it moves): that counts as use.
    EXPECT_FALSE(view.renderFrame(2).isNull());
    scheduler.advanceBy(PlazaStageView::releaseAfterSeconds / 2 + 0.1);
    EXPECT_GT(view.cachedBytes(), 0);
    scheduler.advanceBy(PlazaStageView::releaseAfterSeconds);
    EXPECT_EQ(view.cachedBytes(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // Shown again, it paints as before; shown before the delay is up, it keeps what it has.
    view.show();
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(qAlpha(shown.pixel(shown.width() / 2, shown.height() / 2)), 255);
    const qsizetype warm = view.cachedBytes();
    EXPECT_GT(warm, 0);
    view.hide();
    view.show();
    scheduler.advanceBy(PlazaStageView::releaseAfterSeconds * 2);
    EXPECT_GE(view.cachedBytes(), warm);
}

TEST_F(StageView, PaintsItsFrame)
{
    view.setTheme(PlazaTheme::cozyCafe);
    const QImage image = view.renderFrame(2);
    EXPECT_EQ(image.size(), QSize(744, 352));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0); // outside the rounded corner
    EXPECT_EQ(qAlpha(image.pixel(372, 176)), 255);
    const QImage shown = view.grab().toImage();
    EXPECT_FALSE(shown.isNull());

    // Asked again for the frame it already painted, it hands that out; a change shows in the next one,
    // whichever density it is asked at.
    EXPECT_EQ(view.renderFrame(2), image);
    view.setTheme(PlazaTheme::shopStreet);
    const QImage street = view.renderFrame(2);
    EXPECT_NE(street, image);
    EXPECT_EQ(view.renderFrame(1).size(), QSize(372, 176));
}

} // namespace
} // namespace tidewick::test
