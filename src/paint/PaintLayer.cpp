#include "paint/PaintLayer.h"

#include <QImage>

#include <cmath>

namespace tidewick {

double PaintLayer::deviceScale(const QPainter& painter)
{
    const QTransform t = painter.deviceTransform();
    const double determinant = std::abs(t.m11() * t.m22() - t.m12() * t.m21());
    return determinant > 0 ? std::sqrt(determinant) : 1.0;
}

void PaintLayer::paint(
    QPainter& painter, const QRectF& bounds, double opacity, const Drawing& draw, const Drawing& mask)
{
    if (!(opacity > 0) || bounds.isEmpty())
        return;
    if (opacity >= 1 && !mask) {
        draw(painter);
        return;
    }

    const QTransform toDevice = painter.deviceTransform();
    QRectF deviceBounds = toDevice.mapRect(bounds);
    if (painter.hasClipping())
        deviceBounds &= toDevice.mapRect(painter.clipBoundingRect());
    const QRect pixels = deviceBounds.toAlignedRect();
    if (pixels.isEmpty())
        return;

    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter group(&layer);
        group.setRenderHints(painter.renderHints());
        group.setTransform(toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        // The group's own clip tells nested painters which part of it will be seen.
        group.setClipRect(toDevice.inverted().mapRect(QRectF(pixels)));
        group.setFont(painter.font());
        draw(group);
        if (mask) {
            group.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            mask(group);
        }
    }

    // Put the buffer down pixel for pixel: undo the world transform so only the device's own mapping
    // (pixel ratio, position in the window) remains, then invert that too.
    painter.save();
    const QTransform deviceOnly = painter.worldTransform().inverted() * toDevice;
    painter.setWorldTransform(deviceOnly.inverted());
    painter.setOpacity(painter.opacity() * std::min(opacity, 1.0));
    painter.drawImage(pixels.topLeft(), layer);
    painter.restore();
}

} // namespace tidewick
