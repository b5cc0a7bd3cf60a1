// The painters at fixed times, probed where pixels carry meaning: lit and dark windows, glows, smoke
// and fireflies only with visitors, the lower stars only below the street's limit, figures behind or in
// front of a café table by height, the figure's sparkles, eyes and blinks, tags and bubbles.

#include "DioramaFixture.h"

#include "core/AppAccentColor.h"
#include "diorama/AppLandmarkTag.h"
#include "diorama/CozyCafeScene.h"
#include "paint/DrawingSurface.h"
#include "diorama/FloatingIslandsScene.h"
#include "diorama/HoodiePalette.h"
#include "diorama/PeepPainter.h"
#include "diorama/PlazaScene.h"
#include "diorama/PlazaStageLayout.h"
#include "diorama/ShopStreetScene.h"
#include "diorama/SpeechBubbleView.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tidewick::test {
namespace {

// Pixels per point. Probes are given in points, so pixelAt must get the same scale the picture was
// painted with, or it reads a different place.
constexpr double scale = 2;
// Stage size in points; at the scale above a picture measures 800 by 400 pixels.
constexpr QSizeF canvas {400, 200};

// Builds a placement by hand, without the layout, so that probes can be written as fixed offsets
// from the anchor. The visitor count is set directly and needs no visitors behind it; the painters
// under test take it as the sign that a place is lit.
AppPlacement slotAt(QPointF anchor, int visitors, AppLandmarkStyle landmark = AppLandmarkStyle::bookshop)
{
    AppPlacement p;
    p.id = QStringLiteral("a");
    p.app = app(QStringLiteral("a"), AppAccentColor::coral, landmark);
    p.anchor = anchor;
    p.strollCenter = anchor;
    p.strollRadiusX = 20;
    p.strollRadiusY = 8;
    p.visitorCount = visitors;
    return p;
}

TEST(ShopPicture, ALitShopGlowsSmokesAndLightsItsWindow)
{
    // Puffs run at 0.45 cycles per second, so 10/9 seconds gives 0.45 * 10/9 = 0.5 of a cycle.
    const double t = 10.0 / 9.0; // the first puff half way up, clear of the chimney
    for (const int visitors : {0, 1}) {
        const AppPlacement slot = slotAt(QPointF(100, 60), visitors);
        const QImage image
            = paintPicture(canvas, scale, [&](DrawingSurface& s) { ShopStreetScene::drawMiniShop(s, slot, t); });
        const QColor window = pixelAt(image, QPointF(100.5, 69), scale);
        const QColor glow = pixelAt(image, QPointF(100, 92), scale);
        // The position comes from the scene's own formula, so the probe follows the puff if its
        // path changes. It is computed for the empty shop too, where that same spot has to stay
        // fully transparent.
        const ShopStreetScene::Puff puff = ShopStreetScene::puff(slot.anchor, 0, t);
        const QColor smoke = pixelAt(image, puff.center, scale);
        if (visitors) {
            EXPECT_TRUE(near(window, QColor::fromRgbF(1.0f, 0.86f, 0.44f), 8));
            EXPECT_GT(glow.alpha(), 30);
            EXPECT_GT(smoke.alpha(), 20);
        } else {
            EXPECT_TRUE(near(window, QColor::fromRgbF(0.25f, 0.30f, 0.42f), 8));
            EXPECT_EQ(glow.alpha(), 0);
            EXPECT_EQ(smoke.alpha(), 0);
        }
    }
}

// A puff's progress is the fraction of its cycle, so after 0, 1 or 7 whole cycles it is back at
// its start: 16 right of the anchor and 22 above it. Times are cycles divided by the rate, for
// example 1 / 0.45 = 2.22 seconds.
TEST(ShopPicture, TheFirstPuffStartsLowSmallAndStrongOnEveryWholeCycle)
{
    for (const double cycles : {0.0, 1.0, 7.0}) {
        const auto puff = ShopStreetScene::puff(QPointF(100, 60), 0, cycles / 0.45);
        EXPECT_NEAR(puff.radius, 2.2, 1e-9);
        EXPECT_NEAR(puff.opacity, 0.28, 1e-9);
        EXPECT_NEAR(puff.center.x(), 116, 1e-9);
        EXPECT_NEAR(puff.center.y(), 38, 1e-9);
    }
}

TEST(StarsPicture, TheStreetShowsOnlyTheUpperStars)
{
    // Paints the stars alone at time 0 with the given limit and reads the centre of one star. The
    // place is worked out from the index, so a star left out by the limit can still be probed and
    // shows up as alpha 0.
    auto starPixel = [](double maxY, int index) {
        const QImage image = paintPicture(
            canvas, scale, [&](DrawingSurface& s) { FloatingIslandsScene::drawNightStars(s, canvas, 0, maxY); });
        return pixelAt(image, FloatingIslandsScene::starRect(canvas, index).center(), scale);
    };
    EXPECT_GT(starPixel(0.36, 0).alpha(), 20);
    EXPECT_GT(starPixel(0.36, 7).alpha(), 20);
    EXPECT_EQ(starPixel(0.36, 8).alpha(), 0);
    EXPECT_EQ(starPixel(0.36, 9).alpha(), 0);
    // The counter-check: star 9 does appear under the islands' limit, so its absence above is due
    // to the limit and not to a probe that misses it.
    EXPECT_GT(starPixel(0.95, 9).alpha(), 20);
    const PlazaFrame street = PlazaStageLayout::frame(
        PlazaTheme::shopStreet, {app(QStringLiteral("a"))}, {}, std::nullopt, canvas, fixedNow(), testMetrics());
    // Ties the 0.36 probed above to what the street really asks for. Being the first item, the
    // stars are painted before everything else and lie behind it.
    EXPECT_EQ(PlazaScene::items(street).front(), (SceneItem {SceneItem::Kind::nightStars, 0, 0.36}));
}

// Samples the opacity over nearly five seconds. The range 0.16 to 0.46 is a middle of 0.31 with a
// swing of 0.15 either way; the small tolerance only absorbs rounding.
TEST(StarsPicture, StarsTwinkleBetweenTheirLimits)
{
    for (double t = 0; t < 5; t += 0.37) {
        const double o = FloatingIslandsScene::starOpacity(3, t);
        EXPECT_GE(o, 0.16 - 1e-12);
        EXPECT_LE(o, 0.46 + 1e-12);
    }
    // Star 0 has the phase 1.5 * t + 0.2, so this time, about 0.91 seconds, puts the sine at its
    // peak. It shows that the upper limit is actually reached.
    EXPECT_NEAR(FloatingIslandsScene::starOpacity(0, (std::numbers::pi / 2 - 0.2) / 1.5), 0.46, 1e-12);
}

TEST(IslandPicture, AVisitedIslandGlowsAndLightsItsWindow)
{
    for (const int visitors : {0, 1}) {
        const AppPlacement slot = slotAt(QPointF(200, 100), visitors);
        const QImage image = paintPicture(
            canvas, scale, [&](DrawingSurface& s) { FloatingIslandsScene::drawSingleFloatingIsland(s, slot, 0); });
        const double R = FloatingIslandsScene::halfWidth(slot);
        // The landmark's place depends on the island's half width, so that is asked for first and
        // the window probe is taken relative to the result.
        const QPointF landmark = FloatingIslandsScene::landmarkPoint(slot.anchor, R);
        const QColor window = pixelAt(image, landmark + QPointF(0, -2), scale);
        // This point has to lie clear of the island's own ground: for the empty island it must be
        // fully transparent, so whatever is seen there for a visited one comes from the glow.
        const QColor glow = pixelAt(image, slot.anchor + QPointF(-40, 20), scale);
        if (visitors) {
            EXPECT_TRUE(near(window, QColor::fromRgbF(1.0f, 0.88f, 0.46f), 8));
            EXPECT_GT(glow.alpha(), 5);
        } else {
            EXPECT_TRUE(near(window, QColor::fromRgbF(0.30f, 0.35f, 0.48f), 8));
            EXPECT_EQ(glow.alpha(), 0);
        }
    }
}

// A stroll radius of 3 ends at the lower bound of 52, while 40 is wide enough to decide the size
// itself and gives 59.2. The bound is compared exactly because it is a constant, not a computed
// value.
TEST(IslandPicture, IslandsNeverShrinkBelowTheirSmallestSize)
{
    AppPlacement narrow = slotAt(QPointF(200, 100), 0);
    narrow.strollRadiusX = 3;
    EXPECT_EQ(FloatingIslandsScene::halfWidth(narrow), 52);
    narrow.strollRadiusX = 40;
    EXPECT_DOUBLE_EQ(FloatingIslandsScene::halfWidth(narrow), 59.2);
}

// Only app b has a visitor. The item's index 1 is its position among the placements, and being
// last means the fireflies are painted over everything else.
TEST(IslandPicture, FirefliesCircleOnlyIslandsWithVisitors)
{
    const QList<MonitoredApp> apps {app(QStringLiteral("a")), app(QStringLiteral("b"))};
    const QList<PlazaVisitor> visitors {visitor(QStringLiteral("b:v"), QStringLiteral("b"), 5, 30)};
    const PlazaFrame frame = PlazaStageLayout::frame(
        PlazaTheme::floatingIslands, apps, visitors, std::nullopt, canvas, fixedNow(), testMetrics());
    const QList<SceneItem> items = PlazaScene::items(frame);
    ASSERT_EQ(items.back(), (SceneItem {SceneItem::Kind::islandFireflies, 1, 0}));
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                  [](const SceneItem& item) { return item.kind == SceneItem::Kind::islandFireflies; }),
        1);

    // Replays the frame's own items one by one, with or without the fireflies. Both pictures share
    // frame, time and order, so a difference between them can come from the fireflies alone.
    auto paintSteps = [&](bool withFireflies) {
        return paintPicture(canvas, scale, [&](DrawingSurface& s) {
            for (const SceneItem& item : items) {
                // The figures stay out of the picture: one may stroll right under a firefly.
                if (item.kind == SceneItem::Kind::figure)
                    continue;
                if (withFireflies || item.kind != SceneItem::Kind::islandFireflies)
                    PlazaScene::paintItem(s, frame, item);
            }
        });
    };
    const QImage with = paintSteps(true);
    const QImage without = paintSteps(false);
    for (int k = 0; k < 4; ++k) {
        // Placement 1 matches the index in the firefly item, and frame.time is the time the
        // painting used. With another of either, the probes would land beside the lights.
        const auto fly = FloatingIslandsScene::firefly(frame.placements[1], k, frame.time);
        const QColor lit = pixelAt(with, fly.center, scale);
        const QColor plain = pixelAt(without, fly.center, scale);
        // Alpha is part of the sum because a firefly may hang over unpainted background, where it
        // adds coverage as well as colour. The margin of 40 keeps faint blending differences from
        // passing as a light.
        EXPECT_GT(lit.alpha() + lit.red() + lit.green(), plain.alpha() + plain.red() + plain.green() + 40) << k;
    }
}

