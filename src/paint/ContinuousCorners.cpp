#include "paint/ContinuousCorners.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tidewick {

namespace {

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// One corner drawn for the top-right position, measured from the corner point: the edge leaves the
// top side at distance `reach` from the corner, eases into a circular arc of `radius`, and reaches the
// right side `reach` below the corner.
struct Corner
{
    double radius = 0;
    double reach = 0;
    double a = 0, b = 0, c = 0, d = 0; // easing curve spans, see cornerFor()
    double arcChord = 0;
    double arcDegrees = 90;
};

// `budget` is the room the corner may take along either edge (half an edge it shares with a corner of
// the same size, less when the other corner is smaller).
Corner cornerFor(double radius, double budget)
{
    Corner corner;
    radius = std::min(radius, budget);
    if (radius <= 0)
        return corner;
    // Shrinking the easing before the radius keeps a large corner round rather than pinched.
    const double ease = std::clamp(std::min(ContinuousCorners::smoothing, budget / radius - 1.0), 0.0, 1.0);
    corner.radius = radius;
    corner.reach = (1.0 + ease) * radius;
    corner.arcDegrees = 90.0 * (1.0 - ease);
    // Where the arc meets the easing curve its tangent is tilted by `tilt` from the edge.
    const double tilt = 45.0 * ease;
    corner.arcChord = std::sin(radians(corner.arcDegrees / 2.0)) * radius * std::numbers::sqrt2;
    // Distance from the arc's end back along its tangent to the edge line.
    const double tangentToEdge = radius * std::tan(radians(tilt / 2.0));
    corner.c = tangentToEdge * std::cos(radians(tilt));
    corner.d = corner.c * std::tan(radians(tilt));
    corner.b = (corner.reach - corner.arcChord - corner.c - corner.d) / 3.0;
    corner.a = 2.0 * corner.b;
    return corner;
}

// Appends the corner at `origin` (the rectangle's corner point). `along` is the unit direction of the
// edge arriving at the corner and `across` the direction of the edge leaving it; the path's current
// point lies `reach` before the corner on the arriving edge.
void appendCorner(QPainterPath& path, const Corner& corner, QPointF origin, QPointF along, QPointF across)
{
    if (corner.radius <= 0) {
        path.lineTo(origin);
        return;
    }
    auto at = [&](double alongDistance, double acrossDistance) {
        return origin + along * alongDistance + across * acrossDistance;
    };
    const double r = corner.reach;
    // Easing in from the arriving edge.
    path.cubicTo(
        at(-r + corner.a, 0), at(-r + corner.a + corner.b, 0), at(-r + corner.a + corner.b + corner.c, corner.d));
    // The circular arc, approximated by one cubic (error below 0.03 % of the radius for 90°).
    const QPointF arcStart = at(-r + corner.a + corner.b + corner.c, corner.d);
    const QPointF arcEnd = at(-corner.d, r - (corner.a + corner.b + corner.c));
    const QPointF centre = at(-corner.radius, corner.radius);
    const double handle = 4.0 / 3.0 * std::tan(radians(corner.arcDegrees) / 4.0) * corner.radius;
    // The direction of travel along the circle at `point`: its radius turned a quarter towards the
    // leaving edge, worked out in the corner's own (along, across) frame so every corner shares it.
    auto tangentAt = [&](QPointF point) {
        const QPointF radial = (point - centre) / corner.radius;
        const double alongPart = QPointF::dotProduct(radial, along);
        const double acrossPart = QPointF::dotProduct(radial, across);
        return along * (-acrossPart) + across * alongPart;
    };
    path.cubicTo(arcStart + tangentAt(arcStart) * handle, arcEnd - tangentAt(arcEnd) * handle, arcEnd);
    // Easing out into the leaving edge.
    path.cubicTo(at(0, r - (corner.a + corner.b)), at(0, r - corner.a), at(0, r));
}

std::pair<Corner, Corner> cornersFor(const QRectF& r, double topRadius, double bottomRadius)
{
    const double halfWidth = r.width() / 2.0;
    topRadius = std::max(topRadius, 0.0);
    bottomRadius = std::max(bottomRadius, 0.0);
    // The vertical edges are shared by a top and a bottom corner: split them in proportion.
    const double sum = topRadius + bottomRadius;
    const double topVertical = sum > 0 ? r.height() * topRadius / sum : 0;
    const double bottomVertical = sum > 0 ? r.height() * bottomRadius / sum : 0;
    return {cornerFor(topRadius, std::min(halfWidth, topVertical)),
        cornerFor(bottomRadius, std::min(halfWidth, bottomVertical))};
}

} // namespace

QPainterPath ContinuousCorners::roundedRect(const QRectF& rect, double topRadius, double bottomRadius)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    if (r.isEmpty())
        return path;
    const auto [top, bottom] = cornersFor(r, topRadius, bottomRadius);

    const QPointF right(1, 0), down(0, 1), left(-1, 0), up(0, -1);
    path.moveTo(r.left() + top.reach, r.top());
    path.lineTo(r.right() - top.reach, r.top());
    appendCorner(path, top, r.topRight(), right, down);
    path.lineTo(r.right(), r.bottom() - bottom.reach);
    appendCorner(path, bottom, r.bottomRight(), down, left);
    path.lineTo(r.left() + bottom.reach, r.bottom());
    appendCorner(path, bottom, r.bottomLeft(), left, up);
    path.lineTo(r.left(), r.top() + top.reach);
    appendCorner(path, top, r.topLeft(), up, right);
    path.closeSubpath();
    return path;
}

QPainterPath ContinuousCorners::inset(const QRectF& rect, double topRadius, double bottomRadius, double inset)
{
    return roundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, topRadius - inset),
        std::max(0.0, bottomRadius - inset));
}

QPainterPath ContinuousCorners::capsule(const QRectF& rect)
{
    const double radius = std::min(rect.width(), rect.height()) / 2.0;
    return roundedRect(rect, radius, radius);
}

} // namespace tidewick
