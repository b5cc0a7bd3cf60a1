// The stage's layout and motion as numbers: placements per theme and island count, poses with their
// clamps, keep-out, hops and blinks, the bubble quota, taps, and where overlays go.

#include "DioramaFixture.h"

#include "diorama/PlazaStageLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tidewick::test {
namespace {

// Checks the stage's arithmetic by calling the layout functions directly with a fixed size, time,
// seed and event age, so no window or running clock is involved. The placement tests turn app
// lists into anchors, stroll loops and label points. The pose tests start from hand-built
// placements instead, so a pose failure points at the motion code and not at a theme's
// arrangement. The frame tests run the whole path, from apps and visitors to placements, poses,
// tags, bubbles and caption. Expected values repeat the layout's constants as literals, so a
// deliberate change of layout has to be made here as well.
constexpr QSizeF stage {396, 176};

// Ids count from zero in list order, app-0 to app-(n-1), so a test can tell from an id which entry
// was dropped or moved up.
QList<MonitoredApp> islands(int n)
{
    QList<MonitoredApp> apps;
    for (int i = 0; i < n; ++i)
        apps.append(app(QStringLiteral("app-%1").arg(i)));
    return apps;
}

// Sets just the fields that the pose tests vary and leaves the rest of the placement at its
// defaults. The app gets the same id as the placement, and visitors must carry that id as their
// appId to be posed on it; the default "a" matches the visitors used below.
AppPlacement placementAt(
    QPointF anchor, QPointF strollCenter, double rx, double ry, const QString& id = QStringLiteral("a"))
{
    AppPlacement p;
    p.id = id;
    p.app = app(id);
    p.anchor = anchor;
    p.strollCenter = strollCenter;
    p.strollRadiusX = rx;
    p.strollRadiusY = ry;
    return p;
}

TEST(StagePlacements, OneIslandStandsInTheMiddleInEveryTheme)
{
    // With one island the slot fraction is (0 + 0.5) / 1 = 0.5, and each theme's side margins must
    // be symmetric for that to land on half the width. Shop street, for example, gives 0.14 + 0.72
    // * 0.5 = 0.5. The time is not zero, so any bobbing would have to show up in x to fail here.
    for (const PlazaTheme theme : allPlazaThemes()) {
        const auto placements = PlazaStageLayout::computePlacements(theme, islands(1), {}, stage, 7.0);
        // The size is asserted, not merely expected, because the lines after it index the list and
        // must not run when it is empty.
        ASSERT_EQ(placements.size(), 1);
        EXPECT_DOUBLE_EQ(placements[0].anchor.x(), 0.5 * stage.width()) << rawValue(theme).toStdString();
        EXPECT_DOUBLE_EQ(placements[0].strollCenter.x(), placements[0].anchor.x());
        EXPECT_DOUBLE_EQ(placements[0].labelPoint.x(), placements[0].anchor.x());
    }
}

TEST(StagePlacements, ShopStreetStaggersFourShops)
{
    const auto p = PlazaStageLayout::computePlacements(PlazaTheme::shopStreet, islands(4), {}, stage, 3.0);
    ASSERT_EQ(p.size(), 4);
    const double H = stage.height();
    // Each shop stands in the middle of a quarter of the band from 0.14 to 0.86 of the width. Shop
    // 0 has f = 0.125, so x = 0.23 * 396 = 91.08 and y = 68.64 - 4 = 64.64. Shop 1 stands at x =
    // 162.36 and y = 72.64, which puts its tag at 34.64, below the even shops' row at 15.
    for (int i = 0; i < 4; ++i) {
        const double f = (i + 0.5) / 4;
        const bool even = i % 2 == 0;
        EXPECT_DOUBLE_EQ(p[i].anchor.x(), (0.14 + 0.72 * f) * stage.width());
        EXPECT_DOUBLE_EQ(p[i].anchor.y(), 0.39 * H + (even ? -4 : 4));
        EXPECT_DOUBLE_EQ(p[i].strollCenter.y(), 0.71 * H + (even ? -3 : 4));
        EXPECT_DOUBLE_EQ(p[i].strollRadiusX, 0.34 * 99); // slot 99 < 66 / 0.34
        EXPECT_DOUBLE_EQ(p[i].strollRadiusY, 20);
        // The even shops' tags in a row of their own at the top, so that neighbouring tags never share one.
        EXPECT_DOUBLE_EQ(p[i].labelPoint.y(), even ? 15.0 : p[i].anchor.y() - 38);
        EXPECT_EQ(p[i].bobOffset, 0);
        EXPECT_EQ(p[i].index, i);
    }
    // A lone shop has the full 396 as its slot, and 0.34 * 396 = 134.64 would let its visitors
    // roam far from the door, so the radius stops at 66.
    const auto one = PlazaStageLayout::computePlacements(PlazaTheme::shopStreet, islands(1), {}, stage, 3.0);
    EXPECT_DOUBLE_EQ(one[0].strollRadiusX, 66); // capped
    const auto two = PlazaStageLayout::computePlacements(PlazaTheme::shopStreet, islands(2), {}, stage, 3.0);
    EXPECT_DOUBLE_EQ(two[0].labelPoint.y(), two[0].anchor.y() - 38) << "two tags have room side by side";
}

TEST(StagePlacements, FloatingIslandsBobAndStaggerFromThreeIslands)
{
    // The time is fixed at 2 s because the bob is a sine of time; each island runs 1.7 radians
    // ahead of the one before it, so they do not rise and sink together.
    const double H = stage.height();
    const double t = 2.0;
    // Two islands share one height, 0.53 of the stage, and differ only by their bob.
    const auto two = PlazaStageLayout::computePlacements(PlazaTheme::floatingIslands, islands(2), {}, stage, t);
    for (int i = 0; i < 2; ++i) {
        const double bob = 3.2 * std::sin(1.7 * i + 1.15 * t);
        EXPECT_DOUBLE_EQ(two[i].bobOffset, bob);
        EXPECT_DOUBLE_EQ(two[i].anchor.y(), H * 0.53 + bob);
    }
    const auto four = PlazaStageLayout::computePlacements(PlazaTheme::floatingIslands, islands(4), {}, stage, t);
    // From three islands on, the even ones sit high and the odd ones low: 77.44 and 105.6 before
    // the bob. The stroll centre and label hang off the bobbing anchor, so figures and tag ride
    // along with their island. The label is also held 13 above the bottom edge; here the lower row
    // reaches at most 105.6 + 3.2 + 46 = 154.8, short of that limit of 163.
    for (int i = 0; i < 4; ++i) {
        const double bob = 3.2 * std::sin(1.7 * i + 1.15 * t);
        EXPECT_DOUBLE_EQ(four[i].anchor.x(), (0.12 + 0.76 * (i + 0.5) / 4) * stage.width());
        EXPECT_DOUBLE_EQ(four[i].anchor.y(), H * (i % 2 == 0 ? 0.44 : 0.60) + bob);
        EXPECT_DOUBLE_EQ(four[i].strollCenter.y(), four[i].anchor.y() + 2);
        EXPECT_DOUBLE_EQ(four[i].strollRadiusX, 0.72 * 0.30 * 99);
        EXPECT_DOUBLE_EQ(four[i].strollRadiusY, 0.28 * 0.30 * 99);
        EXPECT_DOUBLE_EQ(four[i].labelPoint.y(), std::min(four[i].anchor.y() + 46, H - 13));
    }
    // The island's own radius is 0.30 of the slot but at most 56. A single island would get 0.30 *
    // 396 = 118.8, so the cap decides, and the stroll takes 0.72 of it, 40.32.
    const auto one = PlazaStageLayout::computePlacements(PlazaTheme::floatingIslands, islands(1), {}, stage, t);
    EXPECT_DOUBLE_EQ(one[0].strollRadiusX, 0.72 * 56);
}

TEST(StagePlacements, CafeTablesStaggerFromThreeTables)
{
    const double H = stage.height();
    const auto three = PlazaStageLayout::computePlacements(PlazaTheme::cozyCafe, islands(3), {}, stage, 9.0);
    // Three tables have slots of 132, so the radius is 0.78 * 43.56, under the cap of 60. Heights
    // alternate between 80.96 and 109.12, and the tags 40 above them stay clear of the minimum of
    // 15.
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(three[i].anchor.x(), (0.15 + 0.70 * (i + 0.5) / 3) * stage.width());
        EXPECT_DOUBLE_EQ(three[i].anchor.y(), H * (i % 2 == 0 ? 0.46 : 0.62));
        EXPECT_DOUBLE_EQ(three[i].strollCenter.y(), three[i].anchor.y() + 4);
        EXPECT_DOUBLE_EQ(three[i].strollRadiusX, 0.78 * std::min(0.33 * 132, 60.0));
        EXPECT_DOUBLE_EQ(three[i].strollRadiusY, 22);
        EXPECT_DOUBLE_EQ(three[i].labelPoint.y(), std::max(three[i].anchor.y() - 40, 15.0));
    }
    // Below three tables there is no stagger: the second one, which would otherwise be in the low
    // row, stands at 0.54 of the height.
    const auto two = PlazaStageLayout::computePlacements(PlazaTheme::cozyCafe, islands(2), {}, stage, 9.0);
    EXPECT_DOUBLE_EQ(two[1].anchor.y(), H * 0.54);
}

