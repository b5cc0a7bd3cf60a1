#pragma once

// The shop street: a night street seen from the front, with the upper stars, a paved street over the
// lower 56 % of the stage and one little shop per visible island, glowing, smoking and lit while it has
// visitors.

#include "diorama/AppPlacement.h"
#include "paint/DrawingSurface.h"
#include "diorama/PlazaFrame.h"
#include "diorama/SceneItem.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

namespace tidewick {

class ShopStreetScene
{
public:
    // One puff of chimney smoke at one instant.
    struct Puff
    {
        QPointF center;
        double radius;
        double opacity;
    };

    /// The painting order: the upper eight stars, the street, the shops, then the figures by depth.
    static QList<SceneItem> items(const PlazaFrame& frame);

    /// Paints the street, its paving and its kerb on a stage of `size`.
    static void drawStreet(DrawingSurface& surface, QSizeF size);

    /// Paints the shop of one placement at animation time `time`.
    static void drawMiniShop(DrawingSurface& surface, const AppPlacement& slot, double time);

    /// The warm glow on the ground in front of a lit shop.
    static void drawShopGlow(DrawingSurface& surface, const AppPlacement& slot);

    /// The chimney smoke of a lit shop at `time`.
    static void drawSmoke(DrawingSurface& surface, const AppPlacement& slot, double time);

    /// The shop itself, from its shadow to its window frame (everything painted over the smoke).
    static void drawShopBody(DrawingSurface& surface, const AppPlacement& slot);

    /// The puff with offset `offset` (0, 0.33 or 0.66) of a shop anchored at `anchor` at `time`.
    static Puff puff(QPointF anchor, double offset, double time);
};

} // namespace tidewick
