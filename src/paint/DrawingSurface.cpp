#include "paint/DrawingSurface.h"

#include "paint/ContinuousCorners.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

#include <array>
#include <cmath>
#include <numbers>

namespace tidewick {

namespace {

QPen miterPen(const QBrush& brush, double lineWidth)
{
    QPen pen(brush, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt measures the limit from the join point, half the diagonal that a limit of 10 usually bounds.
    pen.setMiterLimit(5);
    return pen;
}

QRectF strokedBounds(const QPainterPath& path, const QPen& pen)
{
    QPainterPathStroker stroker(pen);
    return stroker.createStroke(path).boundingRect();
}

} // namespace

DrawingSurface::DrawingSurface(QPainter& painter)
    : m_painter(&painter)
{
    m_painter->setRenderHint(QPainter::Antialiasing, true);
}

DrawingSurface::DrawingSurface(QRectF* bounds)
    : m_bounds(bounds)
{ }

QRectF DrawingSurface::measure(const std::function<void(DrawingSurface&)>& draw)
{
    QRectF bounds;
    DrawingSurface surface(&bounds);
    draw(surface);
    return bounds;
}

bool DrawingSurface::measured(const QRectF& rect)
{
    if (!m_bounds)
        return false;
    if (!rect.isEmpty())
        *m_bounds = m_bounds->isNull() ? rect : m_bounds->united(rect);
    return true;
}

void DrawingSurface::fill(const QPainterPath& path, const Shading& shading)
{
    if (!measured(path.boundingRect()))
        m_painter->fillPath(path, shading.brush());
}

void DrawingSurface::fill(const QPainterPath& path, const QColor& color)
{
    if (!measured(path.boundingRect()))
        m_painter->fillPath(path, color);
}

void DrawingSurface::fillEllipse(const QRectF& rect, const QColor& color)
{
    if (measured(rect.normalized()))
        return;
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(color);
    m_painter->drawEllipse(rect);
}

void DrawingSurface::stroke(const QPainterPath& path, const Shading& shading, double lineWidth)
{
    const QPen pen = miterPen(shading.brush(), lineWidth);
    if (m_bounds) {
        measured(strokedBounds(path, pen));
        return;
    }
    m_painter->strokePath(path, pen);
}

void DrawingSurface::strokeRound(const QPainterPath& path, const Shading& shading, double lineWidth)
{
    // A path of separate straight segments (the figures' arms) is filled as the union of its segments'
    // round-capped outlines; Qt's general stroker would build and flatten curved caps for every one of
    // them, which is most of the cost of a figure.
    QPainterPath outline;
    if (!segmentOutlines(path, lineWidth / 2, &outline)) {
        const QPen pen(shading.brush(), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        if (m_bounds)
            measured(strokedBounds(path, pen));
        else
            m_painter->strokePath(path, pen);
        return;
    }
    if (!measured(outline.boundingRect()))
        m_painter->fillPath(outline, shading.brush());
}

bool DrawingSurface::segmentOutlines(const QPainterPath& path, double halfWidth, QPainterPath* outline)
{
    // Each cap is a half circle of this many straight pieces: within a twentieth of a pixel for the
    // stage's line widths at the usual pixel ratios.
    constexpr int capSteps = 10;
    struct Turn
    {
        double along;
        double across;
    };
    // The cap's points as seen from the segment's direction: from one side, around the end, to the other.
    static const auto cap = [] {
        std::array<Turn, capSteps + 1> turns {};
        for (int k = 0; k <= capSteps; ++k) {
            const double t = -std::numbers::pi / 2 + std::numbers::pi * k / capSteps;
            turns[static_cast<std::size_t>(k)] = Turn {std::cos(t), std::sin(t)};
        }
        return turns;
    }();
    const int count = path.elementCount();
    if (count == 0 || count % 2 != 0 || halfWidth <= 0)
        return false;
    outline->setFillRule(Qt::WindingFill);
    for (int i = 0; i < count; i += 2) {
        const QPainterPath::Element from = path.elementAt(i);
        const QPainterPath::Element to = path.elementAt(i + 1);
        if (!from.isMoveTo() || !to.isLineTo())
            return false;
        const QPointF a(from.x, from.y);
        const QPointF b(to.x, to.y);
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // A segment of no length is a dot, which still gets its round caps.
        const QPointF along = length > 0 ? (b - a) / length * halfWidth : QPointF(halfWidth, 0);
        const QPointF across(-along.y(), along.x());
        outline->moveTo(b + along * cap[0].along + across * cap[0].across);
        for (int k = 1; k <= capSteps; ++k)
            outline->lineTo(
                b + along * cap[static_cast<std::size_t>(k)].along + across * cap[static_cast<std::size_t>(k)].across);
        for (int k = 0; k <= capSteps; ++k)
            outline->lineTo(
                a - along * cap[static_cast<std::size_t>(k)].along - across * cap[static_cast<std::size_t>(k)].across);
        outline->closeSubpath();
    }
    return true;
}

QPainterPath DrawingSurface::rect(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

QPainterPath DrawingSurface::ellipse(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

QPainterPath DrawingSurface::roundedRect(const QRectF& rect, double radius)
{
    return ContinuousCorners::roundedRect(rect, radius);
}

QPainterPath DrawingSurface::polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    path.closeSubpath();
    return path;
}

} // namespace tidewick