TEST(StagePlacements, OnlyTheFirstFourEnabledIslandsShowTheRestAreCountedAndTheirVisitorsStandNowhere)
{
    QList<MonitoredApp> apps = islands(6);
    // Disabling app-1 leaves five enabled islands. The filter runs before the limit of four, so
    // app-2 moves up to index 1 and app-5 is the one that no longer fits.
    apps[1].isEnabled = false;
    const QList<MonitoredApp> visible = PlazaStageLayout::visibleApps(apps);
    ASSERT_EQ(visible.size(), 4);
    EXPECT_EQ(visible[0].id, QStringLiteral("app-0"));
    EXPECT_EQ(visible[1].id, QStringLiteral("app-2"));
    EXPECT_EQ(visible[3].id, QStringLiteral("app-4"));

    // Two visitors belong to a shown island, one to the disabled app-1 and one to app-5, which is
    // beyond the limit. Only the first two may reach the frame.
    const QList<PlazaVisitor> visitors {visitor(QStringLiteral("app-2:a"), QStringLiteral("app-2"), 1),
        visitor(QStringLiteral("app-2:b"), QStringLiteral("app-2"), 2),
        visitor(QStringLiteral("app-1:c"), QStringLiteral("app-1"), 3),
        visitor(QStringLiteral("app-5:d"), QStringLiteral("app-5"), 4)};
    const PlazaFrame frame = PlazaStageLayout::frame(
        PlazaTheme::floatingIslands, apps, visitors, std::nullopt, stage, fixedNow(), testMetrics());
    ASSERT_EQ(frame.placements.size(), 4);
    // Four island tags plus one for the overflow, so tags can outnumber placements. Code that
    // pairs them by index must stop at the placements' size.
    ASSERT_EQ(frame.tags.size(), 5);
    EXPECT_EQ(frame.placements[0].visitorCount, 0);
    EXPECT_EQ(frame.placements[1].visitorCount, 2);
    EXPECT_EQ(frame.tags[1].count, 2);
    // The sixth enabled island is named by number, the disabled one not at all.
    EXPECT_EQ(frame.tags[4].name, QStringLiteral("+1 island"));
    int counted = 0;
    for (const PlazaFrame::Tag& tag : frame.tags)
        counted += tag.count;
    EXPECT_EQ(counted, 2); // the visitors of the disabled and the sixth island are in no tag ...
    // ... and stand on no island, so every figure is one its island's tag counts.
    ASSERT_EQ(frame.poses.size(), 2);
    EXPECT_EQ(frame.poses[0].visitor.appId, QStringLiteral("app-2"));
    EXPECT_EQ(frame.poses[1].visitor.appId, QStringLiteral("app-2"));
}