// With no apps there are no placements, and the item lists shrink to the backdrop: stars and
// clouds for the islands, two items for the street, the floor alone for the café.
TEST(IslandPicture, WithoutIslandsOnlyTheSkyIsPainted)
{
    const PlazaFrame islands
        = PlazaStageLayout::frame(PlazaTheme::floatingIslands, {}, {}, std::nullopt, canvas, fixedNow(), testMetrics());
    EXPECT_EQ(PlazaScene::items(islands),
        (QList<SceneItem> {
            SceneItem {SceneItem::Kind::nightStars, 0, 0.95}, SceneItem {SceneItem::Kind::driftingClouds, 0, 0}}));
    const PlazaFrame street
        = PlazaStageLayout::frame(PlazaTheme::shopStreet, {}, {}, std::nullopt, canvas, fixedNow(), testMetrics());
    EXPECT_EQ(PlazaScene::items(street).size(), 2);
    const PlazaFrame cafe
        = PlazaStageLayout::frame(PlazaTheme::cozyCafe, {}, {}, std::nullopt, canvas, fixedNow(), testMetrics());
    EXPECT_EQ(PlazaScene::items(cafe), (QList<SceneItem> {SceneItem {SceneItem::Kind::cafeFloor, 0, 0}}));
}

TEST(CloudPicture, ACloudAtZeroIsHiddenLeftOfTheStage)
{
    // Cloud 0 starts at a tenth of its span: at the time it has drifted to fmod 0 it is 45 left of the edge.
    const double span = canvas.width() + 90;
    // With a span of 490 the cloud starts 49 along and has 441 left to go at 4.5 points per
    // second, which takes 98 seconds. The extra 1e-7 lands just past the wrap; a hair before it,
    // the cloud would still be at the far right, near 445.
    const double t = (span - span * 0.1) / 4.5 + 1e-7;
    EXPECT_NEAR(FloatingIslandsScene::cloudCenter(canvas, 0, t).x(), -45, 1e-3);
    // The cloud is drawn directly at its starting point. No pixel of the leftmost column may be
    // touched, or clouds would pop into view at the edge each time they wrap round.
    const QImage image = paintPicture(
        canvas, scale, [&](DrawingSurface& s) { FloatingIslandsScene::drawCloud(s, 0, QPointF(-45, 40)); });
    for (int y = 0; y < image.height(); ++y)
        EXPECT_EQ(qAlpha(image.pixel(0, y)), 0) << y;
}

