#pragma once

// The header of the expanded panel: the title of the current tab, the two tab pills ("🏝️ Islands" and
// "Feed") on a faint capsule, and the round hide button.

#include "core/PlazaTheme.h"
#include "views/ExpandedTab.h"

#include <QRectF>
#include <QString>

class QPainter;
class QPaintDevice;

namespace tidewick {

class ExpandedHeader
{
public:
    /// Where each part sits.
    struct Layout
    {
        QRectF row; // the header's row, inside its padding
        QRectF title;
        QRectF pillGroup;
        QRectF islandsPill;
        QRectF feedPill;
        QRectF hideButton;
    };

    /// The padding above the header's row.
    static constexpr double topPadding = 10;
    /// The padding left and right of it.
    static constexpr double sidePadding = 14;

    /// The header laid out in a section of `width` whose top is at `top` and left edge at `left`.
    static Layout layout(double left, double top, double width, const QPaintDevice* device);

    /// The title a tab shows: the diorama's theme by name, or "Live Feed".
    static QString title(ExpandedTab tab, PlazaTheme theme);

    /// The label of a tab's pill: "🏝️ Islands" or "Feed".
    static QString pillTitle(ExpandedTab tab);

    /// The tooltip of the hide button.
    static QString hideToolTip();

    /// Draws the header. `feedAmount` is how far the selection has moved from the diorama pill (0) to
    /// the feed pill (1); titles and pill colours blend in between.
    static void paint(QPainter& painter, const Layout& layout, double feedAmount, PlazaTheme theme);
};

} // namespace tidewick
