// The notch view driven through the client's public operations on virtual time, rendered offscreen
// at pixel ratios 1 and 2: container shapes, the compact bar, the feed, hit-testing, the tabs, the
// hide button, the arrival cue and what the view costs while it rests.

#include "core/AppAccentColor.h"
#include "views/ContainerGeometry.h"
#include "views/EventAccent.h"
#include "views/MiniWalkingStickFigure.h"
#include "views/TopNotchBar.h"
#include "views/ViewsFixture.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tidewick::test {
namespace {

using Control = NotchView::Control;

// Counts the paint events a widget receives and where they were.
class PaintRecorder : public QObject
{
public:
    // Qt drops an event filter when the filter object is destroyed, so a recorder declared inside
    // a test records from that line to the end of the scope. It must be made after the view it
    // watches, and counts start with the first paint after its construction.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    // The filter sees a paint event before the widget does. Returning false passes the event on,
    // so recording changes nothing about what is drawn.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // The rectangle is the bounding box of what is painted and the region its exact shape:
            // two small areas far apart give one large rectangle but a small region. Tests that
            // measure how much was painted therefore read the regions.
            rects << static_cast<QPaintEvent*>(event)->rect();
            regions << static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
    // One entry for each paint event since the last clear. Tests clear a list to start a new
    // measurement, and clearing one leaves the other as it was.
    QList<QRect> rects;
    QList<QRegion> regions;
};

// The rectangles of a QRegion do not overlap, so the sum counts each pixel once. A region of 100
// by 20 plus a separate 10 by 10 gives 2000 + 100 = 2100.
long long area(const QRegion& region)
{
    long long pixels = 0;
    for (const QRect& r : region)
        pixels += static_cast<long long>(r.width()) * r.height();
    return pixels;
}

// The highest red, green or blue value in an area given in logical coordinates. It measures the
// opacity of white text on black: the edges of glyphs are blended darker, but a fully covered
// pixel keeps the text's own level, so white at 0.62 reads about 158. An area with no pixel in the
// image gives 0.
int strongestChannel(const QImage& image, const QRectF& area)
{
    int strongest = 0;
    const double dpr = image.devicePixelRatio();
    // Scaled to device pixels, grown outwards to whole ones and clipped to the image. An area from
    // x 10.25, 5 wide, at ratio 2 spans 20.5 to 30.5 and so reads columns 20 to 30.
    const QRect pixels = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect() & image.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            strongest = std::max({strongest, c.red(), c.green(), c.blue()});
        }
    }
    return strongest;
}

// Looks at alpha alone, so an opaque black pixel counts as drawn while a fully transparent one of
// any colour does not.
bool isBlank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0)
                return false;
    return true;
}

// The helpers here act on the fixture's one client, view and virtual clock. Nothing moves until a
// test advances the scheduler or calls settle, so the order of ingest, toggle and settle in a test
// is the timing it checks.
class NotchViewTest : public ViewsFixture
{
public:
    // Event i has its own id and visitor and is i seconds old, so the list runs from newest to
    // oldest and row i of the feed belongs to e followed by i.
    QList<PostHogEvent> events(int count) const
    {
        QList<PostHogEvent> list;
        for (int i = 0; i < count; ++i)
            list << event(QStringLiteral("e%1").arg(i), QStringLiteral("v%1").arg(i), i);
        return list;
    }

    /// Events arrive, the panel turns compact; a click on it expands and pins it.
    void expandWith(const QList<PostHogEvent>& list)
    {
        // Needs an idle panel. Arriving events open it to compact by themselves; without events a
        // first toggle takes that step, and the toggle below then expands it in both cases.
        if (!list.isEmpty())
            m_client.ingest(list, false);
        else
            m_client.toggleExpandedFromNotch();
        // A failed ASSERT returns from this helper but not from the test that called it, so the
        // test goes on and may report further failures that follow from this one.
        ASSERT_EQ(m_client.notchState(), NotchState::compact);
        m_client.toggleExpandedFromNotch();
        ASSERT_EQ(m_client.notchState(), NotchState::expanded);
        settle();
    }

    // Computes the bar's layout from the client's and settings' present values instead of asking
    // the view for it. The result is a snapshot: after an ingest, a change of apps or a new
    // geometry it has to be fetched again, as the tests do before they sample pixels.
    TopNotchBar::Layout barLayout() const
    {
        const QRectF container = m_view->containerRect();
        const NotchGeometry g = m_windowModel.geometry();
        return TopNotchBar::layout(QRectF(container.left(), 0, container.width(), ContainerGeometry::topBarHeight(g)),
            g.hasHardwareNotch ? g.notchWidth : TopNotchBar::markWidth,
            TopNotchBar::Content::make(m_client.activeUserCount(), m_client.latestEvent(),
                m_client.latestEvent() ? m_settings.app(m_client.latestEvent()->appId) : std::nullopt),
            m_view.get());
    }

    // Sends the help event straight to the view, so no hover delay has to pass, then reads the
    // text of the tooltip now showing.
    QString toolTipAt(QPointF point)
    {
        QHelpEvent help(QEvent::ToolTip, point.toPoint(), m_view->mapToGlobal(point.toPoint()));
        QCoreApplication::sendEvent(m_view.get(), &help);
        return QToolTip::text();
    }