// Assembles a café frame by hand, bypassing the layout, so the figure's feet can be put at an
// exact height against a table fixed at y = 90. The head top is kept 19 above the feet, as in
// standing(). The 1 given to visitor() is what the test's HoodiePalette::colorFor(1) has to match.
PlazaFrame cafeFrame(double figureY)
{
    PlazaFrame frame;
    frame.theme = PlazaTheme::cozyCafe;
    frame.size = QSizeF(200, 150);
    AppPlacement table = slotAt(QPointF(100, 90), 1);
    frame.placements = {table};
    PosedVisitor posed {visitor(QStringLiteral("a:v"), QStringLiteral("a"), 1, 30), PeepPose {}};
    posed.pose.screenPoint = QPointF(100, figureY);
    posed.pose.hatStyle = 3;
    posed.pose.headTopY = figureY - 19;
    frame.poses = {posed};
    return frame;
}

// Tables and figures are painted in order of their y, so the one further down the stage covers the
// other. Feet at 84 are behind the table at 90 and feet at 96 are in front. At exactly 90 the
// table goes first, so a tie puts the figure in front.
TEST(CafePicture, FiguresWalkBehindOrInFrontOfATableByHeight)
{
    const QColor hoodie = HoodiePalette::colorFor(1);
    const QColor tableTop = Shading::rgb(0.64, 0.44, 0.30);
    struct Case
    {
        double figureY;
        QPointF probe;
        bool figureInFront;
    };
    // The probes differ because the visible parts move with the figure: each one is a spot where
    // the piece expected in front shows its plain hoodie or table colour.
    const Case cases[] {{84, QPointF(102, 80), false}, {96, QPointF(102, 86), true}, {90, QPointF(103.5, 84), true}};
    for (const Case& c : cases) {
        const PlazaFrame frame = cafeFrame(c.figureY);
        const QList<SceneItem> items = PlazaScene::items(frame);
        // The three items are the floor, the table and the figure. Since the floor comes first,
        // items[1] is whichever of the other two is painted earlier, that is, the one behind.
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[1].kind, c.figureInFront ? SceneItem::Kind::cafeTable : SceneItem::Kind::figure) << c.figureY;
        const QImage image = paintPicture(frame.size, scale, [&](DrawingSurface& s) { PlazaScene::paint(s, frame); });
        const QColor seen = pixelAt(image, c.probe, scale);
        const QColor expected = c.figureInFront ? hoodie : tableTop;
        EXPECT_TRUE(near(seen, expected, 8)) << c.figureY;
    }
}

