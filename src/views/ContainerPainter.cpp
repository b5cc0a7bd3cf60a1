#include "views/ContainerPainter.h"

#include "paint/ContinuousCorners.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tidewick {

QPainterPath ContainerPainter::shape(const QRectF& rect, double topRadius, double bottomRadius)
{
    return ContinuousCorners::roundedRect(rect, topRadius, bottomRadius);
}

bool ContainerPainter::isWellInside(
    const QRectF& area, const QRectF& rect, double topRadius, double bottomRadius, double margin)
{
    return ContinuousCorners::inset(rect, topRadius, bottomRadius, margin).contains(area);
}

void ContainerPainter::paint(
    QPainter& painter, const QRectF& rect, double topRadius, double bottomRadius, const ContainerDecoration& decoration)
{
    const double border = decoration.borderWidth > 0 && decoration.borderColor.alpha() > 0 ? decoration.borderWidth : 0;
    const QRectF visible = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Well inside the shape all there is to see is black: no edge, no border, and the shadow lies
    // under the fill.
    if (!visible.isEmpty() && isWellInside(visible, rect, topRadius, bottomRadius, border + 1)) {
        painter.fillRect(visible.adjusted(-1, -1, 1, 1), Qt::black);
        painter.restore();
        return;
    }
    const QPainterPath outline = shape(rect, topRadius, bottomRadius);
    // Between the corners the black fill is opaque from a point below the top to a point above the
    // bottom edge, and the shadow there is never seen.
    const double corners = ContinuousCorners::reachPerRadius * std::max(topRadius, bottomRadius) + 1;
    m_shadow.paint(painter, outline, decoration.shadowColor, decoration.shadowRadius, decoration.shadowOffset,
        rect.adjusted(corners, 1, -corners, -1));
    painter.fillPath(outline, Qt::black);
    if (border > 0)
        paintBorder(painter, rect, topRadius, bottomRadius, border, decoration.borderColor);
    painter.restore();
}

// The border covers what a line of its width along the outline inset by half that width would: the
// band between the outline and the outline inset by the full width. It is filled rather than stroked
// because the raster engine widens strokes thinner than a pixel, smearing them past the shape.
void ContainerPainter::paintBorder(
    QPainter& painter, const QRectF& rect, double topRadius, double bottomRadius, double width, const QColor& color)
{
    // The band is kept in the opaque colour and put down at the colour's opacity, so the arrival cue's
    // breathing border (its opacity swings on every frame) reuses one band.
    // Kept apart from the whole pixels the device transform moves it by: the window and the indicators'
    // backdrop see the band at places a whole number of pixels apart, and share one.
    const QTransform toDevice = painter.deviceTransform();
    const QPoint shift(static_cast<int>(std::floor(toDevice.dx())), static_cast<int>(std::floor(toDevice.dy())));
    const QTransform local = toDevice * QTransform::fromTranslate(-shift.x(), -shift.y());
    QColor opaque = color;
    opaque.setAlpha(255);
    if (m_border.isNull() || rect != m_borderRect || topRadius != m_borderTop || bottomRadius != m_borderBottom
        || width != m_borderWidth || opaque != m_borderColor || local != m_borderTransform) {
        m_borderRect = rect;
        m_borderTop = topRadius;
        m_borderBottom = bottomRadius;
        m_borderWidth = width;
        m_borderColor = opaque;
        m_borderTransform = local;
        m_borderPixels = local.mapRect(rect).toAlignedRect();
        m_border = QImage(m_borderPixels.size(), QImage::Format_ARGB32_Premultiplied);
        m_border.fill(Qt::transparent);
        QPainterPath band = shape(rect, topRadius, bottomRadius);
        band.addPath(ContinuousCorners::inset(rect, topRadius, bottomRadius, width));
        band.setFillRule(Qt::OddEvenFill);
        QPainter image(&m_border);
        image.setRenderHint(QPainter::Antialiasing);
        image.setTransform(local * QTransform::fromTranslate(-m_borderPixels.left(), -m_borderPixels.top()));
        image.fillPath(band, opaque);
    }
    // Put down pixel for pixel in device space, where it was drawn.
    painter.save();
    const QTransform deviceOnly = painter.worldTransform().inverted() * toDevice;
    painter.setWorldTransform(deviceOnly.inverted());
    painter.setOpacity(painter.opacity() * color.alphaF());
    painter.drawImage(m_borderPixels.topLeft() + shift, m_border);
    painter.restore();
}

} // namespace tidewick