    // Each step is one wheel notch, 120 units, sent as an event of its own. Negative steps scroll
    // towards the later rows, so -50 sends fifty events of -120.
    void wheel(QPointF point, int steps)
    {
        for (int i = 0; i < std::abs(steps); ++i) {
            QWheelEvent event(point, m_view->mapToGlobal(point), QPoint(), QPoint(0, steps > 0 ? 120 : -120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_view.get(), &event);
        }
    }
};

// Each part of the bar is drawn, lies inside the bar, and ends before the next one begins.
void expectLeftToRightInside(const std::vector<std::pair<const char*, QRectF>>& parts, const QRectF& bar)
{
    // The order in which the caller lists the parts is the order demanded on screen. Neighbours
    // may touch, since a right edge equal to the next left edge passes, and all checks are
    // EXPECTs, so one run reports every misplaced part.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& [name, rect] = parts[i];
        EXPECT_FALSE(rect.isEmpty()) << name;
        EXPECT_TRUE(bar.contains(rect)) << name << " leaves the bar";
        if (i > 0) {
            EXPECT_LE(parts[i - 1].second.right(), rect.left()) << parts[i - 1].first << " overlaps " << name;
        }
    }
}

TEST_F(NotchViewTest, ContainerTakesEachStatesSizeAndShape)
{
    // Expected sizes are in logical pixels, so the same numbers hold at both pixel ratios.
    struct Case
    {
        const char* name;
        NotchGeometry geometry;
        QSizeF compact;
        QSizeF expanded;
    };
    const std::vector<Case> cases {
        {"hardware notch", hardwareNotch(200, 32), {432, 34}, {416, 368}},
        {"no notch", noNotch(), {400, 34}, {396, 368}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client outlives each round and the first one ends expanded. Back to idle before the
        // new view is made, or the second round would not begin with a blank picture.
        m_client.setNotchState(NotchState::idle);
        makeView(c.geometry);
        for (double dpr : {1.0, 2.0})
            EXPECT_TRUE(isBlank(render(dpr))) << "idle draws nothing at " << dpr;

        for (NotchState state : {NotchState::compact, NotchState::expanded}) {
            m_client.setNotchState(state);
            settle();
            const QSizeF size = state == NotchState::compact ? c.compact : c.expanded;
            const QRectF rect = m_view->containerRect();
            // The container is centred across the view and hangs from its top edge. In a view 500
            // wide, a compact bar of 432 would start at (500 - 432) / 2 = 34.
            EXPECT_EQ(rect, QRectF((m_view->width() - size.width()) / 2, 0, size.width(), size.height()));
            for (double dpr : {1.0, 2.0}) {
                SCOPED_TRACE(dpr);
                const QImage image = render(dpr);
                // Both points lie inside the shape but clear of the content: near the left edge at
                // half the bar's 34 pixels, and just above the bottom edge. The comparison
                // includes alpha, so the fill must be opaque as well as black.
                EXPECT_EQ(pixelAt(image, QPointF(rect.left() + 8, 17)), QColor(Qt::black));
                EXPECT_EQ(pixelAt(image, QPointF(rect.center().x(), rect.bottom() - 6)), QColor(Qt::black));
                // Outside the rounded corners only the soft shadow shows, never the black fill.
                EXPECT_LT(pixelAt(image, QPointF(rect.left() + 0.5, rect.bottom() - 0.5)).alpha(), 100);
                EXPECT_LT(pixelAt(image, QPointF(rect.right() - 0.5, rect.bottom() - 0.5)).alpha(), 100);
                EXPECT_LT(pixelAt(image, QPointF(rect.center().x(), rect.bottom() + 1)).alpha(), 120);
                // The top corners depend on the geometry: with a hardware notch the fill reaches
                // the very corner, without one the corner is rounded and lets at most a faint
                // shadow through.
                const int topCorner = pixelAt(image, QPointF(rect.left() + 0.5, 0.5)).alpha();
                if (c.geometry.hasHardwareNotch)
                    EXPECT_EQ(topCorner, 255) << "square top under the notch";
                else
                    EXPECT_LT(topCorner, 100);
            }
        }
    }
}

TEST_F(NotchViewTest, CompactBarContentFollowsCountAndLatestEvent)
{
    const MonitoredApp shop = island(QStringLiteral("app-1"), QStringLiteral("101"), AppAccentColor::mint);
    const PostHogEvent pageview = event(QStringLiteral("a"), QStringLiteral("v"), 1);
    // The name is long enough to be shortened: its title form is cut to 13 characters and an
    // ellipsis, 14 in all, which the removed case below checks.
    PostHogEvent longName = event(QStringLiteral("b"), QStringLiteral("v"), 1, QStringLiteral("newsletter_signup_x"));

    const TopNotchBar::Content waiting = TopNotchBar::Content::make(0, std::nullopt, std::nullopt);
    EXPECT_TRUE(waiting.isWaiting);
    EXPECT_EQ(waiting.count, 0);

    const TopNotchBar::Content known = TopNotchBar::Content::make(3, pageview, shop);
    EXPECT_FALSE(known.isWaiting);
    EXPECT_EQ(known.count, 3);
    EXPECT_EQ(known.name, QStringLiteral("Pageview"));
    EXPECT_EQ(known.islandColor, color(AppAccentColor::mint));

    // An event whose island is no longer in the settings has no island colour. The content then
    // carries a symbol and an accent taken from the event itself, which the bar draws in place of
    // the island's dot.
    const TopNotchBar::Content removed = TopNotchBar::Content::make(1, longName, std::nullopt);
    EXPECT_EQ(removed.name, QStringLiteral("Newsletter Si…"));
    EXPECT_EQ(removed.islandColor, std::nullopt);
    EXPECT_EQ(removed.symbolName, QStringLiteral("person.badge.plus"));
    EXPECT_EQ(removed.symbolColor, accentColor(longName));
}

TEST_F(NotchViewTest, CompactBarDrawsItsPartsInTheirColours)
{
    m_settings.setApps({island(QStringLiteral("app-1"), QStringLiteral("101"), AppAccentColor::mint)});
    makeView();
    m_client.setNotchState(NotchState::compact);
    settle();

    TopNotchBar::Layout bar = barLayout();
    const QRectF container = m_view->containerRect();
    // An empty rectangle fails the check, so this also proves that the waiting text is laid out
    // while there is no event. After the ingest below, the marker and the name take its place in
    // the list.
    expectLeftToRightInside(
        {{"dot", bar.dot}, {"figure", bar.figure}, {"count", bar.count}, {"live", bar.live}, {"waiting", bar.waiting}},
        container);

    QImage image = render(2);
    // White text at full opacity would reach 255; the margin allows for glyphs whose strokes never
    // quite cover a pixel. The dimmer texts are checked from both sides: 0.62 gives 158 and 0.45
    // gives 115, each within 8.
    EXPECT_GE(strongestChannel(image, bar.count), 250) << "count in white";
    EXPECT_NEAR(strongestChannel(image, bar.live), 0.62 * 255, 8);
    EXPECT_NEAR(strongestChannel(image, bar.waiting), 0.45 * 255, 8);

    m_client.ingest({event(QStringLiteral("a"), QStringLiteral("v"), 1)}, false);
    settle();
    bar = barLayout();
    expectLeftToRightInside({{"dot", bar.dot}, {"figure", bar.figure}, {"count", bar.count}, {"live", bar.live},
                                {"marker", bar.marker}, {"name", bar.name}},
        container);
    image = render(2);
    // The dot is a solid fill, so its centre has no blended edge and must match the colour
    // exactly.
    EXPECT_TRUE(near(pixelAt(image, bar.marker.center()), color(AppAccentColor::mint), 0)) << "the island's dot";
    EXPECT_NEAR(strongestChannel(image, bar.name), 0.9 * 255, 8);

    // Once the island is gone the event's own symbol, in the event's accent, takes the dot's place.
    m_settings.setApps({});
    settle();
    bar = barLayout();
    image = render(2);
    // The symbol has thin strokes whose edges blend with black, so its centre may miss them. Blue
    // is the accent's full channel, so the pixel with the most blue is the one covered best. The
    // colour starts invalid, which makes the first pixel the first candidate.
    QColor strongest;
    const QRect pixels = QRectF(bar.marker.topLeft() * 2, bar.marker.size() * 2).toAlignedRect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (!strongest.isValid() || image.pixelColor(x, y).blue() > strongest.blue())
                strongest = image.pixelColor(x, y);
    // The accent in eight-bit levels is about 92, 184, 255; the tolerance of 6 covers a stroke
    // that does not fill its pixel.
    EXPECT_TRUE(near(strongest, QColor::fromRgbF(0.36f, 0.72f, 1.0f), 6));
}

TEST_F(NotchViewTest, FeedListsTwelveRowsWhoseInspectOpensTheVisitor)
{
    makeView();
    // Thirty events are more than the feed lists, so the limit of twelve is what ends the rows:
    // index 11 exists and index 12 does not.
    expandWith(events(30));
    click(m_view->controlRect(Control::feedPill).center());
    settle();
    ASSERT_EQ(m_view->activeTab(), ExpandedTab::feed);
    EXPECT_FALSE(m_view->controlRect(Control::inspectButton, 11).isEmpty());
    EXPECT_TRUE(m_view->controlRect(Control::inspectButton, 12).isEmpty());

    const QRectF first = m_view->controlRect(Control::inspectButton, 0);
    EXPECT_EQ(toolTipAt(first.center()), QStringLiteral("Open visitor profile in PostHog"));
    // Fifty notches are meant to be more than the list needs, which brings the last row to rest
    // inside the panel. Its rectangle is read again afterwards, because the scroll moved it.
    wheel(first.center(), -50);
    const QRectF last = m_view->controlRect(Control::inspectButton, 11);
    EXPECT_LT(last.bottom(), m_view->containerRect().bottom()) << "scrolled into view";
    click(last.center());
    ASSERT_EQ(m_opener.opened.size(), 1);
    // Row 11 is the twelfth newest event, e11, so the address proves both the order of the rows
    // and that the scrolled button still belongs to its own row.
    EXPECT_EQ(m_opener.opened[0], QUrl(QStringLiteral("https://us.posthog.com/project/101/persons/person-e11")));
    EXPECT_EQ(m_client.notchState(), NotchState::expanded) << "the button took the click";

    // A click on a row outside its button belongs to the container: it collapses the panel.
    click(QPointF(m_view->containerRect().left() + 30, last.center().y()));
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
}

TEST_F(NotchViewTest, InspectWithoutAProjectIsDisabled)
{
    makeView();
    PostHogEvent orphan = event(QStringLiteral("a"), QStringLiteral("v"), 1);
    // Without a project id there is no visitor page to link to. The button keeps its place and
    // says why in its tooltip.
    orphan.projectId.clear();
    expandWith({orphan});
    click(m_view->controlRect(Control::feedPill).center());
    settle();
    const QRectF inspect = m_view->controlRect(Control::inspectButton, 0);
    EXPECT_EQ(
        toolTipAt(inspect.center()), QStringLiteral("Configure a PostHog project in Settings to inspect visitors"));
    // A disabled button still takes its click. If it let the click through, the container would
    // treat it as its own and collapse the panel.
    click(inspect.center());
    EXPECT_TRUE(m_opener.opened.isEmpty());
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);
    EXPECT_EQ(toolTipAt(m_view->controlRect(Control::hideButton).center()), QStringLiteral("Hide notch panel"));
}