TEST(CafePicture, AnEmptyTableKeepsItsRugButHasNoGlowSteamOrFlame)
{
    for (const int visitors : {0, 1}) {
        const AppPlacement slot = slotAt(QPointF(100, 90), visitors);
        // Steam runs at 0.7 cycles per second, so this time gives exactly half a cycle.
        const double t = 0.5 / 0.7; // the first cup's steam half way up
        const QImage image
            = paintPicture(canvas, scale, [&](DrawingSurface& s) { CozyCafeScene::drawCafeTable(s, slot, t); });
        const QColor candle = pixelAt(image, QPointF(100, 87.7 - 10), scale);
        const QColor glow = pixelAt(image, QPointF(100, 90 - 20), scale);
        // The first cup stands 8 left of the anchor and 13 above it. Its steam is located with the
        // scene's own formula at the painted time, so the probe stays on the moving wisp.
        const QColor steam = pixelAt(image, CozyCafeScene::steamRect(QPointF(92, 77), 0, t).center(), scale);
        const QColor rug = pixelAt(image, QPointF(100 - 25, 90), scale);
        // Checked for both counts. For the empty table it also proves that something was painted,
        // so the zero alphas below cannot come from a blank picture.
        EXPECT_GT(rug.alpha(), 30);
        if (visitors) {
            EXPECT_TRUE(near(candle, QColor::fromRgbF(1.0f, 0.90f, 0.52f), 8));
            EXPECT_GT(glow.alpha(), 20);
            EXPECT_GT(steam.alpha(), 40);
        } else {
            // Only brightness is limited here, not alpha: other parts of the table may show where
            // the flame would be, as long as nothing there shines like one.
            EXPECT_LT(candle.lightnessF(), 0.8);
            EXPECT_EQ(glow.alpha(), 0);
            EXPECT_EQ(steam.alpha(), 0);
        }
    }
}

