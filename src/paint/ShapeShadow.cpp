#include "paint/ShapeShadow.h"

#include "paint/ShadowBlur.h"
#include "paint/PaintLayer.h"

#include <algorithm>
#include <cmath>

namespace tidewick {

void ShapeShadow::paint(QPainter& painter, const QPainterPath& path, const QColor& color, double radius, QPointF offset,
    const QRectF& covered)
{
    if (color.alpha() == 0 || path.isEmpty())
        return;
    const double scale = PaintLayer::deviceScale(painter);
    const bool offsetMatters = m_top == Top::hangs && offset != m_offset;
    if (m_image.isNull() || path != m_path || color != m_color || radius != m_radius || scale != m_scale
        || offsetMatters)
        render(path, color, radius, offset, scale);
    if (m_image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = m_target.translated(offset);
    // The covered part shrunk to whole device pixels, and the bands around it (above and below across
    // the whole width, beside it in between) each drawn through a clip of its own: the image lands the
    // same way in every band, so they meet without a seam.
    const QTransform toDevice = painter.deviceTransform();
    const QRectF coveredPixels = toDevice.mapRect(covered);
    const QRectF inner(QPointF(std::ceil(coveredPixels.left()), std::ceil(coveredPixels.top())),
        QPointF(std::floor(coveredPixels.right()), std::floor(coveredPixels.bottom())));
    const QRectF outer = toDevice.mapRect(target).toAlignedRect();
    if (covered.isEmpty() || inner.width() < 1 || inner.height() < 1 || !outer.contains(inner)
        || toDevice.isRotating()) {
        painter.drawImage(target, m_image);
        painter.restore();
        return;
    }
    const QRectF bands[] = {
        QRectF(outer.topLeft(), QPointF(outer.right(), inner.top())),
        QRectF(QPointF(outer.left(), inner.bottom()), outer.bottomRight()),
        QRectF(QPointF(outer.left(), inner.top()), inner.bottomLeft()),
        QRectF(inner.topRight(), QPointF(outer.right(), inner.bottom())),
    };
    const QTransform fromDevice = toDevice.inverted();
    for (const QRectF& band : bands) {
        if (band.isEmpty())
            continue;
        painter.save();
        painter.setClipRect(fromDevice.mapRect(band), Qt::IntersectClip);
        painter.drawImage(target, m_image);
        painter.restore();
    }
    painter.restore();
}

void ShapeShadow::render(const QPainterPath& path, const QColor& color, double radius, QPointF offset, double scale)
{
    m_path = path;
    m_color = color;
    m_radius = radius;
    m_offset = offset;
    m_scale = scale;
    m_image = {};

    const double sigma = std::max(radius, 0.0);
    // A wide blur hides all detail, so it is rendered at a lower density (and scaled up smoothly);
    // the shape itself is always drawn crisp over it.
    const double density = std::min(scale, std::max(0.25, 4.0 / std::max(sigma, 1e-3)));
    const double margin = std::ceil(3.0 * sigma) + 1.0;
    const QRectF bounds = path.boundingRect().adjusted(-margin, -margin, margin, margin);
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(bounds.width() * density))),
        std::max(1, static_cast<int>(std::ceil(bounds.height() * density))));
    if (pixels.width() > 8192 || pixels.height() > 8192)
        return;

    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter mask(&alpha);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.scale(density, density);
        mask.translate(-bounds.topLeft());
        mask.fillPath(path, Qt::black);
    }
    ShadowBlur::blur(alpha, sigma * density);

    QImage tinted(pixels, QImage::Format_ARGB32_Premultiplied);
    const QRgb premultiplied = qPremultiply(color.rgba());
    const int r = qRed(premultiplied), g = qGreen(premultiplied), b = qBlue(premultiplied), a = qAlpha(premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* source = alpha.constScanLine(y);
        auto* target = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const int coverage = source[x];
            target[x] = qRgba((r * coverage + 127) / 255, (g * coverage + 127) / 255, (b * coverage + 127) / 255,
                (a * coverage + 127) / 255);
        }
    }
    m_target = QRectF(bounds.topLeft(), QSizeF(pixels.width() / density, pixels.height() / density));
    if (m_top == Top::hangs)
        fadeInBelowTop(tinted, density, std::max(sigma, 1.0));
    m_image = std::move(tinted);
}

// Nothing above the shape's top, then a smooth rise over `fade` points to the shadow's full strength,
// with no step at either end that the eye could take for an edge.
void ShapeShadow::fadeInBelowTop(QImage& image, double density, double fade) const
{
    const double top = m_path.boundingRect().top();
    for (int y = 0; y < image.height(); ++y) {
        const double below = m_target.top() + m_offset.y() + (y + 0.5) / density - top;
        const double t = std::clamp(below / fade, 0.0, 1.0);
        const int strength = static_cast<int>(std::lround(255 * t * t * (3 - 2 * t)));
        if (strength == 255)
            continue;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba((qRed(p) * strength + 127) / 255, (qGreen(p) * strength + 127) / 255,
                (qBlue(p) * strength + 127) / 255, (qAlpha(p) * strength + 127) / 255);
        }
    }
}

} // namespace tidewick
