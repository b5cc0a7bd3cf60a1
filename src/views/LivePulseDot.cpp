#include "views/LivePulseDot.h"

#include <QPainter>

#include <algorithm>

namespace tidewick {

namespace {

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QRectF circle(QPointF centre, double diameter)
{
    return QRectF(centre.x() - diameter / 2.0, centre.y() - diameter / 2.0, diameter, diameter);
}

} // namespace

QColor LivePulseDot::baseColor(bool isHealthy)
{
    return isHealthy ? QColor::fromRgbF(0.22f, 0.92f, 0.50f) : QColor::fromRgbF(0.98f, 0.68f, 0.20f);
}

void LivePulseDot::paint(QPainter& painter, QPointF centre, double pulse, bool isHealthy, double attention)
{
    const QColor base = baseColor(isHealthy);
    pulse = std::clamp(pulse, 0.0, 1.0);
    attention = std::clamp(attention, 0.0, 1.0);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The ripple ring exists only with the cue; it fades in and out with it. Scaling the whole ring
    // scales its line as well, as scaling a drawn layer does.
    if (attention > 0) {
        const double scale = mix(0.7, 1.85, pulse);
        QPen pen(withOpacity(base, mix(0.85, 0.0, pulse) * attention), 1.5 * scale);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle(centre, frameSize * scale));
    }

    // Glow: its colour gets stronger with the cue, the layer fades as it swells.
    const double glowScale = mix(0.75, mix(1.35, 1.6, attention), pulse);
    const double glowColorOpacity = mix(0.38, 0.55, attention);
    const double glowLayerOpacity = mix(0.82, 0.0, pulse);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(base, glowColorOpacity * glowLayerOpacity));
    painter.drawEllipse(circle(centre, 12.0 * glowScale));

    const QRectF core = circle(centre, mix(7.0, 8.0, attention));
    if (attention > 0) {
        if (core != m_core || m_corePath.isEmpty()) {
            m_core = core;
            m_corePath = QPainterPath();
            m_corePath.addEllipse(core);
        }
        m_coreShadow.paint(painter, m_corePath, withOpacity(base, 0.9 * attention), 4.0, QPointF());
    }
    painter.setBrush(base);
    painter.drawEllipse(core);
    painter.restore();
}

} // namespace tidewick
