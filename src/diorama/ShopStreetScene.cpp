#include "diorama/ShopStreetScene.h"

#include "core/AppAccentColor.h"
#include "diorama/FloatingIslandsScene.h"
#include "diorama/PlazaScene.h"

#include <QPainterPath>

#include <array>
#include <cmath>

namespace tidewick {

QList<SceneItem> ShopStreetScene::items(const PlazaFrame& frame)
{
    QList<SceneItem> items;
    // Stars stop at 36 % of the height, above the street, which drawStreet starts at 44 %.
    items.append(SceneItem {SceneItem::Kind::nightStars, 0, 0.36});
    items.append(SceneItem {SceneItem::Kind::streetGround, 0, 0});
    for (int i = 0; i < frame.placements.size(); ++i)
        items.append(SceneItem {SceneItem::Kind::miniShop, i, 0});
    items.append(PlazaScene::figuresByDepth(frame));
    return items;
}

void ShopStreetScene::drawStreet(DrawingSurface& surface, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    const double f = 0.44 * h;
    surface.fill(DrawingSurface::rect(QRectF(QPointF(0, f), QPointF(w, h))),
        Shading::linearGradient(
            {Shading::rgb(0.12, 0.13, 0.20), Shading::rgb(0.08, 0.09, 0.14)}, QPointF(w / 2, f), QPointF(w / 2, h)));
    QPainterPath paving;
    if (h > 0) {
        // Every 24 points a pair of slanted lines crosses halfway down. Starting at -h keeps the
        // left edge covered, since a line drifts 0.85 * h sideways on its way down.
        for (double g = -h; g < w + h; g += 24) {
            paving.moveTo(g, f);
            paving.lineTo(g + 0.85 * h, h);
            paving.moveTo(g + 0.85 * h, f);
            paving.lineTo(g, h);
        }
    }
    surface.stroke(paving, Shading::color(Shading::white(0.045)), 0.6);
    QPainterPath kerb;
    kerb.moveTo(0, f);
    kerb.lineTo(w, f);
    surface.stroke(kerb, Shading::color(Shading::white(0.14)), 1);
}

void ShopStreetScene::drawMiniShop(DrawingSurface& surface, const AppPlacement& slot, double time)
{
    if (slot.isLit()) {
        drawShopGlow(surface, slot);
        drawSmoke(surface, slot, time);
    }
    drawShopBody(surface, slot);
}

void ShopStreetScene::drawShopGlow(DrawingSurface& surface, const AppPlacement& slot)
{
    const double ax = slot.anchor.x();
    const double g = slot.anchor.y() + 18;
    // The gradient is clear at radius 42 and the ellipse is 44 half wide, so the glow fades out
    // before its left and right ends.
    surface.fill(DrawingSurface::ellipse(QRectF(ax - 44, g - 10, 88, 34)),
        Shading::radialGradient(
            {Shading::withOpacity(Shading::rgb(1.0, 0.82, 0.45), 0.24), Qt::transparent}, QPointF(ax, g + 4), 4, 42));
}

ShopStreetScene::Puff ShopStreetScene::puff(QPointF anchor, double offset, double time)
{
    const double ax = anchor.x();
    const double g = anchor.y() + 18;
    // p is the puff's age within a cycle of 1 / 0.45, about 2.2 seconds; floor keeps it from 0 up
    // to 1 for negative times too. At time 2 with offset 0.33, raw is 1.23 and p 0.23. A puff
    // starts inside the chimney and its opacity falls to zero, which hides the jump back.
    const double raw = 0.45 * time + offset;
    const double p = raw - std::floor(raw);
    return Puff {QPointF(ax + 16 + 3.5 * std::sin(4 * p) + 6 * p, g - 40 - 18 * p), 2.2 + 3.2 * p, 0.28 * (1 - p)};
}

void ShopStreetScene::drawSmoke(DrawingSurface& surface, const AppPlacement& slot, double time)
{
    for (const double offset : {0.0, 0.33, 0.66}) {
        const Puff p = puff(slot.anchor, offset, time);
        surface.fillEllipse(QRectF(p.center.x() - p.radius, p.center.y() - p.radius, 2 * p.radius, 2 * p.radius),
            Shading::white(p.opacity));
    }
}

void ShopStreetScene::drawShopBody(DrawingSurface& surface, const AppPlacement& slot)
{
    const double ax = slot.anchor.x();
    const double g = slot.anchor.y() + 18;
    const QColor accent = color(slot.app.accent);
    const QColor shadow = roofShadow(slot.app.accent);
    surface.fillEllipse(QRectF(ax - 32, g - 4, 64, 10), Shading::black(0.42));
    surface.fill(DrawingSurface::roundedRect(QRectF(ax - 24, g - 28, 38, 28), 3), Shading::rgb(0.94, 0.90, 0.84));
    surface.fill(DrawingSurface::polygon({{ax + 14, g - 28}, {ax + 26, g - 33}, {ax + 26, g - 5}, {ax + 14, g}}),
        Shading::rgb(0.78, 0.73, 0.67));
    // The chimney goes before the roof, which covers about the lower 8 of its 12 points.
    surface.fill(DrawingSurface::roundedRect(QRectF(ax + 13, g - 42, 6, 12), 1.5), Shading::rgb(0.45, 0.36, 0.34));
    surface.fill(
        DrawingSurface::polygon({{ax - 28, g - 26}, {ax - 18, g - 38}, {ax + 18, g - 38}, {ax + 16, g - 26}}), accent);
    surface.fill(DrawingSurface::polygon({{ax + 18, g - 38}, {ax + 29, g - 31}, {ax + 16, g - 26}}), shadow);
    // Five stripes of 6.8 span 34 of the front's 38 points; the even ones, both ends included,
    // take the accent.
    for (int k = 0; k < 5; ++k) {
        surface.fill(DrawingSurface::roundedRect(QRectF(ax - 22 + 6.8 * k, g - 21, 6.8, 5.5), 1.5),
            k % 2 == 0 ? accent : Shading::white(0.92));
    }
    surface.fill(DrawingSurface::roundedRect(QRectF(ax - 20, g - 14, 9, 14), 2), Shading::rgb(0.38, 0.26, 0.20));
    const QPainterPath window = DrawingSurface::roundedRect(QRectF(ax - 8, g - 14, 17, 10), 2);
    surface.fill(window, slot.isLit() ? Shading::rgb(1.0, 0.86, 0.44) : Shading::rgb(0.25, 0.30, 0.42));
    surface.stroke(window, Shading::color(Shading::rgb(0.35, 0.28, 0.24)), 1);
}

} // namespace tidewick
