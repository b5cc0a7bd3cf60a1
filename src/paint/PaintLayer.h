#pragma once

// Group compositing for painters: a piece of drawing rendered into its own buffer at the target's
// pixel density and then put down at one opacity (or through a mask), the way a compositor fades a
// group, so overlapping shapes inside the group do not show through each other.

#include <QPainter>
#include <QRectF>

#include <functional>

namespace tidewick {

class PaintLayer
{
public:
    using Drawing = std::function<void(QPainter&)>;

    /// Device pixels per logical unit of `painter`'s current coordinates: the screen's pixel ratio
    /// times any scale in the transform.
    static double deviceScale(const QPainter& painter);

    /// Runs `draw` (in `painter`'s current coordinates) limited to `bounds` and puts the result down at
    /// `opacity`; when `mask` is given it is drawn over the group with CompositionMode_DestinationIn
    /// first. Draws straight onto `painter` when that gives the same pixels (full opacity, no mask) and
    /// draws nothing at zero opacity.
    static void paint(
        QPainter& painter, const QRectF& bounds, double opacity, const Drawing& draw, const Drawing& mask = {});
};

} // namespace tidewick
