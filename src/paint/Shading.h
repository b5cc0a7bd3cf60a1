#pragma once

// What a path is filled or stroked with, on the stage or the panel: a solid colour, or a two-or-more-stop
// linear or radial gradient that is clamped beyond its ends.

#include <QBrush>
#include <QColor>
#include <QList>
#include <QPointF>

namespace tidewick {

class Shading
{
public:
    /// A solid colour (sRGB with its opacity).
    static Shading color(const QColor& color);

    /// Evenly spaced `colors` from `start` to `end`, the end colours held beyond them.
    static Shading linearGradient(const QList<QColor>& colors, QPointF start, QPointF end);

    /// Evenly spaced `colors` around `center` from `startRadius` to `endRadius`, the end colours held
    /// inside and outside.
    static Shading radialGradient(const QList<QColor>& colors, QPointF center, double startRadius, double endRadius);

    /// `color` with its alpha multiplied by `opacity`.
    static QColor withOpacity(QColor color, double opacity);

    /// The colour's white at `opacity`.
    static QColor white(double opacity = 1.0) { return withOpacity(Qt::white, opacity); }

    /// Black at `opacity`.
    static QColor black(double opacity = 1.0) { return withOpacity(Qt::black, opacity); }

    /// The colour `t` of the way from `from` to `to`, each sRGB component and the opacity mixed alike.
    static QColor mix(const QColor& from, const QColor& to, double t);

    /// An opaque sRGB colour from components in 0…1.
    static QColor rgb(double red, double green, double blue);

    /// The brush that paints this shading.
    const QBrush& brush() const { return m_brush; }

private:
    explicit Shading(QBrush brush)
        : m_brush(std::move(brush))
    { }

    QBrush m_brush;
};

} // namespace tidewick
