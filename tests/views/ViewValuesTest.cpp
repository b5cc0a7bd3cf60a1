// The values the notch views derive from the models: container sizes and radii, health, accent
// colours, short names, relative times, the attention decoration, springs, the pulse curve and the
// frame clock's two paces.

#include "core/ConnectionStatus.h"
#include "core/PostHogEvent.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "views/ConnectionHealth.h"
#include "views/ContainerDecoration.h"
#include "views/ContainerGeometry.h"
#include "views/EventAccent.h"
#include "views/EventRowView.h"
#include "views/ExpandedHeader.h"
#include "views/ExpandedTab.h"
#include "views/EventList.h"
#include "views/NotchLayout.h"
#include "views/NotchPose.h"
#include "views/PulseCurve.h"
#include "views/ShortName.h"
#include "views/Spring.h"
#include "views/ViewsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace tidewick::test {
namespace {

TEST(ContainerGeometry, SizeAndCornersFollowStateAndDisplay)
{
    struct Case
    {
        const char* name;
        NotchState state;
        NotchGeometry geometry;
        QSizeF size;
        double top;
        double bottom;
    };
    // The numbers show which limit wins. A 200 wide notch gives an expanded width of 416, which is
    // 200 + 216; the same sum for 150 is only 366, so the minimum of 396 applies. Heights take the
    // larger of the notch and a minimum, 28 when idle and 34 when compact, while the expanded
    // height stays at 368.
    const std::vector<Case> cases {
        {"idle behind a notch", NotchState::idle, hardwareNotch(200, 32), {200, 32}, 0, 10},
        {"idle below a short notch keeps 28", NotchState::idle, hardwareNotch(200, 20), {200, 28}, 0, 10},
        {"compact beside a notch", NotchState::compact, hardwareNotch(200, 32), {432, 34}, 0, 14},
        {"compact under a 40 tall notch", NotchState::compact, hardwareNotch(200, 40), {432, 40}, 0, 14},
        {"idle under a 40 tall notch", NotchState::idle, hardwareNotch(200, 40), {200, 40}, 0, 10},
        {"expanded with a narrow notch keeps 396", NotchState::expanded, hardwareNotch(150, 32), {396, 368}, 0, 22},
        {"expanded with a wide notch", NotchState::expanded, hardwareNotch(200, 32), {416, 368}, 0, 22},
        {"idle without a notch", NotchState::idle, noNotch(), {168, 34}, 17, 17},
        {"compact without a notch", NotchState::compact, noNotch(), {400, 34}, 17, 17},
        {"expanded without a notch", NotchState::expanded, noNotch(), {396, 368}, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContainerGeometry g = ContainerGeometry::forState(c.state, c.geometry);
        EXPECT_EQ(g.size, c.size);
        EXPECT_EQ(g.topRadius, c.top);
        EXPECT_EQ(g.bottomRadius, c.bottom);
    }
    // The top bar follows the compact height: a 32 tall notch is raised to 34, and a 40 tall one
    // is taken as it is.
    EXPECT_EQ(ContainerGeometry::topBarHeight(hardwareNotch(200, 32)), 34);
    EXPECT_EQ(ContainerGeometry::topBarHeight(hardwareNotch(200, 40)), 40);
}

TEST(NotchPose, EachStateShowsItsPartsAndTheCueWhereItBelongs)
{
    struct Case
    {
        const char* name;
        NotchState state;
        bool attention;
        bool shown; // drawn at full size and opacity
        bool expanded; // the expanded look and section
        // True only for the compact state during an arrival; the idle and expanded states leave
        // the container's border alone.
        bool borderCue;
        // In this table it equals the attention flag in all states, even idle, where the container
        // itself has opacity 0.
        bool dotCue;
    };
    const std::vector<Case> cases {
        {"idle", NotchState::idle, false, false, false, false, false},
        {"idle during an arrival", NotchState::idle, true, false, false, false, true},
        {"compact", NotchState::compact, false, true, false, false, false},
        {"compact during an arrival", NotchState::compact, true, true, false, true, true},
        {"expanded", NotchState::expanded, false, true, true, false, false},
        {"expanded during an arrival", NotchState::expanded, true, true, true, false, true},
    };
    for (const NotchGeometry& geometry : {hardwareNotch(), noNotch()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const NotchPose pose = NotchPose::at(c.state, geometry, c.attention);
            // The container must match the geometry for the state alone, so an arrival never
            // changes its size or corners.
            EXPECT_EQ(pose.container, ContainerGeometry::forState(c.state, geometry));
            EXPECT_EQ(pose.opacity, c.shown ? 1 : 0);
            // Hidden, it shrinks toward the top edge, more than it narrows.
            if (c.shown) {
                EXPECT_EQ(pose.scaleX, 1);
                EXPECT_EQ(pose.scaleY, 1);
            } else {
                EXPECT_LT(pose.scaleX, 1);
                EXPECT_LT(pose.scaleY, pose.scaleX);
            }
            EXPECT_EQ(pose.expandedLook, c.expanded ? 1 : 0);
            EXPECT_EQ(pose.section, c.expanded ? 1 : 0);
            EXPECT_EQ(pose.containerAttention, c.borderCue ? 1 : 0);
            EXPECT_EQ(pose.dotAttention, c.dotCue ? 1 : 0);
        }
    }
}

// Controls need only the expanded state, while lists also need events. The two are therefore
// separate columns, and the case without events is the one that tells them apart.
TEST(NotchLayout, ControlsAndListsOnlyWhereTheExpandedPanelShowsThem)
{
    struct Case
    {
        const char* name;
        NotchState state;
        bool hasEvents;
        bool controls;
        bool lists;
    };
    const std::vector<Case> cases {
        {"idle", NotchState::idle, true, false, false},
        {"compact", NotchState::compact, true, false, false},
        {"expanded without events", NotchState::expanded, false, true, false},
        {"expanded", NotchState::expanded, true, true, true},
    };
    using Control = NotchLayout::Control;
    // A single pixel is enough, since the image only serves as the device to measure text for and
    // nothing is drawn on it.
    const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const EventList list(EventList::Form::feed, {});
    for (const NotchGeometry& geometry : {hardwareNotch(), noNotch()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The view is 600 wide, so a centred container has its middle at 300 whatever its own
            // width.
            const QRectF container = NotchLayout::restingContainer(c.state, geometry, 600);
            EXPECT_EQ(container.center().x(), 300) << "centred in the view";
            const NotchLayout layout(c.state, geometry, container, c.hasEvents, &device);
            const auto hitAt
                = [&](QPointF point) { return layout.hitTest(point, ExpandedTab::feed, list, 0, &device).control; };
            // The header's rectangles are read in every state, including those where the header is
            // not shown. The probes below therefore hit the right places, and only the state can
            // make them answer none.
            const ExpandedHeader::Layout& header = layout.section().header;
            EXPECT_LE(header.islandsPill.right(), header.feedPill.left());
            EXPECT_LT(header.feedPill.right(), header.hideButton.left());
            EXPECT_EQ(hitAt(header.islandsPill.center()), c.controls ? Control::islandsPill : Control::none);
            EXPECT_EQ(hitAt(header.feedPill.center()), c.controls ? Control::feedPill : Control::none);
            EXPECT_EQ(hitAt(header.hideButton.center()), c.controls ? Control::hideButton : Control::none);
            // The point is inside the container's rectangle but outside its rounded outline. Even
            // for the smallest bottom radius, 10, it lies 9.5 × √2, about 13.4, from the corner's
            // centre.
            EXPECT_EQ(hitAt(container.bottomLeft() + QPointF(0.5, -0.5)), Control::none) << "outside the corner";
            const QRectF feed = layout.listViewport(ExpandedTab::feed);
            const QRectF diorama = layout.listViewport(ExpandedTab::diorama);
            // A list that is not shown is reported as an empty rectangle, so callers can test
            // isEmpty instead of the state.
            EXPECT_EQ(!feed.isEmpty(), c.lists);
            EXPECT_EQ(!diorama.isEmpty(), c.lists);
            if (c.lists) {
                EXPECT_TRUE(container.contains(feed));
                // Both tabs' viewports are compared within one layout: the diorama's list has to
                // give up height at the top for the stage, so it is the smaller of the two.
                EXPECT_TRUE(feed.contains(diorama)) << "the diorama's list lies under its stage";
                EXPECT_LE(layout.section().stage.bottom(), diorama.top());
            }
        }
    }
}

// Healthy does not mean connected: a pause for sleep and simulated data count as healthy, whereas
// connecting does not yet. Every status built here is checked, so moving one to the other side has
// to be a deliberate change.
TEST(ConnectionHealth, UsableStatusesAreHealthy)
{
    const TimePoint t = ManualClock::defaultStart();
    EXPECT_TRUE(isConnectionHealthy(ConnectionStatus::connected(t)));
    EXPECT_TRUE(isConnectionHealthy(ConnectionStatus::pausedSleeping()));
    EXPECT_TRUE(isConnectionHealthy(ConnectionStatus::simulated()));
    EXPECT_FALSE(isConnectionHealthy(ConnectionStatus::unconfigured()));
    EXPECT_FALSE(isConnectionHealthy(ConnectionStatus::connecting()));
    EXPECT_FALSE(isConnectionHealthy(ConnectionStatus::rateLimited(t)));
    EXPECT_FALSE(isConnectionHealthy(ConnectionStatus::error(QStringLiteral("boom"))));
}

TEST(EventAccent, ChosenByTheExactEventName)
{
    struct Case
    {
        const char* name;
        QColor color;
    };
    // The "$PageView" row shows that matching is case-sensitive: it gets the same green as a
    // custom event name, not the blue of "$pageview". Rage clicks and exceptions share one red.
    const std::vector<Case> cases {
        {"$pageview", QColor::fromRgbF(0.36f, 0.72f, 1.0f)},
        {"$rageclick", QColor::fromRgbF(1.0f, 0.42f, 0.42f)},
        {"$exception", QColor::fromRgbF(1.0f, 0.42f, 0.42f)},
        {"$autocapture", QColor::fromRgbF(0.68f, 0.56f, 1.0f)},
        {"$PageView", QColor::fromRgbF(0.32f, 0.88f, 0.56f)},
        {"signup_completed", QColor::fromRgbF(0.32f, 0.88f, 0.56f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostHogEvent event;
        event.eventName = QString::fromUtf8(c.name);
        EXPECT_EQ(accentColor(event), c.color);
    }
}

TEST(ShortName, CutsAfterThirteenGraphemesOnlyBeyondFourteen)
{
    // One flag is a single grapheme made of two code points and four UTF-16 units, so 14 flags are
    // 56 units long. Counting QChars would shorten them and could split a flag in half.
    const QString flag = QStringLiteral("🇺🇸");
    // A plain e followed by a combining acute accent: two units, one grapheme. Cutting between
    // them would drop the accent.
    const QString accented = QStringLiteral("e\u0301");
    struct Case
    {
        QString input;
        QString expected;
    };
    // Fourteen graphemes pass unchanged. Fifteen become thirteen plus the ellipsis, which is
    // fourteen again, so a result is never longer than fourteen and an ellipsis always stands for
    // at least two graphemes.
    const std::vector<Case> cases {
        {QStringLiteral("Pageview"), QStringLiteral("Pageview")},
        {QStringLiteral("Abcdefghijklmn"), QStringLiteral("Abcdefghijklmn")},
        {QStringLiteral("Abcdefghijklmno"), QStringLiteral("Abcdefghijklm…")},
        {flag.repeated(14), flag.repeated(14)},
        {flag.repeated(15), flag.repeated(13) + QStringLiteral("…")},
        {accented.repeated(15), accented.repeated(13) + QStringLiteral("…")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(shortName(c.input), c.expected);
    }
}

TEST(RelativeTimestamp, TruncatedSecondsPickTheUnit)
{
    const TimePoint reference = ManualClock::defaultStart();
    struct Case
    {
        // A negative value puts the event after the reference time, as can happen when two clocks
        // disagree; it must read as "just now" and not as a negative age.
        double secondsAgo;
        const char* text;
    };
    // Values are cut, not rounded: 4.9 counts as 4 and stays below the 5 second limit, 59.9 stays
    // at 59 seconds, and 3599 / 60 is 59 minutes. Hours are the largest unit, so 26 hours do not
    // turn into a day and very old events simply show a large number.
    const std::vector<Case> cases {
        {0, "just now"},
        {4.9, "just now"},
        {-30, "just now"},
        {5, "5s ago"},
        {42, "42s ago"},
        {59.9, "59s ago"},
        {60, "1m ago"},
        {3599, "59m ago"},
        {3600, "1h ago"},
        {26 * 3600.0, "26h ago"},
        {120000 * 3600.0, "120000h ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(EventRowView::relativeTimestamp(reference - secondsToDuration(c.secondsAgo), reference),
            QString::fromUtf8(c.text));
    }
}

TEST(ExpandedTab, RawValuesRoundTrip)
{
    EXPECT_EQ(rawValue(ExpandedTab::diorama), QStringLiteral("diorama"));
    EXPECT_EQ(rawValue(ExpandedTab::feed), QStringLiteral("feed"));
    EXPECT_EQ(expandedTabFromRawValue(QStringLiteral("feed")), ExpandedTab::feed);
    // Matching is exact, capital letters included, and an unknown value gives nullopt instead of a
    // default tab, which leaves the fallback to the caller.
    EXPECT_EQ(expandedTabFromRawValue(QStringLiteral("Feed")), std::nullopt);
}

TEST(ExpandedHeader, DioramaTitleNamesTheThemeAndTheFeedKeepsItsOwn)
{
    struct Case
    {
        PlazaTheme theme;
        const char* diorama;
    };
    for (const Case& c : {Case {PlazaTheme::floatingIslands, "Floating Islands"},
             Case {PlazaTheme::shopStreet, "Shop Street"}, Case {PlazaTheme::cozyCafe, "Cozy Café"}}) {
        SCOPED_TRACE(c.diorama);
        EXPECT_EQ(ExpandedHeader::title(ExpandedTab::diorama, c.theme), QString::fromUtf8(c.diorama));
        // The feed's title is checked under each theme in turn, so it must not depend on the theme
        // passed in.
        EXPECT_EQ(ExpandedHeader::title(ExpandedTab::feed, c.theme), QStringLiteral("Live Feed"));
    }
}

TEST(ContainerDecoration, TheCueGlowsGreenAndBreathesAboveThePlainBorder)
{
    const ContainerDecoration compact = ContainerDecoration::plain(false);
    const ContainerDecoration expanded = ContainerDecoration::plain(true);
    // The argument is the position in the swing, from 0 at rest to 1 at its height. Sampling the
    // middle as well catches a border that jumps instead of brightening gradually.
    const ContainerDecoration rest = ContainerDecoration::attention(0);
    const ContainerDecoration half = ContainerDecoration::attention(0.5);
    const ContainerDecoration full = ContainerDecoration::attention(1);

    // Plain borders are faint white; the taller panel casts the deeper, darker shadow.
    for (const ContainerDecoration& plain : {compact, expanded}) {
        // QColor::rgb() reports an opaque value whatever the colour's alpha, so this compares hue
        // only; the strength is checked separately on the next line.
        EXPECT_EQ(plain.borderColor.rgb(), QColor(Qt::white).rgb());
        EXPECT_LT(plain.borderColor.alphaF(), 0.25);
        EXPECT_EQ(plain.shadowColor.rgb(), QColor(Qt::black).rgb());
    }
    EXPECT_GT(expanded.shadowRadius, compact.shadowRadius);
    EXPECT_GT(expanded.shadowOffset.y(), compact.shadowOffset.y());
    EXPECT_GT(expanded.shadowColor.alphaF(), compact.shadowColor.alphaF());

    // The cue: a green, wider border that brightens steadily from rest to full swing, over a green glow
    // that holds still while the border breathes.
    for (const ContainerDecoration& cue : {rest, full}) {
        EXPECT_GT(cue.borderColor.greenF(), 2 * cue.borderColor.redF());
        EXPECT_GT(cue.borderColor.greenF(), cue.borderColor.blueF());
        EXPECT_GT(cue.shadowColor.greenF(), 2 * cue.shadowColor.redF());
        EXPECT_GT(cue.borderWidth, compact.borderWidth);
        EXPECT_GT(cue.shadowRadius, compact.shadowRadius);
        EXPECT_GT(cue.borderColor.alphaF(), compact.borderColor.alphaF());
    }
    EXPECT_LT(rest.borderColor.alphaF(), half.borderColor.alphaF());
    EXPECT_LT(half.borderColor.alphaF(), full.borderColor.alphaF());
    // Only the border's opacity may differ between rest and full swing. A change in shadow or
    // width here would make the glow pulse along with the border.
    EXPECT_EQ(rest.shadowColor, full.shadowColor);
    EXPECT_EQ(rest.borderWidth, full.borderWidth);

    // Only the compact bar shows the cue; otherwise the state's plain decoration.
    EXPECT_EQ(ContainerDecoration::forState(true, false, 0.5), half);
    // A swing of 0.5 is passed although no cue is shown, and the result must still equal the plain
    // decoration, so the swing is ignored whenever the first flag is false.
    EXPECT_EQ(ContainerDecoration::forState(false, false, 0.5), compact);
    EXPECT_EQ(ContainerDecoration::forState(false, true, 0.5), expanded);
}

// A curve's response is its period without damping, and its damping fraction the share of critical damping;
// so a shorter response arrives sooner, and more damping overshoots less.
TEST(Spring, ShorterResponseArrivesSoonerAndMoreDampingOvershootsLess)
{
    struct Motion
    {
        double arrival; // when 90 % of the way is first covered
        double peak;
    };
    // The spring is sampled every millisecond for three seconds on its way from 0 to 1, so arrival
    // and peak are known to about one sample.
    const auto follow = [](Spring::Curve curve) {
        Spring spring(0, 0.001);
        spring.animate(1, 0, curve);
        // An arrival of -1 means that 90 % has not been reached yet. It also guards the first
        // assignment, so later crossings do not overwrite the time.
        Motion motion {-1, 0};
        for (double t = 0; t < 3; t += 0.001) {
            motion.peak = std::max(motion.peak, spring.value(t));
            if (motion.arrival < 0 && spring.value(t) >= 0.9)
                motion.arrival = t;
        }
        return motion;
    };
    for (const Spring::Curve curve : {Spring::Curve {0.38, 0.82}, Spring::Curve {0.2, 1.0}}) {
        // For unit mass, stiffness is (2π / response)² and damping is 2 × fraction × √stiffness. A
        // response of 0.38 with a fraction of 0.82 gives a stiffness of about 273.4 and a damping
        // of about 27.1.
        EXPECT_NEAR(2 * std::numbers::pi / std::sqrt(curve.stiffness()), curve.response, 1e-12);
        EXPECT_NEAR(curve.damping() / (2 * std::sqrt(curve.stiffness())), curve.dampingFraction, 1e-12);
    }

    const Motion slow = follow({0.5, 0.82});
    const Motion quick = follow({0.25, 0.82});
    // A positive arrival proves that the motion got there at all; without this, the -1 for "not
    // reached" would pass as the earlier time below.
    EXPECT_GT(quick.arrival, 0);
    EXPECT_LT(quick.arrival, slow.arrival);
    // The height of the overshoot depends on the damping fraction alone, not on the response. The
    // tolerance covers the samples falling at slightly different points around each peak.
    EXPECT_NEAR(quick.peak, slow.peak, 1e-3) << "the same damping overshoots alike";

    const Motion loose = follow({0.38, 0.6});
    const Motion firm = follow({0.38, 0.9});
    EXPECT_GT(loose.peak, firm.peak);
    // Even a fraction of 0.9 overshoots, by only about 0.15 %, against about 9.5 % at 0.6. Any
    // fraction below 1 passes the target once before settling.
    EXPECT_GT(firm.peak, 1);
}

TEST(Spring, UnderdampedStepOvershootsOnceAndComesToRestOnTheTarget)
{
    Spring spring(0, 0.001);
    // Starting at time 10 instead of 0 shows that the spring works with the caller's absolute time
    // and measures from the moment animate was given.
    spring.animate(100, 10.0, {0.38, 0.82});
    EXPECT_DOUBLE_EQ(spring.value(10.0), 0);
    EXPECT_TRUE(spring.isMoving(10.2));

    // Follow the motion in small steps and check it against the equation it claims to solve.
    const Spring::Curve curve {0.38, 0.82};
    // The highest sample is compared below with the closed formula, which gives about 101.1 for a
    // step of 100.
    double peak = 0;
    const double dt = 1e-4;
    for (double t = 10.01; t < 11.0; t += 0.01) {
        peak = std::max(peak, spring.value(t));
        // The acceleration is estimated by a central difference of the velocity. The loop starts
        // at 10.01 so that t - dt never falls before the start of the motion.
        const double acceleration = (spring.velocity(t + dt) - spring.velocity(t - dt)) / (2 * dt);
        const double expected = -curve.stiffness() * (spring.value(t) - 100) - curve.damping() * spring.velocity(t);
        // Once the spring counts as settled it reports the target itself, and the jump to it does
        // not obey the equation, so samples reaching into that phase are left out.
        if (spring.isMoving(t + dt)) {
            // The tolerance is 2 % of the expected value plus 1.0, because the expected
            // acceleration passes through zero, where a purely relative margin would vanish. At
            // the start it is near 27,340.
            EXPECT_NEAR(acceleration, expected, 0.02 * std::abs(expected) + 1.0) << t;
        }
    }
    // ζ = 0.82 overshoots by e^(−πζ/√(1−ζ²)), about 1.1 %.
    EXPECT_NEAR(peak, 100 * (1 + std::exp(-std::numbers::pi * 0.82 / std::sqrt(1 - 0.82 * 0.82))), 0.05);
    EXPECT_FALSE(spring.isMoving(12.0));
    // Exact equality works only because a resting spring returns its target and not the tail of a
    // decaying exponential.
    EXPECT_EQ(spring.value(12.0), 100);
    EXPECT_EQ(spring.velocity(12.0), 0);
}

TEST(Spring, RetargetingMidFlightKeepsPositionAndVelocity)
{
    Spring spring(0, 0.001);
    spring.animate(1, 0, {0.38, 0.82});
    const double x = spring.value(0.1);
    const double v = spring.velocity(0.1);
    // The new motion begins at the same time, 0.1, at which position and velocity were read. It
    // has to take over both; restarting from zero velocity would show as a jerk on screen.
    spring.animate(0, 0.1, {0.32, 0.85});
    EXPECT_DOUBLE_EQ(spring.value(0.1), x);
    EXPECT_DOUBLE_EQ(spring.velocity(0.1), v);
    // The target now lies behind, yet the velocity carried over still points forward, so 0.01 s
    // later the value has risen further.
    EXPECT_GT(spring.value(0.11), x) << "momentum carries on before the new pull wins";

    // moveTo with nullptr places the spring at once: the value is the target at that very time,
    // and the momentum left from before is dropped.
    spring.moveTo(5, 0.2, nullptr);
    EXPECT_EQ(spring.value(0.2), 5);
    EXPECT_FALSE(spring.isMoving(0.2));
}

TEST(Spring, CriticalAndOverdampedSpringsApproachWithoutOvershoot)
{
    // These two fractions need formulas of their own: the oscillating solution divides by √(1−ζ²),
    // which is zero at 1 and not real above it.
    for (double zeta : {1.0, 1.6}) {
        SCOPED_TRACE(zeta);
        Spring spring(0, 0.001);
        spring.animate(1, 0, {0.5, zeta});
        // The margin of 1e-9 is for rounding only; a true overshoot would be far larger.
        for (double t = 0; t < 5; t += 0.01)
            EXPECT_LE(spring.value(t), 1.0 + 1e-9);
        // More damping settles more slowly. At 1.6 the slower part decays at about 4.4 per second,
        // so after 10 seconds it has long faded and the spring must report rest.
        EXPECT_FALSE(spring.isMoving(10));
        EXPECT_EQ(spring.value(10), 1);
    }
}

TEST(PulseCurve, SwingsEachWayInOnePointTwoSecondsForever)
{
    struct Case
    {
        double seconds;
        double value;
    };
    // A full cycle takes 2.4 s, up and back down. Times before the start give 0, and the last row,
    // 48 minutes in and at the top of a swing, shows that the phase does not drift.
    const std::vector<Case> cases {
        {-1, 0},
        {0, 0},
        {0.6, 0.5},
        {1.2, 1},
        {1.8, 0.5},
        {2.4, 0},
        {1200 * 2.4 + 1.2, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PulseCurve::value(c.seconds), c.value, 1e-6) << c.seconds;
    // Ease in and out: slow at both ends, fast in the middle.
    EXPECT_LT(PulseCurve::value(0.12), 0.05);
    // These two times span a fifth of the upward swing, so a straight line would gain 0.2 there;
    // more than 0.25 is possible only if the middle runs faster than average.
    EXPECT_GT(PulseCurve::value(0.72) - PulseCurve::value(0.48), 0.25);
    // 0.3 s and 0.9 s lie equally far from the midpoint at 0.6 s, so this checks that the easing
    // out mirrors the easing in.
    EXPECT_NEAR(PulseCurve::value(0.3), 1 - PulseCurve::value(0.9), 1e-6);
}

} // namespace
} // namespace tidewick::test
