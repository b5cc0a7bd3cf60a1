/*
 * Builds the brushes that paths are painted with, and does the colour arithmetic that goes with
 * them. Both gradient factories set their geometry first, then share one helper that spaces the
 * stops, and wrap the finished gradient in a brush. The colour helpers hold no state and return
 * new colours.
 */
#include "paint/Shading.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>

namespace tidewick {

namespace {

void setEvenStops(QGradient& gradient, const QList<QColor>& colors)
{
    // Without stops, Qt falls back to a gradient from black to white.
    if (colors.isEmpty())
        return;
    // A lone colour goes at both ends, since the spacing below would divide by zero.
    if (colors.size() == 1) {
        gradient.setColorAt(0, colors.front());
        gradient.setColorAt(1, colors.front());
        return;
    }
    // Three colours land at 0, 0.5 and 1.
    for (qsizetype i = 0; i < colors.size(); ++i)
        gradient.setColorAt(static_cast<double>(i) / static_cast<double>(colors.size() - 1), colors[i]);
}

} // namespace

Shading Shading::color(const QColor& color)
{
    return Shading(QBrush(color));
}

Shading Shading::linearGradient(const QList<QColor>& colors, QPointF start, QPointF end)
{
    QLinearGradient gradient(start, end);
    gradient.setSpread(QGradient::PadSpread);
    setEvenStops(gradient, colors);
    return Shading(QBrush(gradient));
}

Shading Shading::radialGradient(const QList<QColor>& colors, QPointF center, double startRadius, double endRadius)
{
    // Qt's focal radius is where the first stop sits, so the colours run from the start radius outwards.
    QRadialGradient gradient(center, std::max(endRadius, 0.0), center, std::clamp(startRadius, 0.0, endRadius));
    gradient.setSpread(QGradient::PadSpread);
    setEvenStops(gradient, colors);
    return Shading(QBrush(gradient));
}

// Clamps each channel rather than `t`, so a `t` outside 0 to 1 extrapolates: 0.2 towards 0.6 at
// 1.5 gives 0.8.
QColor Shading::mix(const QColor& from, const QColor& to, double t)
{
    auto channel = [t](float a, float b) { return static_cast<float>(std::clamp(a + (b - a) * t, 0.0, 1.0)); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
        channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

QColor Shading::withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QColor Shading::rgb(double red, double green, double blue)
{
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
}

} // namespace tidewick
