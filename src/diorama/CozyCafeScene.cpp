/*
 * Works out the painting order of the café stage and paints its floor and tables. items() refers
 * to tables and figures by their index in the frame's lists, so its result is valid only for that
 * frame. Table parts sit at fixed offsets from the placement's anchor, and no function keeps state
 * between calls. Time reaches the steam alone, which is why a table can be painted whole by
 * drawCafeTable() or as drawTableStill() with the steam put over it later; both build on the same
 * helpers and must show the same parts.
 */
#include "diorama/CozyCafeScene.h"

#include "core/AppAccentColor.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tidewick {

namespace {

// Position in a repeating cycle, from 0 to 1, at 0.7 cycles per unit of time: time 2 with offset
// 0.5 gives 1.9, so 0.9. Subtracting the floor keeps negative input in that range too.
double cyclePosition(double offset, double time)
{
    const double raw = 0.7 * time + offset;
    return raw - std::floor(raw);
}

} // namespace

QList<SceneItem> CozyCafeScene::items(const PlazaFrame& frame)
{
    struct Entry
    {
        double depth;
        SceneItem item;
    };
    QList<Entry> entries;
    for (int i = 0; i < frame.placements.size(); ++i)
        entries.append(Entry {frame.placements[i].anchor.y(), SceneItem {SceneItem::Kind::cafeTable, i, 0}});
    for (int i = 0; i < frame.poses.size(); ++i)
        entries.append(Entry {frame.poses[i].pose.screenPoint.y(), SceneItem {SceneItem::Kind::figure, i, 0}});
    // A larger y is lower on the stage and nearer, so it is painted later. Equal depths keep the
    // order they were appended in, which is why tables go in first; an unstable sort could put a
    // figure behind the table it ties with.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
    QList<SceneItem> items;
    items.append(SceneItem {SceneItem::Kind::cafeFloor, 0, 0});
    for (const Entry& entry : entries)
        items.append(entry.item);
    return items;
}

double CozyCafeScene::floorHalfWidth(QSizeF size)
{
    return std::min(0.46 * size.width(), 174.0);
}

void CozyCafeScene::drawFloor(DrawingSurface& surface, QSizeF size)
{
    const double cx = size.width() / 2;
    const double hw = floorHalfWidth(size);
    const double cy = 0.54 * size.height();
    const double hd = 0.45 * hw;
    const QPointF top(cx, cy - hd), right(cx + hw, cy), bottom(cx, cy + hd), left(cx - hw, cy);
    surface.fill(DrawingSurface::polygon({{cx - hw, cy}, {cx, cy + hd}, {cx + hw, cy}, {cx + hw, cy + 8},
                     {cx, cy + hd + 8}, {cx - hw, cy + 8}}),
        Shading::rgb(0.16, 0.10, 0.08));
    const QPainterPath diamond = DrawingSurface::polygon({top, right, bottom, left});
    surface.fill(diamond,
        Shading::linearGradient({Shading::rgb(0.28, 0.19, 0.14), Shading::rgb(0.20, 0.13, 0.10)}, top, bottom));
    QPainterPath boards;
    // Steps 0 and 8 are left out because those lines would lie on the rim.
    for (int i = 1; i <= 7; ++i) {
        const double t = i / 8.0;
        boards.moveTo(top + t * (right - top));
        boards.lineTo(left + t * (bottom - left));
    }
    surface.stroke(boards, Shading::color(Shading::black(0.18)), 0.7);
    surface.stroke(diamond, Shading::color(Shading::withOpacity(Shading::rgb(0.96, 0.76, 0.50), 0.2)), 0.9);
}

std::pair<QPointF, QPointF> CozyCafeScene::cups(QPointF anchor)
{
    return {QPointF(anchor.x() - 8, anchor.y() - 13), QPointF(anchor.x() + 7, anchor.y() - 11)};
}

