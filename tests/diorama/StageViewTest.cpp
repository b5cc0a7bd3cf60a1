// The stage widget: its display-rate timeline runs exactly while it is visible, a tap (or a drag, where it
// ends) selects and deselects figures, the selection travels both ways through its property, and its
// running frames reach the window's pixels as a paint event would put them there.

#include "DioramaFixture.h"

#include "diorama/PlazaStageLayout.h"
#include "diorama/PlazaStageView.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"

#include <QApplication>
#include <QBackingStore>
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
    // It picks up at the present, not where it stopped, on a clock that counts from when the view was
    // made (small numbers, which sin and cos take the quick way).
    EXPECT_GT(view.currentFrame().time, hiddenAt + 2);
    EXPECT_DOUBLE_EQ(view.currentFrame().time, secondsBetween(fixedNow(), clock.now()));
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

// The pointer's rest on a figure or a tag shows, on the stage, the island's full name and the visitor's
// latest event, path and place; inside the stage and clear of what else it shows; gone once it moves off.
TEST_F(StageView, ThePointerRestingOnAFigureOrTagShowsItsDetails)
{
    QList<MonitoredApp> apps {app(QStringLiteral("a")), app(QStringLiteral("b"))};
    apps[0].name = QStringLiteral("The Extraordinarily Long Name of the First Island");
    view.setApps(apps);
    PostHogEvent latest = event(QStringLiteral("a:one"), QStringLiteral("a"), QStringLiteral("$pageview"), 40,
        QStringLiteral("/pricing/teams"));
    latest.countryCode = QStringLiteral("de");
    latest.os = QStringLiteral("Linux");
    view.setVisitors(PlazaVisitor::buildVisitors({latest, event(QStringLiteral("b:two"), QStringLiteral("b"))}, 16));
    view.show();
    scheduler.advanceBy(3); // everyone has walked in

    const auto expectPlaced = [this] {
        const PlazaFrame& frame = view.currentFrame();
        ASSERT_TRUE(frame.detail.has_value());
        const QRectF card = frame.detail->rect();
        EXPECT_TRUE(QRectF(QPointF(0, 0), frame.size).contains(card));
        EXPECT_FALSE(card.intersects(frame.detail->target)) << "it never hides what it is about";
        for (const PlazaFrame::Bubble& bubble : frame.bubbles)
            EXPECT_FALSE(card.intersects(bubble.rect())) << bubble.visitorId.toStdString();
    };

    QTest::mouseMove(&view, middleOf(0));
    EXPECT_FALSE(view.currentFrame().detail) << "not while the pointer only passes";
    scheduler.advanceBy(PlazaStageView::restSeconds);
    ASSERT_TRUE(view.currentFrame().detail);
    EXPECT_EQ(view.currentFrame().detail->title, apps[0].name) << "the whole name, which the tag cuts";
    EXPECT_EQ(view.currentFrame().detail->firstLine, QStringLiteral("Pageview · /pricing/teams"));
    EXPECT_EQ(view.currentFrame().detail->secondLine, QStringLiteral("🇩🇪 DE · Linux"));
    expectPlaced();

    // Off the figure, the details go at once.
    QTest::mouseMove(&view, QPoint(3, 3));
    EXPECT_FALSE(view.currentFrame().detail);
    scheduler.advanceBy(PlazaStageView::restSeconds);
    EXPECT_FALSE(view.currentFrame().detail) << "nothing under the pointer";

    // On a tag: the island, how many visit it, and its freshest visitor.
    const PlazaFrame::Tag tag = view.currentFrame().tags[0];
    QTest::mouseMove(&view, tag.center.toPoint());
    scheduler.advanceBy(PlazaStageView::restSeconds);
    ASSERT_TRUE(view.currentFrame().detail);
    EXPECT_EQ(view.currentFrame().detail->title, apps[0].name);
    EXPECT_EQ(view.currentFrame().detail->firstLine, QStringLiteral("1 live · latest Pageview · /pricing/teams"));
    expectPlaced();
    for (const PlazaFrame::Tag& other : view.currentFrame().tags)
        EXPECT_FALSE(view.currentFrame().detail->rect().intersects(other.rect())) << other.id.toStdString();

    // The panel's own pointer leaving takes them too.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.currentFrame().detail);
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

// Over an opaque underlay a running frame goes into the window's pixels without a paint event: what the
// window holds is what painting the stage gives, the underlay in the rounded corners included (a new
// theme changes every pixel of the stage, corners too).
TEST_F(StageView, RunningFramesReachTheWindowAsPaintedFrames)
{
    QWidget panel;
    panel.setAttribute(Qt::WA_TranslucentBackground);
    panel.resize(400, 220);
    PlazaStageView stage(&clock, &scheduler, &panel);
    stage.setGeometry(14, 22, 372, 176);
    stage.setTypeface(testTypeface());
    stage.setUnderlayColor(Qt::black);
    stage.setApps({app(QStringLiteral("a")), app(QStringLiteral("b"))});
    stage.setVisitors({visitor(QStringLiteral("a:one"), QStringLiteral("a"), 11, 40),
        visitor(QStringLiteral("b:two"), QStringLiteral("b"), 12, 40)});
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QApplication::processEvents();
    QSignalSpy sent(&stage, &PlazaStageView::frameSent);

    const auto windowPixels = [&] {
        const auto* pixels = static_cast<const QImage*>(panel.backingStore()->paintDevice());
        return pixels->copy(stage.geometry()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto painted = [&] { return stage.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    scheduler.advanceBy(1.0);
    EXPECT_GE(sent.count(), 50);
    EXPECT_EQ(windowPixels(), painted());

    sent.clear();
    stage.setTheme(PlazaTheme::shopStreet);
    EXPECT_EQ(sent.count(), 1);
    EXPECT_EQ(windowPixels(), painted());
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