// The half width is 0.46 of the stage width up to 174. A width of 300 gives 138, and 378 gives
// 173.88, just under the limit; 500 would give 230 and is held at 174.
TEST(CafePicture, TheFloorStopsGrowingOnWideStages)
{
    EXPECT_DOUBLE_EQ(CozyCafeScene::floorHalfWidth(QSizeF(300, 176)), 138);
    EXPECT_DOUBLE_EQ(CozyCafeScene::floorHalfWidth(QSizeF(378, 176)), 0.46 * 378);
    EXPECT_DOUBLE_EQ(CozyCafeScene::floorHalfWidth(QSizeF(500, 176)), 174);
}

// A resting pose with the feet at the given point and the other fields at their defaults. Tests
// change only the field they are about, so a changed pixel can be traced to it.
PeepPose standing(QPointF feet)
{
    PeepPose pose;
    pose.screenPoint = feet;
    pose.headTopY = feet.y() - 19;
    pose.hatStyle = 3;
    return pose;
}

// Sparkles need both conditions. The first check has both set, and the two that follow each switch
// off one of them, leaving the same spot transparent.
TEST(PeepPicture, SparklesCircleOnlyACheeringCelebrant)
{
    PeepPose pose = standing(QPointF(50, 60));
    pose.isCheering = true;
    const QPointF sparkle(50 + 9.5, 60 - 14.8 - 3); // the first sparkle at time 0
    auto paint = [&](const PeepPose& p, bool celebratory) {
        return paintPicture(canvas, scale, [&](DrawingSurface& s) {
            PeepPainter::drawCutePeep(s, p, HoodiePalette::colorFor(0), false, celebratory, 0);
        });
    };
    EXPECT_TRUE(near(pixelAt(paint(pose, true), sparkle, scale), QColor::fromRgbF(1.0f, 0.48f, 0.66f), 8));
    EXPECT_EQ(pixelAt(paint(pose, false), sparkle, scale).alpha(), 0);
    pose.isCheering = false;
    EXPECT_EQ(pixelAt(paint(pose, true), sparkle, scale).alpha(), 0);
}

