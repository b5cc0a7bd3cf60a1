#pragma once

// Rounded rectangles with continuous ("squircle") corners: each corner eases out of the straight edge
// along a curve of growing curvature into a shorter circular arc, so no kink in curvature shows where
// edge and corner meet. The top corners share one radius and the bottom corners another.

#include <QPainterPath>
#include <QRectF>

namespace tidewick {

class ContinuousRoundedRect
{
public:
    /// How far the easing reaches along each edge beyond the radius, as a fraction of it.
    static constexpr double smoothing = 0.6;

    /// The outline of `rect` with top corners of `topRadius` and bottom corners of `bottomRadius`.
    /// Corners too large for the rectangle shrink, trading their easing first, so a radius of half the
    /// height gives a capsule.
    static QPainterPath path(const QRectF& rect, double topRadius, double bottomRadius);

    /// The same outline inset by `inset` on every side, its radii reduced by the inset, as a border
    /// drawn inside the edge needs.
    static QPainterPath insetPath(const QRectF& rect, double topRadius, double bottomRadius, double inset);
};

} // namespace tidewick