TEST_F(NotchViewTest, EmptyFeedShowsItsHelpInsteadOfRows)
{
    makeView();
    expandWith({});
    click(m_view->controlRect(Control::feedPill).center());
    settle();
    EXPECT_TRUE(m_view->controlRect(Control::inspectButton, 0).isEmpty());
    const QRectF container = m_view->containerRect();
    // The body starts at 80, below the pills and the bar, whose full white would otherwise be the
    // brightest thing measured.
    const QRectF body(container.left(), 80, container.width(), container.bottom() - 80);
    for (double dpr : {1.0, 2.0}) {
        const QImage image = render(dpr);
        EXPECT_EQ(pixelAt(image, QPointF(container.left() + 20, 85)), QColor(Qt::black)) << "no row background";
        // The brightest thing in the body is the title "No live events yet", white at 0.65.
        EXPECT_NEAR(strongestChannel(image, body), 0.65 * 255, 8) << dpr;
    }
}

TEST_F(NotchViewTest, RelativeTimesMoveOnWithTheFiveSecondTimeline)
{
    makeView();
    expandWith(events(1)); // expands, then lets 3 s pass
    // The timeline starts when the list appears, which is before the helper's final wait, so the
    // elapsed three seconds are taken off again.
    const TimePoint start = m_clock.now() - std::chrono::seconds(3);
    EXPECT_EQ(m_view->listReferenceDate(), start);

    // Three seconds have passed already: 1.9 more make 4.9, just short of the first tick, and the
    // next 0.1 reaches 5.
    m_scheduler.advanceBy(1.9);
    EXPECT_EQ(m_view->listReferenceDate(), start);
    m_scheduler.advanceBy(0.1);
    EXPECT_EQ(m_view->listReferenceDate(), start + std::chrono::seconds(5));
    m_scheduler.advanceBy(5);
    EXPECT_EQ(m_view->listReferenceDate(), start + std::chrono::seconds(10));

    // New events rebuild the list at the timeline's current instant, not at the wall clock's.
    m_scheduler.advanceBy(2);
    // This event comes 12 seconds after the start, between the ticks at 10 and 15. The rebuilt
    // list keeps 10 as its reference, so the times in all rows stay consistent with each other.
    m_client.ingest({event(QStringLiteral("new"), QStringLiteral("w"), 0)}, false);
    settle(0);
    EXPECT_EQ(m_view->listReferenceDate(), start + std::chrono::seconds(10));

    m_client.toggleExpandedFromNotch();
    // The wait runs from 12 to 32 seconds and passes the ticks at 15, 20, 25 and 30. The date
    // staying at 10 shows that none of them ran while the list was closed.
    settle(20);
    EXPECT_EQ(m_view->listReferenceDate(), start + std::chrono::seconds(10)) << "no list, no timeline";
}