TEST(PeepPicture, EyesLookWhereTheFigureWalksAndCloseToBlink)
{
    // Eyes are 1.8 points tall and the closed lids a line 1 point thick through their middle: a finer
    // grid shows the difference on whole pixels.
    constexpr double fine = 4;
    const QPointF feet(50, 60);
    // The middle of the eyes, here 60 - 14.8 - 0.2 = 45.
    const double ey = 60 - 14.8 - 0.2;
    auto eyePixel = [&](bool facingRight, double blink, QPointF probe) {
        PeepPose pose = standing(feet);
        pose.facingRight = facingRight;
        pose.blinkAmount = blink;
        const QImage image = paintPicture(canvas, fine, [&](DrawingSurface& s) {
            PeepPainter::drawCutePeep(s, pose, HoodiePalette::colorFor(0), false, false, 0);
        });
        return pixelAt(image, probe, fine);
    };
    // Where this eye sits when the figure faces right. The probe is 0.6 above the middle: inside
    // the open eye, which reaches 0.9 up, but above the closed lid, which reaches only 0.5. One
    // point can thus tell open from shut.
    const QPointF rightEye(50 - 0.9, ey - 0.6);
    EXPECT_TRUE(near(eyePixel(true, 0, rightEye), QColor::fromRgbF(0.14f, 0.12f, 0.16f), 20));
    // Facing left, the eyes shift by 1.6, so the same spot shows skin; the next check finds the
    // eye at its new place.
    EXPECT_TRUE(near(eyePixel(false, 0, rightEye), QColor::fromRgbF(1.0f, 0.92f, 0.85f), 20));
    EXPECT_TRUE(near(
        eyePixel(false, 0, rightEye - QPointF(1.6, 0)), QColor::fromRgbF(0.14f, 0.12f, 0.16f), 20)); // 1.6 further left
    EXPECT_TRUE(
        near(eyePixel(true, 1, rightEye), QColor::fromRgbF(1.0f, 0.92f, 0.85f), 20)); // the lids are a thin line at ey
}

TEST(PeepPicture, SlowFiguresStandStillAndHopsShrinkTheShadow)
{
    PeepPose pose = standing(QPointF(50, 60));
    // The highest speed tried that still counts as standing, with 2.3 below as the first that
    // walks. The phases 1.0 and 2.5 matter most, because a walking figure has a non-zero swing
    // there.
    pose.speed = 2.2;
    for (double phase : {0.0, 1.0, 2.5}) {
        pose.walkPhase = phase;
        EXPECT_EQ(PeepPainter::step(pose).swing, 0) << phase;
        EXPECT_EQ(PeepPainter::step(pose).bob, 0) << phase;
    }

    // Just faster, the feet swing one way and then the other, and the body rides highest where they
    // pass each other, lowest at full stride, and never below its rest.
    pose.speed = 2.3;
    auto stepAt = [&pose](double phase) {
        pose.walkPhase = phase;
        return PeepPainter::step(pose);
    };
    // A quarter of the walk cycle, which is 2 pi long. Half a cycle on, the swing changes sign
    // while the bob repeats, so the body rises twice per cycle, once for each foot.
    const double quarter = std::numbers::pi / 2;
    EXPECT_GT(stepAt(1.0).swing, 0);
    EXPECT_NEAR(stepAt(1.0 + 2 * quarter).swing, -stepAt(1.0).swing, 1e-12);
    EXPECT_NEAR(stepAt(1.0 + 2 * quarter).bob, stepAt(1.0).bob, 1e-12);
    EXPECT_GT(stepAt(0).bob, stepAt(1.0).bob);
    EXPECT_GT(stepAt(1.0).bob, stepAt(quarter).bob);
    EXPECT_GT(std::abs(stepAt(quarter).swing), std::abs(stepAt(1.0).swing));
    // Covers one whole cycle, so a bob that dips below the resting height at some phase is caught.
    for (double phase = 0; phase < 4 * quarter; phase += 0.25)
        EXPECT_GE(stepAt(phase).bob, 0) << phase;

    // On the ground the shadow is whole; it shrinks as the hop rises, down to a size it keeps however
    // high the figure goes, so it never vanishes.
    double previous = PeepPainter::shadowScale(0);
    EXPECT_DOUBLE_EQ(previous, 1);
    for (double hop = 0.5; hop <= 5.5; hop += 0.5) {
        // This local is the shadow's scale and hides the picture scale of the same name inside the
        // loop.
        const double scale = PeepPainter::shadowScale(hop);
        EXPECT_LT(scale, previous) << hop;
        previous = scale;
    }
    // The shadow is still shrinking at a hop of 5.5 and has stopped by 8, since 30 gives exactly
    // the same value. The lower bound is therefore reached somewhere between 5.5 and 8.
    const double smallest = PeepPainter::shadowScale(8);
    EXPECT_LT(smallest, previous);
    EXPECT_GT(smallest, 0);
    EXPECT_EQ(PeepPainter::shadowScale(30), smallest);
}

