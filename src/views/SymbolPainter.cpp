/*
 * Fetches a tinted symbol at the painter's device scale and draws it at its own logical size
 * around the frame's centre, without stretching or clipping it to the frame.
 */
#include "views/SymbolPainter.h"

#include "platform/SymbolImages.h"
#include "paint/PaintLayer.h"

#include <QPainter>
#include <QPixmap>

namespace tidewick {

double SymbolPainter::side(double pointSize)
{
    return pointSize * SymbolImages::frameScale;
}

void SymbolPainter::paint(
    QPainter& painter, const QString& name, double pointSize, const QColor& color, const QRectF& frame)
{
    const double scale = PaintLayer::deviceScale(painter);
    const QPixmap pixmap = SymbolImages::pixmap(name, pointSize, color, scale);
    if (pixmap.isNull())
        return;
    const QSizeF size = pixmap.deviceIndependentSize();
    const QPointF topLeft(frame.center().x() - size.width() / 2.0, frame.center().y() - size.height() / 2.0);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Target in logical units, source in pixels: 40 pixels at ratio 2 fill 20 units.
    painter.drawPixmap(QRectF(topLeft, size), pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

} // namespace tidewick