TEST_F(NotchViewTest, HoverAndClicksAreHitTestedAgainstTheShape)
{
    makeView();
    m_client.ingest(events(1), false);
    settle();
    const QRectF rect = m_view->containerRect();
    // This point is inside the container's bounding rectangle but outside its rounded shape, which
    // the two assertions below confirm. A hit test against the rectangle alone would pass
    // elsewhere and fail here.
    const QPointF corner(rect.left() + 1, rect.bottom() - 1);
    const QPointF inside(rect.center().x(), 17);
    ASSERT_TRUE(m_view->containerShape().contains(inside));
    ASSERT_FALSE(m_view->containerShape().contains(corner));

    mouse(QEvent::MouseMove, corner);
    EXPECT_FALSE(m_client.isPointerInsideNotch());
    click(corner);
    // A second of virtual time goes by before the check, so a delayed reaction to the click would
    // be caught too.
    settle(1);
    EXPECT_EQ(m_client.notchState(), NotchState::compact) << "a click in a transparent corner does nothing";

    mouse(QEvent::MouseMove, inside);
    EXPECT_TRUE(m_client.isPointerInsideNotch());
    mouse(QEvent::MouseMove, corner);
    EXPECT_FALSE(m_client.isPointerInsideNotch());
    mouse(QEvent::MouseMove, inside);
    // When the pointer leaves the window no further move event arrives, so the leave event has to
    // end the hover by itself.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_view.get(), &leave);
    EXPECT_FALSE(m_client.isPointerInsideNotch());

    click(inside);
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);
    EXPECT_TRUE(m_client.isPreviewPinned());
}

TEST_F(NotchViewTest, TabPillsSwitchTabsAndTheChoiceSurvivesCollapsing)
{
    makeView();
    expandWith(events(2));
    ASSERT_EQ(m_view->activeTab(), ExpandedTab::diorama);
    // Renders afresh on each call, so it shows the state after the latest click. The sample is 2.5
    // pixels in from the left edge at half height, on the pill's fill and clear of its label. An
    // unselected pill is white at 0.08, about 20 on black.
    auto pillFill = [&](Control pill) {
        const QRectF r = m_view->controlRect(pill);
        return pixelAt(render(2), QPointF(r.left() + 2.5, r.center().y()));
    };
    EXPECT_EQ(pillFill(Control::islandsPill), QColor(Qt::white));
    EXPECT_NEAR(pillFill(Control::feedPill).red(), 0.08 * 255, 2);

    click(m_view->controlRect(Control::feedPill).center());
    settle();
    EXPECT_EQ(m_view->activeTab(), ExpandedTab::feed);
    EXPECT_EQ(pillFill(Control::feedPill), QColor(Qt::white));
    EXPECT_NEAR(pillFill(Control::islandsPill).red(), 0.08 * 255, 2);

    // A click on the header outside the controls collapses; expanding again keeps the feed tab.
    click(QPointF(m_view->containerRect().left() + 20, m_view->controlRect(Control::feedPill).center().y()));
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
    settle();
    m_client.toggleExpandedFromNotch();
    settle();
    EXPECT_EQ(m_view->activeTab(), ExpandedTab::feed);
}

