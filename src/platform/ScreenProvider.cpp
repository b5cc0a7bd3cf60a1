/*
 * Converts between Qt's y-down desktop coordinates and y-up ones based at the primary screen's
 * bottom-left corner, reading that screen's geometry afresh on each call.
 */
#include "platform/ScreenProvider.h"

#include <cmath>

namespace tidewick {

QRect ScreenProvider::toQtGeometry(const QRectF& yUp) const
{
    const QRectF primary = primaryScreenQtGeometry();
    // The y-up top edge becomes Qt's y: with a primary screen 1080 high at 0,0, y 100 and height
    // 50 give 930.
    const QRectF qt(
        yUp.x() + primary.x(), primary.y() + primary.height() - (yUp.y() + yUp.height()), yUp.width(), yUp.height());
    return QRect(static_cast<int>(std::lround(qt.x())), static_cast<int>(std::lround(qt.y())),
        static_cast<int>(std::lround(qt.width())), static_cast<int>(std::lround(qt.height())));
}

QRectF ScreenProvider::fromQtGeometry(const QRectF& qt) const
{
    const QRectF primary = primaryScreenQtGeometry();
    return QRectF(
        qt.x() - primary.x(), primary.y() + primary.height() - (qt.y() + qt.height()), qt.width(), qt.height());
}

QPointF ScreenProvider::fromQtPoint(const QPointF& qt) const
{
    const QRectF primary = primaryScreenQtGeometry();
    // A point has no height to subtract.
    return QPointF(qt.x() - primary.x(), primary.y() + primary.height() - qt.y());
}

} // namespace tidewick
