/*
 * Gives the painting order of the island stage and draws each layer from placement, stage size and
 * time, with no state kept between frames. An island's shape follows from its anchor and R: the
 * grass is a diamond reaching R to each side and D = 0.44 * R up and down. pebbleRect() and
 * landmarkPoint() repeat that 0.44, so the factor has to change everywhere at once. Positions and
 * opacities of moving parts have functions of their own, which lets a caller paint the still
 * island once and add pebbles, pennant and glow over it.
 */
#include "diorama/FloatingIslandsScene.h"

#include "core/AppAccentColor.h"
#include "diorama/PlazaScene.h"

#include <QPainterPath>

#include <cmath>

namespace tidewick {

QList<SceneItem> FloatingIslandsScene::items(const PlazaFrame& frame)
{
    QList<SceneItem> items;
    items.append(SceneItem {SceneItem::Kind::nightStars, 0, 0.95});
    items.append(SceneItem {SceneItem::Kind::driftingClouds, 0, 0});
    for (int i = 0; i < frame.placements.size(); ++i)
        items.append(SceneItem {SceneItem::Kind::floatingIsland, i, 0});
    // Figures come after the whole run of islands, so no island can cover a visitor; fireflies
    // follow in a loop of their own to stay in front of both.
    items.append(PlazaScene::figuresByDepth(frame));
    for (int i = 0; i < frame.placements.size(); ++i) {
        if (frame.placements[i].visitorCount > 0)
            items.append(SceneItem {SceneItem::Kind::islandFireflies, i, 0});
    }
    return items;
}

// Order matters here: the pebbles go over the rock but before the grass, the pennant needs the
// pole that drawIslandTop() has put down, and the glow lies over the finished landmark.
void FloatingIslandsScene::drawSingleFloatingIsland(DrawingSurface& surface, const AppPlacement& slot, double time)
{
    const double R = halfWidth(slot);
    const double bob = pebbleBob(slot.index, time);
    drawIslandRock(surface, slot);
    for (int pebble = 0; pebble < 3; ++pebble)
        surface.fillEllipse(pebbleRect(slot.anchor, R, pebble, bob), pebbleColor(pebble));
    drawIslandTop(surface, slot);
    const QPointF landmark = landmarkPoint(slot.anchor, R);
    if (slot.app.landmark == AppLandmarkStyle::arcade)
        drawPennant(surface, landmark, color(slot.app.accent), time);
    if (slot.isLit()) {
        surface.fillEllipse(
            landmarkGlowRect(landmark), Shading::withOpacity(roofShadow(slot.app.accent), landmarkGlowOpacity(time)));
    }
}

// The grass ends at anchor.y + D, and the highest a pebble gets is 15.8 below that (18 less the
// full bob of 2.2), so painting the pebbles last looks the same.
void FloatingIslandsScene::drawIslandStill(DrawingSurface& surface, const AppPlacement& slot)
{
    // The pebbles belong between rock and grass, but nothing of the top reaches down to them, so the two
    // still layers can be put down together and the pebbles after them.
    drawIslandRock(surface, slot);
    drawIslandTop(surface, slot);
}

// Below the grass come a green rim 5.5 thick along the two lower edges and two triangles meeting
// in a tip 27 below the grass's lowest point. With R = 40, D is 17.6 and the tip lies 44.6 below
// the anchor. The left faces are darker, as if light came from the right.
void FloatingIslandsScene::drawIslandRock(DrawingSurface& surface, const AppPlacement& slot)
{
    const double ax = slot.anchor.x();
    const double ay = slot.anchor.y();
    const double R = halfWidth(slot);
    const double D = 0.44 * R;
    if (slot.isLit()) {
        surface.fill(DrawingSurface::ellipse(QRectF(ax - 0.95 * R, ay - 0.65 * D, 1.9 * R, 2.4 * D)),
            Shading::radialGradient({Shading::withOpacity(color(slot.app.accent), 0.24), Qt::transparent},
                QPointF(ax, ay + 6), 4, 1.05 * R));
    }
    surface.fill(DrawingSurface::polygon({{ax - R, ay + 5.5}, {ax, ay + D + 5.5}, {ax, ay + D + 27}}),
        Shading::rgb(0.24, 0.20, 0.24));
    surface.fill(DrawingSurface::polygon({{ax + R, ay + 5.5}, {ax, ay + D + 5.5}, {ax, ay + D + 27}}),
        Shading::rgb(0.34, 0.28, 0.32));
    surface.fill(DrawingSurface::polygon({{ax - R, ay}, {ax, ay + D}, {ax, ay + D + 5.5}, {ax - R, ay + 5.5}}),
        Shading::rgb(0.14, 0.36, 0.28));
    surface.fill(DrawingSurface::polygon({{ax + R, ay}, {ax, ay + D}, {ax, ay + D + 5.5}, {ax + R, ay + 5.5}}),
        Shading::rgb(0.19, 0.45, 0.34));
}

void FloatingIslandsScene::drawIslandTop(DrawingSurface& surface, const AppPlacement& slot)
{
    const double ax = slot.anchor.x();
    const double ay = slot.anchor.y();
    const double R = halfWidth(slot);
    const double D = 0.44 * R;
    const QColor accent = color(slot.app.accent);
    const bool lit = slot.isLit();
    const QColor window = lit ? Shading::rgb(1.0, 0.88, 0.46) : Shading::rgb(0.30, 0.35, 0.48);

    // The side and bottom corners must match the upper edge of the rim in drawIslandRock(), or a
    // gap opens between grass and rock.
    const QPainterPath grass = DrawingSurface::polygon({{ax, ay - D}, {ax + R, ay}, {ax, ay + D}, {ax - R, ay}});
    surface.fill(grass,
        Shading::linearGradient({Shading::rgb(0.26, 0.60, 0.44), Shading::rgb(0.17, 0.43, 0.35)}, QPointF(ax, ay - D),
            QPointF(ax, ay + D)));
    surface.stroke(grass, Shading::color(Shading::withOpacity(accent, lit ? 0.78 : 0.32)), 1.1);

    // Offsets are fractions of R and D that add up to less than 1, here 0.34 + 0.22, so each dot
    // starts inside the diamond whatever the island's size. The dots themselves do not scale.
    surface.fillEllipse(QRectF(ax - 0.34 * R, ay + 0.22 * D, 2.1, 2.1), Shading::rgb(1.0, 0.88, 0.48));
    surface.fillEllipse(QRectF(ax + 0.28 * R, ay + 0.26 * D, 2.1, 2.1), Shading::rgb(1.0, 0.66, 0.78));
    surface.fillEllipse(QRectF(ax - 0.08 * R, ay + 0.44 * D, 2.1, 2.1), Shading::white(0.75));

    const double tx = ax - 0.42 * R;
    const double ty = ay - 0.26 * D;
    surface.fill(DrawingSurface::rect(QRectF(tx - 1.5, ty - 7, 3, 7)), Shading::rgb(0.44, 0.30, 0.22));
    surface.fillEllipse(QRectF(tx - 7.5, ty - 17, 15, 12), Shading::rgb(0.24, 0.74, 0.48));
    surface.fillEllipse(QRectF(tx - 5.2, ty - 22.5, 10.4, 9.2), Shading::rgb(0.36, 0.86, 0.56));

    const QPointF l = landmarkPoint(slot.anchor, R);
    const double lx = l.x();
    const double ly = l.y();
    switch (slot.app.landmark) {
    case AppLandmarkStyle::bookshop:
    case AppLandmarkStyle::studio:
        surface.fill(DrawingSurface::roundedRect(QRectF(lx - 8, ly - 10, 16, 11), 2), Shading::rgb(0.95, 0.91, 0.84));
        surface.fill(DrawingSurface::polygon({{lx - 10, ly - 9}, {lx, ly - 18}, {lx + 10, ly - 9}}), accent);
        surface.fill(DrawingSurface::roundedRect(QRectF(lx - 3, ly - 6.5, 6, 5), 1.2), window);
        break;
    case AppLandmarkStyle::observatory:
        surface.fill(DrawingSurface::roundedRect(QRectF(lx - 7, ly - 8, 14, 9), 2), Shading::rgb(0.86, 0.88, 0.94));
        surface.fillEllipse(QRectF(lx - 7.5, ly - 16, 15, 13), accent);
        surface.fill(DrawingSurface::roundedRect(QRectF(lx - 1.2, ly - 15, 2.4, 7), 1), window);
        break;
    // The pole alone is still; drawPennant() adds the moving cloth at the same top, ly - 18.
    case AppLandmarkStyle::arcade: {
        QPainterPath pole;
        pole.moveTo(lx, ly);
        pole.lineTo(lx, ly - 18);
        surface.stroke(pole, Shading::color(Shading::white(0.7)), 1.2);
        break;
    }
    case AppLandmarkStyle::rocket:
        surface.fill(DrawingSurface::roundedRect(QRectF(lx - 3.5, ly - 17, 7, 15), 3.5), Shading::white(0.92));
        surface.fillEllipse(QRectF(lx - 3.2, ly - 18.5, 6.4, 5), accent);
        surface.fillEllipse(QRectF(lx - 1.5, ly - 12, 3, 3), window);
        break;
    }
}

// The index shifts the phase so that neighbouring islands do not bob in step; the result stays
// within 2.2 either way.
double FloatingIslandsScene::pebbleBob(int index, double time)
{
    return 2.2 * std::sin(2.1 * time + index);
}

// The second pebble moves against the first, and the third follows the first at 0.7 of its swing.
// With R = 40 and bob = 2.2 the rectangles start 37.8, 36.4 and about 49.1 below the anchor. An
// index other than 0 or 1 is treated as the third.
QRectF FloatingIslandsScene::pebbleRect(QPointF anchor, double R, int pebble, double bob)
{
    const double ax = anchor.x();
    const double below = anchor.y() + 0.44 * R;
    switch (pebble) {
    case 0:
        return QRectF(ax - 14, below + 18 + bob, 4.2, 3.6);
    case 1:
        return QRectF(ax + 10, below + 21 - bob, 3.4, 2.9);
    default:
        return QRectF(ax - 2, below + 30 + 0.7 * bob, 2.8, 2.4);
    }
}

QColor FloatingIslandsScene::pebbleColor(int pebble)
{
    switch (pebble) {
    case 0:
        return Shading::rgb(0.36, 0.30, 0.34);
    case 1:
        return Shading::rgb(0.30, 0.25, 0.29);
    default:
        return Shading::rgb(0.38, 0.32, 0.36);
    }
}

QPointF FloatingIslandsScene::landmarkPoint(QPointF anchor, double R)
{
    return QPointF(anchor.x() + 0.24 * R, anchor.y() - 0.34 * 0.44 * R);
}

void FloatingIslandsScene::drawPennant(DrawingSurface& surface, QPointF landmark, const QColor& accent, double time)
{
    const double lx = landmark.x();
    const double ly = landmark.y();
    surface.fill(
        DrawingSurface::polygon({{lx, ly - 18}, {lx + 11, ly - 14.5 + 1.5 * std::sin(5 * time)}, {lx, ly - 11}}),
        accent);
}

QRectF FloatingIslandsScene::landmarkGlowRect(QPointF landmark)
{
    return QRectF(landmark.x() - 5, landmark.y() - 14, 10, 10);
}

double FloatingIslandsScene::landmarkGlowOpacity(double time)
{
    // Pulses between 0.018 and 0.18, so the glow dims without going out.
    return 0.18 * (0.55 + 0.45 * std::sin(3.5 * time));
}

// k must be 0 to 3, as it indexes the offsets unchecked. These lie about a quarter turn apart,
// which spreads the four fireflies out, and 2.1 per index sets the islands apart. Since x and y
// run at different speeds, 0.9 and 1.4, the path is not a plain ellipse; it spans 0.78 * R to each
// side and 1 to 23 above the anchor. The glow runs from 0.25 to 0.70.
FloatingIslandsScene::Firefly FloatingIslandsScene::firefly(const AppPlacement& slot, int k, double time)
{
    static constexpr std::array<double, 4> offsets {0, 1.57, 3.14, 4.71};
    const double R = halfWidth(slot);
    const double theta = 2.1 * slot.index + offsets[static_cast<std::size_t>(k)];
    const QPointF centre(slot.anchor.x() + 0.78 * R * std::cos(0.9 * time + theta),
        slot.anchor.y() - 12 + 11 * std::sin(1.4 * time + 1.3 * theta));
    return Firefly {centre, 0.25 + 0.45 * (0.5 + 0.5 * std::sin(theta + 3.2 * time))};
}

void FloatingIslandsScene::drawFireflyHalo(DrawingSurface& surface, QPointF center, double opacity)
{
    surface.fillEllipse(
        QRectF(center.x() - 3.5, center.y() - 3.5, 7, 7), Shading::withOpacity(Shading::rgb(1.0, 0.92, 0.52), opacity));
}

void FloatingIslandsScene::drawFireflyCore(DrawingSurface& surface, QPointF center, double opacity)
{
    surface.fillEllipse(QRectF(center.x() - 1.1, center.y() - 1.1, 2.2, 2.2),
        Shading::withOpacity(Shading::rgb(1.0, 0.95, 0.65), opacity));
}

void FloatingIslandsScene::drawIslandFireflies(DrawingSurface& surface, const AppPlacement& slot, double time)
{
    for (int k = 0; k < 4; ++k) {
        const Firefly f = firefly(slot, k, time);
        drawFireflyHalo(surface, f.center, 0.4 * f.glow);
        drawFireflyCore(surface, f.center, f.glow);
    }
}

const std::array<FloatingIslandsScene::Cloud, 3>& FloatingIslandsScene::clouds()
{
    static const std::array<Cloud, 3> table {
        Cloud {4.5, 0.1, 0.2, 1}, Cloud {3, 0.55, 0.78, 0.85}, Cloud {5.5, 0.82, 0.34, 0.72}};
    return table;
}

QPointF FloatingIslandsScene::cloudCenter(QSizeF size, int index, double time)
{
    const Cloud& cloud = clouds()[static_cast<std::size_t>(index)];
    // The track extends 45 beyond the stage at each end, and a cloud of scale 1 reaches 14 to each
    // side, so it wraps while out of sight. On a stage 310 wide the span is 400: start 0.5, speed
    // 4 and time 60 give 440, which wraps to 40 and lands at x = -5. Time must not be negative,
    // since std::fmod keeps the sign.
    const double span = size.width() + 90;
    return QPointF(
        std::fmod(span * cloud.startFraction + time * cloud.speed, span) - 45, size.height() * cloud.heightFraction);
}

void FloatingIslandsScene::drawCloud(DrawingSurface& surface, int index, QPointF center)
{
    const double k = clouds()[static_cast<std::size_t>(index)].scale;
    const double x = center.x();
    const double y = center.y();
    surface.fillEllipse(QRectF(x - 14 * k, y - 4 * k, 28 * k, 9 * k), Shading::white(0.05));
    surface.fillEllipse(QRectF(x - 7 * k, y - 8 * k, 15 * k, 9 * k), Shading::white(0.05));
}

void FloatingIslandsScene::drawDriftingClouds(DrawingSurface& surface, QSizeF size, double time)
{
    for (int i = 0; i < static_cast<int>(clouds().size()); ++i)
        drawCloud(surface, i, cloudCenter(size, i, time));
}

const std::array<FloatingIslandsScene::Star, 10>& FloatingIslandsScene::stars()
{
    static const std::array<Star, 10> table {Star {0.06, 0.14, 0.2}, Star {0.17, 0.28, 1.4}, Star {0.29, 0.11, 2.3},
        Star {0.44, 0.22, 0.9}, Star {0.58, 0.13, 3.1}, Star {0.71, 0.25, 1.8}, Star {0.84, 0.15, 2.6},
        Star {0.94, 0.30, 0.5}, Star {0.12, 0.72, 1.1}, Star {0.88, 0.78, 2.2}};
    return table;
}

QRectF FloatingIslandsScene::starRect(QSizeF size, int index)
{
    const Star& star = stars()[static_cast<std::size_t>(index)];
    return QRectF(size.width() * star.xFraction, size.height() * star.yFraction, 1.6, 1.6);
}

double FloatingIslandsScene::starOpacity(int index, double time)
{
    // Twinkles between 0.16 and 0.46, each star from its own phase.
    return 0.16 + 0.3 * (0.5 + 0.5 * std::sin(1.5 * time + stars()[static_cast<std::size_t>(index)].phase));
}

void FloatingIslandsScene::drawStar(DrawingSurface& surface, QSizeF size, int index, const QColor& color)
{
    surface.fillEllipse(starRect(size, index), color);
}

void FloatingIslandsScene::drawNightStars(DrawingSurface& surface, QSizeF size, double time, double maxYFraction)
{
    for (int i = 0; i < static_cast<int>(stars().size()); ++i) {
        // The limit is inclusive and compares fractions of the height: at 0.5, a star at 0.72 is
        // left out and one at exactly 0.5 is drawn.
        if (stars()[static_cast<std::size_t>(i)].yFraction <= maxYFraction)
            drawStar(surface, size, i, Shading::white(starOpacity(i, time)));
    }
}

} // namespace tidewick