TEST_F(NotchViewTest, HeaderTitleFollowsTheThemeWhileExpanded)
{
    makeView();
    expandWith(events(1));
    const QRectF pill = m_view->controlRect(Control::islandsPill);
    // The part of the header left of the first pill, which holds the title. It is scaled by 2 for
    // the copies because the pictures are rendered at ratio 2.
    const QRect title = QRectF(
        m_view->containerRect().left(), pill.top(), pill.left() - m_view->containerRect().left(), pill.height())
                            .toRect();
    const QImage islands = render(2).copy(QRect(title.topLeft() * 2, title.size() * 2));

    // Made after the first picture is taken, and its rectangles are read before the next one:
    // QWidget::render also sends paint events, which would count as repaints of the title.
    PaintRecorder paints(m_view.get());
    m_settings.setPlazaTheme(PlazaTheme::cozyCafe);
    settle();
    EXPECT_TRUE(std::any_of(paints.rects.begin(), paints.rects.end(), [&](const QRect& r) {
        return r.intersects(title);
    })) << "a theme change repaints the showing title";
    EXPECT_NE(render(2).copy(QRect(title.topLeft() * 2, title.size() * 2)), islands);
    EXPECT_EQ(m_view->controlRect(Control::islandsPill), pill) << "the pills stay where they were";

    m_settings.setPlazaTheme(PlazaTheme::floatingIslands);
    settle();
    // Two waits have passed since the first picture, yet it must match to the pixel. This works
    // because nothing in the title's area depends on the time.
    EXPECT_EQ(render(2).copy(QRect(title.topLeft() * 2, title.size() * 2)), islands);
}

TEST_F(NotchViewTest, HideButtonAsksForHowLongAndHidesThePanel)
{
    makeView();
    expandWith(events(1));
    click(m_view->controlRect(Control::hideButton).center());
    // The click returns with the menu still open, so the test can look at it as the active popup
    // and choose an action itself.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "the button opens a menu";
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Hide for 30 minutes"), QStringLiteral("Hide until quiet")}));
    EXPECT_EQ(m_client.notchState(), NotchState::expanded) << "nothing hides before the choice";
    const QRect button = m_view->controlRect(Control::hideButton).toAlignedRect();
    // A menu's geometry is in global coordinates, so the panel and the button are mapped to global
    // ones before they are compared.
    const QRect panel(
        m_view->mapToGlobal(m_view->containerRect().topLeft().toPoint()), m_view->containerRect().size().toSize());
    EXPECT_TRUE(panel.contains(menu->geometry())) << "the menu hangs over the panel, under the pointer's hover";
    EXPECT_GT(menu->geometry().top(), m_view->mapToGlobal(button.topLeft()).y());

    // Triggering an action from code runs it but does not close the menu, hence the explicit
    // close.
    menu->actions().at(1)->trigger();
    menu->close();
    EXPECT_EQ(m_client.notchState(), NotchState::idle);
    EXPECT_TRUE(m_client.isPanelHidden());
    EXPECT_FALSE(m_client.isPreviewPinned());
    settle();
    EXPECT_TRUE(isBlank(render(2)));
}

TEST_F(NotchViewTest, ArrivalCueLightsTheCompactBorderOnly)
{
    makeView();
    m_client.ingest(events(1), false);
    ASSERT_TRUE(m_client.isArrivalAttentionActive());
    settle(2);
    QRectF rect = m_view->containerRect();
    // A quarter pixel above the bottom edge falls in the last device row at ratio 2: for a bar 34
    // high, 33.75 * 2 = 67.5, in row 67 of 0 to 67. That row holds the border.
    const QColor compactBorder = pixelAt(render(2), QPointF(rect.center().x(), rect.bottom() - 0.25));
    EXPECT_GT(compactBorder.green(), 2 * compactBorder.red());
    EXPECT_GT(compactBorder.green(), 70);

    m_client.toggleExpandedFromNotch();
    settle(2);
    ASSERT_TRUE(m_client.isArrivalAttentionActive());
    rect = m_view->containerRect();
    const QColor expandedBorder = pixelAt(render(2), QPointF(rect.center().x(), rect.bottom() - 0.25));
    // White at 0.14 over black is 0.14 * 255 = 35.7, hence 36 in each channel: a neutral grey,
    // where the cue would have made green stand out.
    EXPECT_TRUE(near(expandedBorder, QColor(36, 36, 36), 2)) << "white 0.14, as without the cue";
}

