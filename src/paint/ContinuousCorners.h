#pragma once

// Rounded rectangles with continuous ("squircle") corners: each corner eases out of the straight edge
// along a curve whose curvature grows from nothing into a shorter circular arc, so no kink shows where
// edge and corner meet, on the panel's large corners or the stage's small capsules alike. The top
// corners share one radius and the bottom corners another.

#include <QPainterPath>
#include <QRectF>

namespace tidewick {

class ContinuousCorners
{
public:
    /// How far the easing reaches along each edge beyond the radius, as a fraction of it.
    static constexpr double smoothing = 0.6;

    /// How far along each edge a corner of radius 1 reaches.
    static constexpr double reachPerRadius = 1.0 + smoothing;

    /// The outline of `rect` with top corners of `topRadius` and bottom corners of `bottomRadius`.
    /// Corners too large for the rectangle shrink, trading their easing first, so a radius of half the
    /// shorter side gives a capsule with round ends.
    static QPainterPath roundedRect(const QRectF& rect, double topRadius, double bottomRadius);

    /// The outline of `rect` with all four corners of `radius`.
    static QPainterPath roundedRect(const QRectF& rect, double radius) { return roundedRect(rect, radius, radius); }

    /// The same outline inset by `inset` on every side, its radii reduced by the inset, as a border
    /// drawn inside the edge needs.
    static QPainterPath inset(const QRectF& rect, double topRadius, double bottomRadius, double inset);

    /// The outline of the capsule that fills `rect`.
    static QPainterPath capsule(const QRectF& rect);
};

} // namespace tidewick