// The figures come from the newest events only; the tags say how many visit each island as the service
// counts them, and "+N" how many of those have no figure on the stage.
TEST(StagePlacements, TagsCountTheIslandsLiveVisitorsBeyondItsFigures)
{
    struct Case
    {
        const char* what;
        int figures;
        std::optional<int> live;
        int count;
        int hidden;
    };
    // The tag's count is the larger of the live number and the figures at hand, and the hidden
    // part is that count less the figures. With 40 live and 3 figures it is 40 and 37; with 1 live
    // and 3 figures it is 3 and 0, so a late count never contradicts what is on the stage or turns
    // negative.
    const Case cases[] {
        {"more live than figures", 3, 40, 40, 37},
        {"live, but no figure among the newest events", 0, 6, 6, 6},
        {"a count that lags the events", 3, 1, 3, 0},
        {"no count yet", 2, std::nullopt, 2, 0},
        {"nobody", 0, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<PlazaVisitor> visitors;
        for (int i = 0; i < c.figures; ++i)
            visitors.append(visitor(QStringLiteral("a:%1").arg(i), QStringLiteral("a"), 7 + i));
        // Island b has live visitors and no figures in every case, which shows that counts are
        // looked up per island and not mixed up with those of a.
        QHash<QString, int> live {{QStringLiteral("b"), 9}};
        // Without a value the key is left out altogether, so this case covers a missing entry and
        // not an entry of zero.
        if (c.live)
            live.insert(QStringLiteral("a"), *c.live);
        const PlazaFrame frame
            = PlazaStageLayout::frame(PlazaTheme::shopStreet, {app(QStringLiteral("a")), app(QStringLiteral("b"))},
                visitors, std::nullopt, stage, fixedNow(), testMetrics(), live);
        ASSERT_EQ(frame.tags.size(), 2);
        EXPECT_EQ(frame.tags[0].count, c.count);
        EXPECT_EQ(frame.tags[0].hiddenCount, c.hidden);
        EXPECT_EQ(frame.placements[0].isLit(), c.count > 0) << "an island with visitors glows, figures or not";
        EXPECT_EQ(frame.poses.size(), c.figures);
        EXPECT_EQ(frame.tags[1].count, 9);
        EXPECT_EQ(frame.tags[1].hiddenCount, 9);
    }
}

TEST(StagePlacements, WithoutEnabledIslandsNothingStandsButTheCaptionSaysWhy)
{
    QList<MonitoredApp> apps = islands(2);
    apps[0].isEnabled = apps[1].isEnabled = false;
    const PlazaFrame empty
        = PlazaStageLayout::frame(PlazaTheme::cozyCafe, apps, {}, std::nullopt, stage, fixedNow(), testMetrics());
    EXPECT_TRUE(empty.placements.isEmpty());
    EXPECT_TRUE(empty.tags.isEmpty());
    ASSERT_TRUE(empty.caption.has_value());
    EXPECT_EQ(empty.caption->firstLine, QStringLiteral("No islands configured"));
    EXPECT_EQ(empty.caption->secondLine, QStringLiteral("Right-click for Settings (Ctrl+,) to connect PostHog"));
    // Centred across the width, 396 / 2, and 20 above the bottom edge, 176 - 20.
    EXPECT_EQ(empty.caption->center, QPointF(198, 156));

    // The caption goes by the visitor list it is given, not by the poses: a visitor of a disabled
    // island draws nothing, yet its presence still keeps the caption away.
    const PlazaFrame visited = PlazaStageLayout::frame(PlazaTheme::cozyCafe, apps,
        {visitor(QStringLiteral("app-0:v"), QStringLiteral("app-0"), 1, 1)}, std::nullopt, stage, fixedNow(),
        testMetrics());
    EXPECT_TRUE(visited.poses.isEmpty());
    EXPECT_TRUE(visited.bubbles.isEmpty());
    EXPECT_FALSE(visited.caption.has_value());
}

TEST(StageCaption, NamesTheQuietSceneOfEachTheme)
{
    EXPECT_EQ(
        PlazaStageLayout::captionLines(PlazaTheme::shopStreet, true).first, QStringLiteral("Shop street is peaceful"));
    EXPECT_EQ(
        PlazaStageLayout::captionLines(PlazaTheme::floatingIslands, true).first, QStringLiteral("Islands are quiet"));
    EXPECT_EQ(PlazaStageLayout::captionLines(PlazaTheme::cozyCafe, true).first, QStringLiteral("Café tables are open"));
    EXPECT_EQ(PlazaStageLayout::captionLines(PlazaTheme::cozyCafe, true).second,
        QStringLiteral("Waiting for visitors to arrive"));
}

TEST(StagePoses, EachFigureWalksItsOwnLoop)
{
    // The loop lies well inside the 400 by 200 stage and the theme has no keep-out, so neither
    // clamp nor push alters the point and the numbers below are those of the bare walk.
    const AppPlacement p = placementAt(QPointF(100, 80), QPointF(100, 90), 40, 12);
    const PlazaVisitor v = visitor(QStringLiteral("a:v"), QStringLiteral("a"), 0x0123456789abcdefull, 30);
    const auto poses
        = PlazaStageLayout::computePeepPoses(PlazaTheme::floatingIslands, {v}, {p}, QSizeF(400, 200), 12.5, fixedNow());
    ASSERT_EQ(poses.size(), 1);
    const PeepPose& pose = poses[0].pose;
    // Reference values for one seed at one time. They fix how the seed is split into phase, pace
    // and hat, so any change to that split or to the loop's formula shifts them, and with it every
    // visitor's place on the stage.
    EXPECT_NEAR(pose.screenPoint.x(), 79.99743268596902, 1e-9);
    EXPECT_NEAR(pose.screenPoint.y(), 86.61999164111018, 1e-9);
    EXPECT_NEAR(pose.walkPhase, 112.24845084992572, 1e-9);
    EXPECT_NEAR(pose.speed, 12.891645606140377, 1e-9);
    EXPECT_FALSE(pose.facingRight);
    EXPECT_EQ(pose.hatStyle, 3);
    EXPECT_EQ(pose.blinkAmount, 0);
    EXPECT_FALSE(pose.isCheering);
    // The last event is 30 s old, so there is no hop, and the head is simply 19 above the feet.
    EXPECT_DOUBLE_EQ(pose.headTopY, pose.screenPoint.y() - 19);
}

TEST(StagePoses, NoVisitorsOrNoPlacementsGiveNoPoses)
{
    const AppPlacement p = placementAt(QPointF(100, 80), QPointF(100, 90), 40, 12);
    EXPECT_TRUE(PlazaStageLayout::computePeepPoses(PlazaTheme::shopStreet, {}, {p}, stage, 0, fixedNow()).isEmpty());
    EXPECT_TRUE(PlazaStageLayout::computePeepPoses(
        PlazaTheme::shopStreet, {visitor(QStringLiteral("a:v"), QStringLiteral("a"), 1)}, {}, stage, 0, fixedNow())
                    .isEmpty());
}

TEST(StagePoses, ClampKeepsFeetOnTheStageAndTheUpperBoundWinsOnATinyOne)
{
    // Seed 0 at time 0 stands at the loop's top centre plus its vertical radius: (cx, cy + ry).
    const PlazaVisitor v = visitor(QStringLiteral("a:v"), QStringLiteral("a"), 0, 30);
    struct Case
    {
        QSizeF size;
        QPointF center;
        QPointF expected;
    };
    // Feet stay within 18 of the sides, 32 of the top and 16 of the bottom. In the first case the
    // raw point (5, 10) becomes (18, 32); in the second (395, 200) becomes (382, 184). On a width
    // of 30 the bounds cross, 18 against 30 - 18 = 12, and 12 must win. std::clamp is undefined
    // for crossed bounds, so the order has to be a maximum followed by a minimum.
    const Case cases[] {
        {QSizeF(400, 200), QPointF(5, 0), QPointF(18, 32)},
        {QSizeF(400, 200), QPointF(395, 190), QPointF(382, 184)},
        {QSizeF(30, 200), QPointF(200, 100), QPointF(12, 110)},
        {QSizeF(30, 40), QPointF(0, 0), QPointF(12, 24)},
    };
    for (const Case& c : cases) {
        const AppPlacement p = placementAt(c.center, c.center, 40, 10);
        const auto poses = PlazaStageLayout::computePeepPoses(PlazaTheme::shopStreet, {v}, {p}, c.size, 0, fixedNow());
        EXPECT_EQ(poses[0].pose.screenPoint, c.expected) << c.size.width() << "x" << c.size.height();
    }
}

TEST(StagePoses, CafeFiguresKeepOffTheirTable)
{
    const PlazaVisitor v = visitor(QStringLiteral("a:v"), QStringLiteral("a"), 0, 30);
    // Raw position (100, 112): 6 right of and 2 below the table.
    const AppPlacement p = placementAt(QPointF(94, 110), QPointF(100, 100), 40, 12);
    const auto cafe = PlazaStageLayout::computePeepPoses(PlazaTheme::cozyCafe, {v}, {p}, stage, 0, fixedNow());
    const QPointF feet = cafe[0].pose.screenPoint;
    // The zone is an ellipse: vertical distance counts 1.75 times, and its radius is 24 in that
    // measure. The offset (6, 2) measures hypot(6, 3.5), about 6.95, so it is stretched by about
    // 3.46 to land near (114.73, 116.91).
    EXPECT_NEAR(std::hypot(feet.x() - 94, (feet.y() - 110) * 1.75), 24, 1e-9);
    EXPECT_NEAR((feet.y() - 110) * 1.75 / (feet.x() - 94), 3.5 / 6, 1e-9); // pushed straight out
    // Other themes have no keep-out; a figure exactly on the table's spot is not pushed either.
    const auto street = PlazaStageLayout::computePeepPoses(PlazaTheme::shopStreet, {v}, {p}, stage, 0, fixedNow());
    EXPECT_EQ(street[0].pose.screenPoint, QPointF(100, 112));
    // At distance zero there is no direction to push in, and scaling by 24 / 0 would give no
    // usable point, so the figure is left where it is.
    const AppPlacement onSpot = placementAt(QPointF(100, 112), QPointF(100, 100), 40, 12);
    const auto still = PlazaStageLayout::computePeepPoses(PlazaTheme::cozyCafe, {v}, {onSpot}, stage, 0, fixedNow());
    EXPECT_EQ(still[0].pose.screenPoint, QPointF(100, 112));
    // Beyond the zone nothing changes.
    const AppPlacement far = placementAt(QPointF(70, 112), QPointF(100, 100), 40, 12);
    const auto free = PlazaStageLayout::computePeepPoses(PlazaTheme::cozyCafe, {v}, {far}, stage, 0, fixedNow());
    EXPECT_EQ(free[0].pose.screenPoint, QPointF(100, 112));
}

TEST(StagePoses, RecentEventsMakeFiguresHopAndCheer)
{
    const AppPlacement p = placementAt(QPointF(100, 80), QPointF(100, 90), 40, 12);
    struct Case
    {
        double age;
        bool cheering;
        double hop;
    };
    // The hop is a bounce whose height fades linearly to nothing at 5.5 s: at age 2 it is about
    // 0.108 * 6.5 * 0.636 = 0.45. The end is exclusive, so 5.4 still cheers and 5.5 does not. An
    // age of -3, an event stamped ahead of the clock, counts as just happened: it cheers, but with
    // a hop of zero, not the height of nearly 10 the bare formula would give.
    const Case cases[] {{2, true, std::abs(std::sin(7.8 * 2)) * 6.5 * (1 - 2 / 5.5)},
        {5.4, true, std::abs(std::sin(7.8 * 5.4)) * 6.5 * (1 - 5.4 / 5.5)}, {5.5, false, 0}, {8, false, 0},
        {-3, true, 0}};
    for (const Case& c : cases) {
        const auto poses = PlazaStageLayout::computePeepPoses(PlazaTheme::floatingIslands,
            {visitor(QStringLiteral("a:v"), QStringLiteral("a"), 0, c.age)}, {p}, QSizeF(400, 200), 0, fixedNow());
        const PeepPose& pose = poses[0].pose;
        EXPECT_EQ(pose.isCheering, c.cheering) << c.age;
        EXPECT_NEAR(pose.hopOffset, c.hop, 1e-9) << c.age;
        // The hop lifts the head and leaves the feet point alone, so whatever hangs above the head
        // follows the jump while the ground position stays steady.
        EXPECT_NEAR(pose.headTopY, pose.screenPoint.y() - 19 - c.hop, 1e-9) << c.age;
    }
}

TEST(StagePoses, FiguresBlinkForAMomentAtTheirOwnOffset)
{
    const AppPlacement p = placementAt(QPointF(100, 80), QPointF(100, 90), 40, 12);
    auto blink = [&](std::uint64_t seed, double time) {
        return PlazaStageLayout::computePeepPoses(PlazaTheme::floatingIslands,
            {visitor(QStringLiteral("a:v"), QStringLiteral("a"), seed, 30)}, {p}, QSizeF(400, 200), time, fixedNow())[0]
            .pose.blinkAmount;
    };
    // A blink comes once every 3.6 s, near the end of the period: eyes are open at 3.40, shut at
    // 3.50, shut again one period later at 7.10, and open at 3.61, just after the period starts
    // over.
    EXPECT_EQ(blink(0, 3.40), 0);
    EXPECT_EQ(blink(0, 3.50), 1);
    EXPECT_EQ(blink(0, 3.60 + 3.50), 1);
    EXPECT_EQ(blink(0, 3.61), 0);
    // Seed 1 is 0.17 s ahead.
    EXPECT_EQ(blink(1, 3.30), 1);
    EXPECT_EQ(blink(1, 3.50), 0);
}

TEST(StageBubbles, QuotaDependsOnHowManyVisitAndHowRecently)
{
    // Each visitor's id is its position in the list of ages, so "a:2" is the third age given. All
    // share one seed, which leaves age and number as the only differences.
    auto ids = [](std::initializer_list<double> ages) {
        QList<PlazaVisitor> visitors;
        int i = 0;
        for (const double age : ages)
            visitors.append(visitor(QStringLiteral("a:%1").arg(i++), QStringLiteral("a"), 1, age));
        return visitors;
    };
    auto set = [](std::initializer_list<const char*> names) {
        QSet<QString> result;
        for (const char* name : names)
            result.insert(QStringLiteral("a:") + QLatin1String(name));
        return result;
    };
    // Up to three visitors all keep their bubbles, even with events minutes old.
    const auto three = ids({100, 200, 300});
    EXPECT_EQ(PlazaStageLayout::activeBubbleIDs(three, std::nullopt, fixedNow()), set({"0", "1", "2"}));
    // From four on, age matters: the one at 20 s falls silent, though it is second in the list,
    // and the fresh ones after it still speak.
    const auto four = ids({1, 20, 2, 3});
    EXPECT_EQ(PlazaStageLayout::activeBubbleIDs(four, std::nullopt, fixedNow()), set({"0", "2", "3"}));
    EXPECT_EQ(PlazaStageLayout::activeBubbleIDs(four, QStringLiteral("a:1"), fixedNow()), set({"0", "1", "2", "3"}));
    // In a crowd whose events are all 15 s old or more nobody speaks, except a selected visitor.
    const auto sixOld = ids({15, 16, 17, 18, 19, 20});
    EXPECT_TRUE(PlazaStageLayout::activeBubbleIDs(sixOld, std::nullopt, fixedNow()).isEmpty());
    EXPECT_EQ(PlazaStageLayout::activeBubbleIDs(sixOld, QStringLiteral("a:4"), fixedNow()), set({"4"}));
    const auto sixFresh = ids({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(PlazaStageLayout::activeBubbleIDs(sixFresh, std::nullopt, fixedNow()), set({"0", "1", "2"}));
    // The selected visitor does not use up the quota, and is talked for even when gone.
    EXPECT_EQ(
        PlazaStageLayout::activeBubbleIDs(sixFresh, QStringLiteral("a:0"), fixedNow()), set({"0", "1", "2", "3"}));
    // The selected id is added without looking it up among the visitors, so a caller must be ready
    // for an id in the set that has no visitor.
    EXPECT_EQ(PlazaStageLayout::activeBubbleIDs({}, QStringLiteral("gone"), fixedNow()),
        QSet<QString> {QStringLiteral("gone")});
}

TEST(StageTap, SelectsTheNearestFigureWithinReachAndTogglesIt)
{
    const AppPlacement p = placementAt(QPointF(100, 80), QPointF(100, 90), 40, 12);
    QList<PosedVisitor> poses;
    // The deduced pairs decay the two literals to const char*, so both entries have one type
    // despite their different lengths, as the braced list needs.
    for (const auto& [id, x] : {std::pair {"a:left", 100.0}, std::pair {"a:right", 160.0}}) {
        PosedVisitor posed {visitor(QString::fromLatin1(id), QStringLiteral("a"), 1), PeepPose {}};
        posed.pose.screenPoint = QPointF(x, 110); // its middle is at (x, 100)
        poses.append(posed);
    }
    const std::optional<QString> none;
    // Reach is measured from the figure's middle, 10 above its feet: 21 away still hits, both
    // sideways and upwards, and 22 misses.
    EXPECT_EQ(PlazaStageLayout::selectionAfterTap(QPointF(121, 100), poses, none), QStringLiteral("a:left"));
    EXPECT_EQ(PlazaStageLayout::selectionAfterTap(QPointF(100, 79), poses, none), QStringLiteral("a:left"));
    // A tap that hits nobody clears the selection, as does a tap on the figure already selected; a
    // tap on another figure moves the selection straight to it.
    EXPECT_EQ(PlazaStageLayout::selectionAfterTap(QPointF(100, 78), poses, QStringLiteral("a:left")), none);
    EXPECT_EQ(PlazaStageLayout::selectionAfterTap(QPointF(100, 100), poses, QStringLiteral("a:left")), none);
    EXPECT_EQ(PlazaStageLayout::selectionAfterTap(QPointF(100, 100), poses, QStringLiteral("a:right")),
        QStringLiteral("a:left"));
    EXPECT_EQ(PlazaStageLayout::selectionAfterTap(QPointF(139, 100), poses, none), QStringLiteral("a:right"));
    // The point is 30 from both figures, so this is a miss although it lies between them.
    EXPECT_EQ(PlazaStageLayout::selectionAfterTap(QPointF(130, 100), poses, QStringLiteral("a:right")), none);
    // Equally near both: the earlier pose wins.
    poses[1].pose.screenPoint = QPointF(120, 110);
    EXPECT_EQ(PlazaStageLayout::selectionAfterTap(QPointF(110, 100), poses, none), QStringLiteral("a:left"));
}

TEST(StageOverlays, TagsAndBubblesStayOnTheStage)
{
    // A tag's centre is held between 48 and 396 - 48 = 348 across, and between 13 and 176 - 11 =
    // 165 down, which leaves room for the tag around it. A point within these bounds is returned
    // unchanged.
    EXPECT_EQ(PlazaStageLayout::tagCenter(QPointF(10, 2), stage), QPointF(48, 13));
    EXPECT_EQ(PlazaStageLayout::tagCenter(QPointF(390, 200), stage), QPointF(348, 165));
    EXPECT_EQ(PlazaStageLayout::tagCenter(QPointF(100, 50), stage), QPointF(100, 50));
    PeepPose pose;
    pose.screenPoint = QPointF(20, 40);
    pose.headTopY = 21;
    // The bubble's centre is 12 above the head, but never higher than 14: a head top of 21 would
    // give 9 and is held at 14, while 71 gives 59. Across, it stays 42 from either side, so near
    // an edge it is no longer centred over its figure.
    EXPECT_EQ(PlazaStageLayout::bubbleCenter(pose, stage), QPointF(42, 14));
    pose.screenPoint = QPointF(390, 90);
    pose.headTopY = 71;
    EXPECT_EQ(PlazaStageLayout::bubbleCenter(pose, stage), QPointF(354, 59));
}

TEST(StageOverlays, OldBubblesFadeToAFloorUnlessSelected)
{
    // Full strength lasts up to and including 10 s, then a tenth is lost per second: 13 s gives 1
    // - 0.3 = 0.7. The floor of 0.45 is reached at 15.5 s and holds from there on.
    const std::pair<double, double> cases[] {{0, 1}, {9.9, 1}, {10, 1}, {13, 0.7}, {15, 0.5}, {15.5, 0.45}, {60, 0.45}};
    for (const auto& [age, opacity] : cases)
        EXPECT_NEAR(PlazaStageLayout::bubbleOpacity(age, false), opacity, 1e-12) << age;
    EXPECT_EQ(PlazaStageLayout::bubbleOpacity(60, true), 1);
}

TEST(StageOverlays, TagsCarryTheLandmarkEmojiAndTheIslandsLook)
{
    QList<MonitoredApp> apps {app(QStringLiteral("a"), AppAccentColor::mint, AppLandmarkStyle::arcade),
        app(QStringLiteral("b"), AppAccentColor::rose, AppLandmarkStyle::rocket)};
    const PlazaFrame frame = PlazaStageLayout::frame(PlazaTheme::shopStreet, apps,
        {visitor(QStringLiteral("b:v"), QStringLiteral("b"), 1, 3)}, std::nullopt, stage, fixedNow(), testMetrics());
    ASSERT_EQ(frame.tags.size(), 2);
    // Written as escapes because the second character, U+FE0F, is invisible; it asks for the
    // colour emoji form of the joystick, and a comparison without it would fail.
    EXPECT_EQ(frame.tags[0].emoji, QStringLiteral("\U0001F579\uFE0F"));
    EXPECT_EQ(frame.tags[0].name, QStringLiteral("Island a"));
    EXPECT_EQ(frame.tags[0].count, 0);
    EXPECT_EQ(frame.tags[1].emoji, QStringLiteral("🚀"));
    EXPECT_EQ(frame.tags[1].accent, color(AppAccentColor::rose));
    EXPECT_EQ(frame.tags[1].count, 1);
    // Island a has no visitors but still gets its tag, with a count of zero, whereas a bubble
    // needs a visitor, so there is just one.
    ASSERT_EQ(frame.bubbles.size(), 1);
    EXPECT_EQ(frame.bubbles[0].text, QStringLiteral("👋 Hi!"));
    EXPECT_EQ(landmarkEmoji(AppLandmarkStyle::bookshop), QStringLiteral("📖"));
    EXPECT_EQ(landmarkEmoji(AppLandmarkStyle::observatory), QStringLiteral("🔭"));
    EXPECT_EQ(landmarkEmoji(AppLandmarkStyle::studio), QStringLiteral("🎨"));
}

TEST(StageClock, CountsSecondsSinceTheStartOf2001)
{
    // Both dates are built in UTC; in local time the expected values would depend on the zone of
    // the machine running the test.
    EXPECT_DOUBLE_EQ(
        PlazaStageLayout::animationTime(fromDateTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC))), 0);
    // One day is 86400 s, plus 1.5 s: the milliseconds must survive, since whole seconds would
    // make the motion jump.
    EXPECT_DOUBLE_EQ(
        PlazaStageLayout::animationTime(fromDateTime(QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1, 500), Qt::UTC))),
        86401.5);
}

} // namespace
} // namespace tidewick::test