TEST_F(NotchViewTest, RestingPanelPaintsOnlyWhatMovesAndIdleNothingAtAll)
{
    makeView();
    PaintRecorder paints(m_view.get());
    settle(30);
    m_settings.setHost(PostHogHost::eu);
    m_settings.setApps({island(QStringLiteral("app-1"), QStringLiteral("101"))});
    settle(30);
    EXPECT_TRUE(paints.rects.isEmpty()) << "settings changes reach an idle panel unseen";
    // An empty schedule is the stronger check: a timer that woke up without painting anything
    // would still cost power.
    EXPECT_EQ(m_scheduler.pendingCount(), 0u);

    // Advances one display frame at a time and lets Qt deliver the paints in between. In one large
    // step, several updates would merge into a single paint event and the count would be too low.
    auto runFor = [&](double seconds) {
        for (int frame = 0; frame < std::lround(seconds * 60); ++frame) {
            m_scheduler.advanceBy(1.0 / 60.0);
            QCoreApplication::processEvents();
        }
    };
    m_client.ingest(events(3), false);
    settle(1);
    paints.rects.clear();
    runFor(1);
    EXPECT_NEAR(paints.rects.size(), 1 / NotchView::transitionFrameSeconds, 2) << "the arrival cue's ripple, smoother";
    settle(7); // past the arrival cue, whose border pulses with the dot
    // Resting frames go straight into the window's pixels, without a paint event: what they draw shows
    // as the pixels that change from one display frame to the next.
    paints.rects.clear();
    // The backing store keeps painting into the same image, so each snapshot has to be a deep
    // copy. The cast relies on a raster window, whose backing store paints into a QImage.
    const auto windowPixels = [&] { return static_cast<const QImage*>(m_view->backingStore()->paintDevice())->copy(); };
    QImage before = windowPixels();
    int changedFrames = 0;
    // Starts null, and uniting a null rectangle with a pixel gives that pixel, so it ends as the
    // bounding box of everything that changed in the 60 frames.
    QRect painted;
    for (int frame = 0; frame < 60; ++frame) {
        m_scheduler.advanceBy(1.0 / 60.0);
        QCoreApplication::processEvents();
        const QImage after = windowPixels();
        bool changed = false;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (after.pixel(x, y) != before.pixel(x, y)) {
                    painted |= QRect(x, y, 1, 1);
                    changed = true;
                }
            }
        }
        // A display frame counts once however many pixels differ, so the total is the number of
        // resting frames that became visible within the second.
        changedFrames += changed ? 1 : 0;
        before = after;
    }
    EXPECT_TRUE(paints.rects.isEmpty());
    EXPECT_NEAR(changedFrames, 1 / NotchView::restingFrameSeconds, 1) << "the dot breathes at the resting pace";
    const QRectF container = m_view->containerRect();
    EXPECT_LT(painted.width(), 70);
    EXPECT_LT(painted.right(), container.left() + 70) << "only the dot and the figure";

    // A new event on the resting bar cross-fades its words: the rest of the panel is not painted again.
    paints.regions.clear();
    m_client.ingest({event(QStringLiteral("new"), QStringLiteral("w"), 0, QStringLiteral("$autocapture"))}, false);
    runFor(1);
    ASSERT_FALSE(paints.regions.isEmpty());
    // The limit applies to each paint event by itself, so a single repaint of the whole panel
    // during the cross-fade fails, even among many small ones.
    for (const QRegion& region : paints.regions)
        EXPECT_LT(area(region), container.width() * container.height() / 2) << "only the bar's words and the dot";

    m_client.collapseToIdle();
    settle();
    // Cleared after the closing animation has finished, so that its paints are not charged to the
    // idle panel.
    paints.rects.clear();
    settle(30);
    EXPECT_TRUE(paints.rects.isEmpty());
    EXPECT_EQ(m_scheduler.pendingCount(), 0u);
}

TEST_F(NotchViewTest, EveryHopOfTheFigureShowsTheSamePosesAtTheRestingPace)
{
    makeView();
    m_client.ingest(events(1), false);
    settle(8.03); // past the arrival cue, off the frames' own instants
    const QRectF figure = barLayout().figure;
    const QRect pixels = QRectF(figure.topLeft() * 2, figure.size() * 2).toAlignedRect();
    QList<QImage> frames;
    // Three hops of frames let the loop below compare each of the first two hops with the one
    // after it. The clock moves by exactly one resting frame each time, so every picture shows one
    // step.
    for (int frame = 0; frame < 3 * MiniWalkingStickFigure::stepsPerHop; ++frame) {
        m_scheduler.advanceBy(NotchView::restingFrameSeconds);
        QCoreApplication::processEvents();
        frames << render(2).copy(pixels);
    }
    const int hop = MiniWalkingStickFigure::stepsPerHop;
    for (int frame = 0; frame + hop < frames.size(); ++frame)
        EXPECT_EQ(frames[frame], frames[frame + hop]) << "frame " << frame;
    // Up, top, down, ground: the way up and the way down pass the same height.
    QList<QImage> poses;
    for (int frame = 0; frame < hop; ++frame)
        if (!poses.contains(frames[frame]))
            poses << frames[frame];
    // Compares whole pictures, so two steps count as one pose only if their pixels are identical.
    // With the way up and the way down alike, the poses left are ground, middle and top.
    EXPECT_EQ(poses.size(), 3);
}

TEST_F(NotchViewTest, RestingFramesDrawTheSamePixelsAsAFullPaint)
{
    for (const NotchGeometry& geometry : {hardwareNotch(), noNotch()}) {
        SCOPED_TRACE(geometry.hasHardwareNotch ? "hardware notch" : "no notch");
        m_client.setNotchState(NotchState::idle);
        makeView(geometry);
        // Both rounds feed the same client, so each uses its own id prefix; otherwise the second
        // round would bring ids the client has already received.
        const QString round = geometry.hasHardwareNotch ? QStringLiteral("a") : QStringLiteral("b");
        m_client.ingest({event(round + QStringLiteral("1"), QStringLiteral("v1"), 0),
                            event(round + QStringLiteral("2"), QStringLiteral("v2"), 1)},
            false);
        settle(8); // the cue's breathing border repaints more than the dot
        for (NotchState state : {NotchState::compact, NotchState::expanded}) {
            SCOPED_TRACE(state == NotchState::compact ? "compact" : "expanded");
            if (state == NotchState::expanded) {
                // Expanded, a new arrival's cue shows on the dot alone.
                m_scheduler.advanceBy(301);
                // The clock has just moved 301 seconds, past the five minutes in which a visitor
                // counts as active. The empty ingest lets the client take note of that before the
                // new visitors arrive.
                m_client.ingest({}, false);
                m_client.ingest({event(round + QStringLiteral("3"), QStringLiteral("v3"), 0),
                                    event(round + QStringLiteral("4"), QStringLiteral("v4"), 0)},
                    false);
                m_client.toggleExpandedFromNotch();
                settle(1);
                ASSERT_TRUE(m_client.isArrivalAttentionActive());
            }
            ASSERT_EQ(m_client.notchState(), state);
            const QRectF container = m_view->containerRect();
            const QRect area = TopNotchBar::indicatorArea(
                QRectF(container.left(), 0, container.width(), ContainerGeometry::topBarHeight(geometry)), true);
            // Through a breath and a few steps of the walk, as a resting frame and as the whole panel.
            for (int step = 0; step < 4; ++step, m_scheduler.advanceBy(0.37)) {
                for (double dpr : {1.0, 2.0}) {
                    SCOPED_TRACE(::testing::Message() << "step " << step << " at " << dpr);
                    const QImage whole = render(dpr);
                    // The partial paint goes onto a transparent image of the full size, so both
                    // pictures share coordinates. QWidget::render puts the region's top left at
                    // the given offset, so the area's own corner keeps it in place. DrawChildren
                    // leaves out the window background, which would otherwise fill the transparent
                    // parts.
                    QImage frame(whole.size(), QImage::Format_ARGB32_Premultiplied);
                    frame.setDevicePixelRatio(dpr);
                    frame.fill(Qt::transparent);
                    m_view->render(&frame, area.topLeft(), QRegion(area), QWidget::DrawChildren);
                    int worst = 0;
                    const QRect pixels(area.topLeft() * dpr, area.size() * dpr);
                    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                        for (int x = pixels.left(); x <= pixels.right(); ++x) {
                            const QColor a = whole.pixelColor(x, y);
                            const QColor b = frame.pixelColor(x, y);
                            worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
                        }
                    }
                    // The largest difference in any channel, alpha included, of any pixel in the
                    // area. Two levels of 255 leave room for rounding when layers are blended in a
                    // different order.
                    EXPECT_LE(worst, 2);
                }
            }
        }
    }
}