QRectF CozyCafeScene::steamRect(QPointF cup, double offset, double time)
{
    const double p = cyclePosition(offset, time);
    // Over one cycle the dot's centre climbs from 3.5 to 10.5 above the cup while the sine sways
    // it by up to 1.4.
    return QRectF(cup.x() + 1.4 * std::sin(5 * p) - 1, cup.y() - 3.5 - 7 * p - 1, 2, 2);
}

double CozyCafeScene::steamOpacity(double offset, double time)
{
    // The dot has faded out by the end of its cycle, so its jump back down to the cup does not
    // show.
    return 0.45 * (1 - cyclePosition(offset, time));
}

void CozyCafeScene::drawCafeTable(DrawingSurface& surface, const AppPlacement& slot, double time)
{
    const auto [c1, c2] = cups(slot.anchor);
    drawTableUnderCups(surface, slot);
    drawCup(surface, c1);
    if (slot.isLit())
        surface.fillEllipse(steamRect(c1, 0, time), Shading::white(steamOpacity(0, time)));
    drawCup(surface, c2);
    // Half a cycle of offset keeps the two dots from rising together.
    if (slot.isLit())
        surface.fillEllipse(steamRect(c2, 0.5, time), Shading::white(steamOpacity(0.5, time)));
    drawCandle(surface, slot);
}

void CozyCafeScene::drawTableStill(DrawingSurface& surface, const AppPlacement& slot)
{
    // The first cup's steam belongs before the second cup and the candle, but neither reaches it, so
    // the still parts can be put down together and the steam after them.
    const auto [c1, c2] = cups(slot.anchor);
    drawTableUnderCups(surface, slot);
    drawCup(surface, c1);
    drawCup(surface, c2);
    drawCandle(surface, slot);
}

void CozyCafeScene::drawTableUnderCups(DrawingSurface& surface, const AppPlacement& slot)
{
    const double ax = slot.anchor.x();
    const double ay = slot.anchor.y();
    const QColor accent = color(slot.app.accent);
    if (slot.isLit()) {
        surface.fill(DrawingSurface::ellipse(QRectF(ax - 38, ay - 22, 76, 42)),
            Shading::radialGradient({Shading::withOpacity(Shading::rgb(1.0, 0.80, 0.44), 0.28), Qt::transparent},
                QPointF(ax, ay - 2), 4, 38));
    }
    const QPainterPath rug = DrawingSurface::ellipse(QRectF(ax - 30, ay - 11, 60, 24));
    surface.fill(rug, Shading::withOpacity(accent, 0.16));
    surface.stroke(rug, Shading::color(Shading::withOpacity(accent, 0.32)), 0.8);
    surface.fillEllipse(QRectF(ax - 14, ay - 2, 28, 10), Shading::black(0.38));
    // The leg starts at ay - 10 and the table top, painted after it, reaches down to ay - 3, so
    // the overlap hides the leg's upper end.
    surface.fill(DrawingSurface::rect(QRectF(ax - 2, ay - 10, 4, 11)), Shading::rgb(0.34, 0.22, 0.16));
    const QPainterPath top = DrawingSurface::ellipse(QRectF(ax - 18, ay - 18, 36, 15));
    surface.fill(top, Shading::rgb(0.64, 0.44, 0.30));
    surface.stroke(top, Shading::color(Shading::withOpacity(accent, 0.65)), 1);
}

void CozyCafeScene::drawCup(DrawingSurface& surface, QPointF cup)
{
    surface.fill(DrawingSurface::roundedRect(QRectF(cup.x() - 2.3, cup.y() - 2.5, 4.6, 4), 1.2), Shading::white(0.92));
}

void CozyCafeScene::drawCandle(DrawingSurface& surface, const AppPlacement& slot)
{
    surface.fillEllipse(QRectF(slot.anchor.x() - 2.2, slot.anchor.y() - 14.5, 4.4, 4.4),
        slot.isLit() ? Shading::rgb(1.0, 0.90, 0.52) : Shading::white(0.28));
}

} // namespace tidewick
