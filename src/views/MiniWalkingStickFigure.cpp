#include "views/MiniWalkingStickFigure.h"

#include "views/ContinuousRoundedRect.h"

#include <QPainter>

#include <cmath>

namespace tidewick {

double MiniWalkingStickFigure::lift(double seconds, bool isWalking)
{
    return isWalking ? 1.4 * std::abs(std::sin(7.5 * seconds)) : 0.0;
}

void MiniWalkingStickFigure::paint(QPainter& painter, const QRectF& frame, double seconds, bool isWalking)
{
    const double w = frame.width();
    const double h = frame.height();
    const double cx = w / 2.0;
    const double base = h - 1.0 - lift(seconds, isWalking);

    painter.save();
    painter.translate(frame.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.42f, 0.92f, 0.66f));
    painter.drawPath(ContinuousRoundedRect::path(QRectF(cx - 3.2, base - 6.0, 6.4, 5.8), 2.6, 2.6));
    painter.setBrush(QColor::fromRgbF(1.0f, 0.92f, 0.85f));
    painter.drawEllipse(QRectF(cx - 3.0, base - 11.4, 6.0, 6.0));
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(cx - 1.5, base - 9.0, 1.1, 1.2));
    painter.drawEllipse(QRectF(cx + 0.5, base - 9.0, 1.1, 1.2));
    painter.restore();
}

} // namespace tidewick