// Resting frames paint the dot and the figure straight into the window's pixels, without a paint
// event; step after step those pixels are the ones a paint event of the frame puts there.
TEST_F(NotchViewTest, RestingFramesReachTheWindowsPixelsWithoutAPaintEvent)
{
    makeView();
    m_client.ingest(events(2), false);
    settle(8); // past the arrival cue, whose border repaints more than the dot
    const QRectF container = m_view->containerRect();
    const QRect area = TopNotchBar::indicatorArea(
        QRectF(container.left(), 0, container.width(), ContainerGeometry::topBarHeight(m_windowModel.geometry())),
        true);
    // The area is in logical coordinates and is used on the image unscaled, so this expects a
    // window at pixel ratio 1.
    const auto windowPixels = [&] {
        const auto* pixels = static_cast<const QImage*>(m_view->backingStore()->paintDevice());
        return pixels->copy(area);
    };
    PaintRecorder paints(m_view.get());
    for (int step = 0; step < 2 * MiniWalkingStickFigure::stepsPerHop; ++step) {
        SCOPED_TRACE(::testing::Message() << "step " << step);
        m_scheduler.advanceBy(NotchView::restingFrameSeconds);
        QCoreApplication::processEvents();
        EXPECT_TRUE(paints.rects.isEmpty());
        // Has to be taken before the repaint, which paints at once and overwrites the pixels the
        // resting frame left. The second snapshot then shows the same instant drawn by a paint
        // event.
        const QImage shown = windowPixels();
        m_view->repaint(area);
        EXPECT_EQ(shown, windowPixels()) << "as the resting frame painted in a paint event";
        // The forced repaint was recorded as well; without clearing it the next step's check for
        // no paint events would fail.
        paints.rects.clear();
    }
}

// A list tick repaints only the relative times that read differently (a row whose island name and
// summary move with its time's width: that row's second line), and the panel its repaints leave behind,
// tick after tick, is what a whole new paint shows, at either pixel ratio, also for rows with flags,
// names that must be shortened and a row cut by the viewport.
TEST_F(NotchViewTest, ListTicksRepaintTheChangedTimesAsAWholePaintShowsThem)
{
    makeView();
    QList<PostHogEvent> list;
    const QStringList countries {
        QStringLiteral("us"), QStringLiteral("de"), QStringLiteral("jp"), QStringLiteral("br")};
    for (int i = 0; i < 12; ++i) {
        // The first seven events are 3 to 51 seconds old, in steps of 8, and the others 7 to 11
        // minutes, in steps of one. The ticks thus meet times that change in seconds, times that
        // pass a full minute, and times that stay the same for many ticks.
        PostHogEvent e = event(QStringLiteral("e%1").arg(i), QStringLiteral("v%1").arg(i), i < 7 ? 3 + 8 * i : 60 * i,
            i % 2 ? QStringLiteral("checkout_started_with_saved_card") : QStringLiteral("$pageview"));
        e.appName = QStringLiteral("Harbor Shop Storefront (production)");
        e.pathname = QStringLiteral("/blog/2025/how-we-rebuilt-the-checkout-from-scratch");
        e.countryCode = countries[i % countries.size()];
        list << e;
    }
    expandWith(list);
    click(m_view->controlRect(Control::feedPill).center());
    settle();
    const QRectF container = m_view->containerRect();
    // The dot and the figure move at their own pace, so their area is taken out of what a tick
    // repainted.
    const QRect bar = TopNotchBar::indicatorArea(
        QRectF(container.left(), 0, container.width(), ContainerGeometry::topBarHeight(m_windowModel.geometry())),
        true);
    const QRectF viewport(QPointF(m_view->containerRect().left(), m_view->controlRect(Control::feedPill).bottom()),
        container.bottomRight());

    // What the window shows at each ratio: painted whole once, then only where each tick repaints.
    std::map<double, QImage> shown {{1.0, render(1)}, {2.0, render(2)}};
    PaintRecorder paints(m_view.get());
    long long smallest = -1;
    int rowLinesRepainted = 0;
    for (int tick = 0; tick < 12; ++tick) {
        // Also drops the paints that the renders at the end of the previous tick sent to the
        // recorder.
        paints.regions.clear();
        m_scheduler.advanceBy(NotchView::feedTimelineSeconds);
        QCoreApplication::processEvents();
        QRegion painted;
        for (const QRegion& r : paints.regions)
            painted += r;
        const QRegion list = painted - bar;
        if (list.isEmpty())
            continue;
        // The smallest repaint is kept because a tick that also moves a row's second line covers
        // more. -1 means that no tick has repainted anything yet.
        smallest = smallest < 0 ? area(list) : std::min(smallest, area(list));
        // A time by itself is narrow. A rectangle wider than a quarter of the viewport, 99 pixels
        // in a panel of 396, is taken as the second line of a row.
        for (const QRect& r : list)
            rowLinesRepainted += r.width() > viewport.width() / 4 ? 1 : 0;
        for (auto& [dpr, image] : shown) {
            SCOPED_TRACE(::testing::Message() << "tick " << tick << " at " << dpr);
            {
                // As the window's backing store does, the translucent window is cleared where it repaints.
                QPainter clear(&image);
                // Source mode replaces the pixels with transparent ones. The default mode would
                // blend transparent over them and leave the old text in place under the new.
                clear.setCompositionMode(QPainter::CompositionMode_Source);
                clear.setClipRegion(list);
                clear.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), Qt::transparent);
            }
            m_view->render(&image, list.boundingRect().topLeft(), list, QWidget::DrawChildren);
            const QRect pixels(viewport.topLeft().toPoint() * dpr, viewport.size().toSize() * dpr);
            // Compares the rows alone, since the moving dot and figure in the bar were not
            // repainted into the kept picture.
            const ImageDifference d = difference(image.copy(pixels), render(dpr).copy(pixels), 2);
            EXPECT_LE(d.maxLevels, 2);
        }
    }
    ASSERT_GE(smallest, 0) << "the times changed";
    EXPECT_LT(smallest, viewport.width() * viewport.height() / 20) << "a tick that changes times alone repaints them";
    EXPECT_GT(rowLinesRepainted, 0) << "a time moved a row's island name and summary";
}

