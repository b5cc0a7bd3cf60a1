#pragma once

// The cozy café: a wooden floor in isometric view with one round table per visible island on a rug in the
// island's colour, two cups and a candle; tables and figures are painted by depth so that visitors walk
// in front of or behind them. A table with visitors glows, steams and has its candle lit.

#include "diorama/AppPlacement.h"
#include "paint/DrawingSurface.h"
#include "diorama/PlazaFrame.h"
#include "diorama/SceneItem.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tidewick {

class CozyCafeScene
{
public:
    /// The painting order: the floor, then tables and figures together, by depth (a table first on a tie).
    static QList<SceneItem> items(const PlazaFrame& frame);

    /// Paints the floor of a stage of `size`: front edge, boards and rim.
    static void drawFloor(DrawingSurface& surface, QSizeF size);

    /// The floor's half-width on a stage of `size`: 0.46 W, at most 174.
    static double floorHalfWidth(QSizeF size);

    /// Paints the table of one placement at animation time `time`.
    static void drawCafeTable(DrawingSurface& surface, const AppPlacement& slot, double time);

    /// The still parts of a table: everything but the steam.
    static void drawTableStill(DrawingSurface& surface, const AppPlacement& slot);

    /// The glow, rug, shadow, leg and top of a table: what lies under its cups.
    static void drawTableUnderCups(DrawingSurface& surface, const AppPlacement& slot);

    /// One cup standing at `cup`.
    static void drawCup(DrawingSurface& surface, QPointF cup);

    /// The candle, lit while the table has visitors.
    static void drawCandle(DrawingSurface& surface, const AppPlacement& slot);

    /// The ellipse of the steam dot over the cup at `cup` with cycle offset `offset` at `time`.
    static QRectF steamRect(QPointF cup, double offset, double time);

    /// The opacity of that steam dot.
    static double steamOpacity(double offset, double time);

    /// Where the two cups of a table anchored at `anchor` stand.
    static std::pair<QPointF, QPointF> cups(QPointF anchor);
};

} // namespace tidewick