// Paints a tag on a transparent image with a border of one pixel all round. The size is rounded up
// first, so a fractional last pixel is not cut off.
QImage tagImage(const AppLandmarkTag& tag)
{
    QImage image(static_cast<int>(std::ceil(tag.size().width() * scale)) + 2,
        static_cast<int>(std::ceil(tag.size().height() * scale)) + 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Moving before scaling makes this one device pixel rather than one point. The tag's top edge
    // therefore falls on pixel row 1, the row the border probe reads.
    painter.translate(1, 1);
    painter.scale(scale, scale);
    tag.paint(painter, QPointF(0, 0));
    return image;
}

// Counts pixels within 5 of the accent colour. Solid accent areas such as a badge count, while a
// border that only blends in a share of the accent does not.
int accentPixels(const QImage& image, const QColor& accent)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (within(image.pixelColor(x, y), accent, 5))
                ++count;
        }
    }
    return count;
}

TEST(TagPicture, AVisitedIslandsTagHasABadgeAndAStrongBorder)
{
    const QColor accent = color(AppAccentColor::mint);
    const AppLandmarkTag quiet(QStringLiteral("📖"), QStringLiteral("Docs"), 0, accent, testTypeface());
    const AppLandmarkTag busy(QStringLiteral("📖"), QStringLiteral("Docs"), 3, accent, testTypeface());
    EXPECT_FALSE(quiet.hasBadge());
    EXPECT_TRUE(busy.hasBadge());
    EXPECT_GT(busy.size().width(), quiet.size().width());
    const QImage quietImage = tagImage(quiet);
    const QImage busyImage = tagImage(busy);
    EXPECT_EQ(accentPixels(quietImage, accent), 0);
    EXPECT_GT(accentPixels(busyImage, accent), 40);
    // The top edge, half way along: the border's share of the accent.
    const QColor quietEdge = QColor::fromRgba(qUnpremultiply(quietImage.pixel(quietImage.width() / 2, 1)));
    const QColor busyEdge = QColor::fromRgba(qUnpremultiply(busyImage.pixel(busyImage.width() / 2, 1)));
    // Green minus blue measures how much of the mint accent is mixed in, as neutral colours have
    // both nearly equal. The margin asks for a clear difference, not merely a rounding one.
    EXPECT_GT(busyEdge.greenF() - busyEdge.blueF(), quietEdge.greenF() - quietEdge.blueF() + 0.05);
}