// The section slides in as a picture made while the pointer reaches the bar, before the click: an event
// that comes in between is in the opening frames all the same, as if the picture were made after it.
TEST_F(NotchViewTest, OpeningFramesShowWhatArrivedAfterThePointerReachedTheBar)
{
    m_windowModel.setGeometry(noNotch());
    // Each run gets its own client and view, so both start from the same state and differ in one
    // thing: whether the late event comes before or after the pointer reaches the bar.
    const auto openingFrame = [&](bool arrivesAfterThePointer) {
        const std::unique_ptr<PostHogClient> client = newClient();
        m_view
            = std::make_unique<NotchView>(client.get(), &m_settings, &m_windowModel, &m_clock, &m_scheduler, &m_opener);
        m_view->resize(410, 380);
        m_view->show();
        client->ingest({event(QStringLiteral("a"), QStringLiteral("ann"), 30),
                           event(QStringLiteral("b"), QStringLiteral("bob"), 50)},
            false);
        settle(8);
        // The feed tab, chosen at an earlier opening.
        client->toggleExpandedFromNotch();
        settle();
        click(m_view->controlRect(Control::feedPill).center());
        // Closes the panel with the feed tab chosen, so the next opening slides the feed in.
        client->toggleExpandedFromNotch();
        // Parks the pointer in the view's lower left corner, away from the compact bar, so that
        // the later move really arrives at the bar from outside.
        mouse(QEvent::MouseMove, QPointF(5, 370));
        settle();
        // A visitor already there, so no arrival cue tells the two runs apart.
        const PostHogEvent late = event(QStringLiteral("c"), QStringLiteral("ann"), 0, QStringLiteral("$autocapture"));
        if (!arrivesAfterThePointer) {
            client->ingest({late}, false);
            settle(0);
        }
        mouse(QEvent::MouseMove, QPointF(m_view->containerRect().center().x(), 10));
        if (arrivesAfterThePointer) {
            client->ingest({late}, false);
            settle(0);
        }
        client->toggleExpandedFromNotch();
        settle(0.3); // the section still slides in, its newest row in sight
        const QImage frame = render(1);
        // The view holds a plain pointer to the client, which is local to this lambda. The view is
        // a member of the fixture and would outlive it, so it has to go first.
        m_view.reset();
        return frame;
    };
    const QImage before = openingFrame(false);
    const QImage between = openingFrame(true);
    const ImageDifference d = difference(before, between, 2);
    ASSERT_TRUE(d.sameSize);
    EXPECT_LE(d.maxLevels, 2);
}

TEST_F(NotchViewTest, HiddenPanelStaysUnpaintedWhilePollsTakeItsVisitorsAway)
{
    makeView();
    // Ages at the poll below: the waits of 8, 3 and 150 seconds add 161, so ann's event is 162
    // seconds old and still counts, while bob's is 361 and past the 300 of the active window.
    m_client.ingest(
        {event(QStringLiteral("a"), QStringLiteral("ann"), 1), event(QStringLiteral("b"), QStringLiteral("bob"), 200)},
        false);
    settle(8);
    m_client.collapseToIdle();
    settle();
    // Attached once the panel has finished closing, so that any paint it records comes from the
    // poll or from the visitor's leaving.
    PaintRecorder paints(m_view.get());

    m_scheduler.advanceBy(150); // bob's only event leaves the active window
    m_client.ingest({}, false); // a poll with nothing new
    settle(30);
    ASSERT_EQ(m_client.notchState(), NotchState::idle);
    // Shows that the client did notice bob leaving. Without it the test would also pass if nothing
    // had changed that the panel could have painted.
    ASSERT_EQ(m_client.activeUserCount(), 1);
    EXPECT_TRUE(paints.rects.isEmpty());
    EXPECT_EQ(m_scheduler.pendingCount(), 0u);
}

} // namespace
} // namespace tidewick::test
