#pragma once

// The stage's canvas: the few path and painting operations its scenes (and the panel's sprites) use,
// over a QPainter. Points are stage points (origin top left, y down); later operations cover earlier
// ones; colours blend in gamma-encoded sRGB, as QPainter does.

#include "paint/Shading.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <initializer_list>

class QPainter;

namespace tidewick {

class DrawingSurface
{
public:
    /// Paints through `painter`, which keeps its transform; antialiasing is switched on.
    explicit DrawingSurface(QPainter& painter);

    /// The bounds (stage points) of everything `draw` paints, strokes included, found without painting:
    /// what a sprite of that drawing must hold.
    static QRectF measure(const std::function<void(DrawingSurface&)>& draw);

    /// The painter underneath, for drawing the surface's operations do not cover; a measuring surface
    /// has none.
    QPainter& painter() const { return *m_painter; }

    /// Fills `path` (non-zero winding) with `shading`.
    void fill(const QPainterPath& path, const Shading& shading);

    /// Fills `path` with a solid colour.
    void fill(const QPainterPath& path, const QColor& color);

    /// Fills the ellipse inscribed in `rect` with a solid colour.
    void fillEllipse(const QRectF& rect, const QColor& color);

    /// Strokes `path` with butt caps, miter joins (limit 10) and `lineWidth`.
    void stroke(const QPainterPath& path, const Shading& shading, double lineWidth);

    /// Strokes `path` with round caps and `lineWidth`.
    void strokeRound(const QPainterPath& path, const Shading& shading, double lineWidth);

    /// A rectangle path.
    static QPainterPath rect(const QRectF& rect);

    /// The ellipse inscribed in `rect`.
    static QPainterPath ellipse(const QRectF& rect);

    /// A rounded rectangle with continuous corners of `radius`.
    static QPainterPath roundedRect(const QRectF& rect, double radius);

    /// A closed polygon through `points`.
    static QPainterPath polygon(std::initializer_list<QPointF> points);

    /// The round-capped outline of every segment of `path` of `halfWidth`, when the path is nothing but
    /// separate straight segments (a move followed by one line, each); false otherwise.
    static bool segmentOutlines(const QPainterPath& path, double halfWidth, QPainterPath* outline);

private:
    explicit DrawingSurface(QRectF* bounds);

    // Adds `rect` to the measured bounds; true when this surface measures rather than paints.
    bool measured(const QRectF& rect);

    QPainter* m_painter = nullptr;
    QRectF* m_bounds = nullptr;
};

} // namespace tidewick
