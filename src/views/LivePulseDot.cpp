#include "views/LivePulseDot.h"

#include "paint/Shading.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tidewick {

namespace {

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
        const double scale = std::lerp(0.7, 1.85, pulse);
        QPen pen(Shading::withOpacity(base, std::lerp(0.85, 0.0, pulse) * attention), 1.5 * scale);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle(centre, frameSize * scale));
    }

    // Glow: its colour gets stronger with the cue, the layer fades as it swells.
    const double glowScale = std::lerp(0.75, std::lerp(1.35, 1.6, attention), pulse);
    const double glowColorOpacity = std::lerp(0.38, 0.55, attention);
    const double glowLayerOpacity = std::lerp(0.82, 0.0, pulse);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Shading::withOpacity(base, glowColorOpacity * glowLayerOpacity));
    painter.drawEllipse(circle(centre, 12.0 * glowScale));

    const QRectF core = circle(centre, std::lerp(7.0, 8.0, attention));
    if (attention > 0) {
        if (core != m_core || m_corePath.isEmpty()) {
            m_core = core;
            m_corePath = QPainterPath();
            m_corePath.addEllipse(core);
        }
        m_coreShadow.paint(painter, m_corePath, Shading::withOpacity(base, 0.9 * attention), 4.0, QPointF());
    }
    painter.setBrush(base);
    painter.drawEllipse(core);
    painter.restore();
}

} // namespace tidewick
