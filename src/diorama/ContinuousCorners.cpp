#include "diorama/ContinuousCorners.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tidewick {

namespace {

// One corner is a single cubic from the point `reach` before the corner on one edge to the point `reach`
// after it on the other, its handles lying along the edges. The handle length puts the curve's midpoint
// where a circular corner of `radius` has it, so the corner looks as large as a circular one while its
// curvature builds up from nearly nothing at the edges. With `reach` equal to `radius` the handle becomes
// the usual 0.5523 r of a quarter circle.
double handleLength(double radius, double reach)
{
    const double circularMidpoint = 8.0 * (1.0 - std::numbers::sqrt2 / 2.0) * radius; // 8 × (1 − cos 45°) r
    return std::clamp((4.0 * reach - circularMidpoint) / 3.0, 0.0, reach);
}

} // namespace

QPainterPath ContinuousCorners::roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    if (r.isEmpty())
        return path;
    const double half = std::min(r.width(), r.height()) / 2.0;
    radius = std::clamp(radius, 0.0, half);
    if (radius <= 0) {
        path.addRect(r);
        return path;
    }
    const double reach = std::min(radius * reachPerRadius, half);
    const double handle = handleLength(radius, reach);
    const double left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
    path.moveTo(left + reach, top);
    path.lineTo(right - reach, top);
    path.cubicTo(right - reach + handle, top, right, top + reach - handle, right, top + reach);
    path.lineTo(right, bottom - reach);
    path.cubicTo(right, bottom - reach + handle, right - reach + handle, bottom, right - reach, bottom);
    path.lineTo(left + reach, bottom);
    path.cubicTo(left + reach - handle, bottom, left, bottom - reach + handle, left, bottom - reach);
    path.lineTo(left, top + reach);
    path.cubicTo(left, top + reach - handle, left + reach - handle, top, left + reach, top);
    path.closeSubpath();
    return path;
}

QPainterPath ContinuousCorners::capsule(const QRectF& rect)
{
    return roundedRect(rect, std::min(rect.width(), rect.height()) / 2.0);
}

} // namespace tidewick