// Equal heights show that the long name did not wrap onto a second line. It is cut with an
// ellipsis to stay within the natural maximum width, while the short name is left alone.
TEST(TagPicture, ALongNameStaysOnOneLineCutShort)
{
    const AppLandmarkTag shortTag(QStringLiteral("🚀"), QStringLiteral("Go"), 2, Qt::white, testTypeface());
    const AppLandmarkTag longTag(QStringLiteral("🚀"),
        QStringLiteral("The quite extraordinarily long name of an island"), 2, Qt::white, testTypeface());
    EXPECT_DOUBLE_EQ(longTag.size().height(), shortTag.size().height());
    EXPECT_LE(longTag.size().width(), AppLandmarkTag::naturalMaxWidth + 1e-9);
    EXPECT_TRUE(longTag.shownName().endsWith(QChar(0x2026)));
    EXPECT_EQ(shortTag.shownName(), QStringLiteral("Go"));

    // Visitors without a figure are counted beside the badge while there is room; a name that would be
    // cut for them keeps the room instead.
    const AppLandmarkTag shortWithMore(
        QStringLiteral("🚀"), QStringLiteral("Go"), 20, Qt::white, testTypeface(), AppLandmarkTag::naturalMaxWidth, 15);
    EXPECT_TRUE(shortWithMore.showsHiddenCount());
    EXPECT_EQ(shortWithMore.shownName(), QStringLiteral("Go"));
    const QString harbor = QStringLiteral("Harbor Shop");
    const AppLandmarkTag fits(QStringLiteral("📖"), harbor, 18, Qt::white, testTypeface());
    ASSERT_EQ(fits.shownName(), harbor);
    // The limit is one point more than the tag needs without a hidden count. The name fits whole,
    // but the extra count of 13 would push it over, so the count is what gives way. The assertion
    // above secures the premise that the name is uncut at its natural width.
    const AppLandmarkTag tight(QStringLiteral("📖"), harbor, 18, Qt::white, testTypeface(), fits.size().width() + 1, 13);
    EXPECT_FALSE(tight.showsHiddenCount());
    EXPECT_EQ(tight.shownName(), harbor);
}

TEST(BubblePicture, ASelectedBubbleHasTheStrongerBorder)
{
    const QColor accent = HoodiePalette::colors()[3];
    auto edge = [&](bool selected) {
        const SpeechBubbleView bubble(QStringLiteral("👋 Hi!"), accent, selected, testTypeface());
        const QImage image = bubble.render(scale);
        // render() leaves a margin around the bubble, so row number margin, half way across, is
        // the bubble's top edge.
        const int margin = SpeechBubbleView::marginPixels(scale);
        return QColor::fromRgba(qUnpremultiply(image.pixel(image.width() / 2, margin)));
    };
    const QColor strong = edge(true);
    const QColor faint = edge(false);
    // Red minus green stands for the share of this accent in the border, in the same way as green
    // minus blue does for the mint tag.
    EXPECT_GT(strong.redF() - strong.greenF(), faint.redF() - faint.greenF() + 0.1);
}

TEST(BubblePicture, TheShadowFallsBelowTheBubble)
{
    const SpeechBubbleView bubble(QStringLiteral("✨ Feature Used"), Qt::white, false, testTypeface());
    const QImage image = bubble.render(scale);
    const int margin = SpeechBubbleView::marginPixels(scale);
    const int middle = image.width() / 2;
    // Both probes lie 4 pixels, or 2 points, outside the bubble in the same column: one above its
    // top edge, one below its bottom edge. Only their distance is equal, so a difference in alpha
    // shows that the shadow is shifted downwards.
    const int above = qAlpha(image.pixel(middle, margin - 4));
    const int below = qAlpha(image.pixel(middle, image.height() - margin + 4));
    EXPECT_GT(below, above);
    EXPECT_GT(below, 5);
    // The shadow has to fade out before the image's corner; if the margin were too small for it,
    // its edge would show as a hard cut.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

} // namespace
} // namespace tidewick::test
