#pragma once

// Rounded rectangles with continuous ("squircle-like") corners: each corner starts further along the edge
// than a circular one would and bends in gradually, so there is no visible kink where edge meets corner.

#include <QPainterPath>
#include <QRectF>

namespace tidewick {

class ContinuousCorners
{
public:
    /// How far along each edge a corner of radius 1 reaches.
    static constexpr double reachPerRadius = 1.528665;

    /// The outline of `rect` with corners of `radius`; a radius of half the shorter side or more gives a
    /// capsule with round ends.
    static QPainterPath roundedRect(const QRectF& rect, double radius);

    /// The outline of the capsule that fills `rect`.
    static QPainterPath capsule(const QRectF& rect);
};

} // namespace tidewick
