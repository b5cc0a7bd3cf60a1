#include "views/MiniWalkingStickFigure.h"

#include "paint/ContinuousCorners.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace tidewick {

double MiniWalkingStickFigure::lift(long long step, bool isWalking)
{
    if (!isWalking)
        return 0.0;
    return 1.4 * std::sin(std::numbers::pi * phase(step) / stepsPerHop);
}

int MiniWalkingStickFigure::phase(long long step)
{
    return static_cast<int>((step % stepsPerHop + stepsPerHop) % stepsPerHop);
}

void MiniWalkingStickFigure::paint(QPainter& painter, const QRectF& frame, long long step, bool isWalking)
{
    paintLifted(painter, frame, lift(step, isWalking));
}

void MiniWalkingStickFigure::paintLifted(QPainter& painter, const QRectF& frame, double lift)
{
    const double w = frame.width();
    const double h = frame.height();
    const double cx = w / 2.0;
    const double base = h - 1.0 - lift;

    // The body's outline is the same in every frame; only where it stands changes, so it is built once
    // about the figure's own origin (the middle of its base line).
    static const QPainterPath body = ContinuousCorners::roundedRect(QRectF(-3.2, -6.0, 6.4, 5.8), 2.6, 2.6);

    painter.save();
    painter.translate(frame.left() + cx, frame.top() + base);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.42f, 0.92f, 0.66f));
    painter.drawPath(body);
    painter.setBrush(QColor::fromRgbF(1.0f, 0.92f, 0.85f));
    painter.drawEllipse(QRectF(-3.0, -11.4, 6.0, 6.0));
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(-1.5, -9.0, 1.1, 1.2));
    painter.drawEllipse(QRectF(0.5, -9.0, 1.1, 1.2));
    painter.restore();
}

} // namespace tidewick
