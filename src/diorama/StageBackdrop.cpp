/*
 * Builds one rounded outline and uses it both to fill the stage with its gradient and to make the
 * mask for clipping; the border follows a slightly smaller copy. Shapes are in points from the
 * stage's top left, and the pixel helpers apply the device scale. Nothing is kept between calls.
 */
#include "diorama/StageBackdrop.h"

#include "paint/ContinuousCorners.h"
#include "diorama/PlazaStageLayout.h"

#include <QPainter>

#include <cmath>

namespace tidewick {

QPainterPath StageBackdrop::shape(QSizeF size)
{
    return ContinuousCorners::roundedRect(QRectF(QPointF(0, 0), size), cornerRadius);
}

Shading StageBackdrop::gradient(PlazaTheme theme, QSizeF size)
{
    const auto [inner, outer] = PlazaStageLayout::backdropColors(theme);
    return Shading::radialGradient({inner, outer}, QPointF(size.width() / 2, size.height() / 2), 10, 220);
}

void StageBackdrop::paintBackdrop(DrawingSurface& surface, PlazaTheme theme, QSizeF size)
{
    surface.fill(shape(size), gradient(theme, size));
}

void StageBackdrop::paintBorder(DrawingSurface& surface, QSizeF size)
{
    // The path moves in by 0.375 and its radius shrinks by as much, to 11.625, so the line stays
    // inside the edge and parallel to it round the corners.
    const double inset = borderWidth / 2;
    const QRectF rect = QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
    surface.stroke(
        ContinuousCorners::roundedRect(rect, cornerRadius - inset), Shading::color(Shading::white(0.09)), borderWidth);
}

QImage StageBackdrop::mask(QSizeF size, QSize pixels, double deviceScale)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(deviceScale, deviceScale);
    painter.fillPath(shape(size), Qt::black);
    return image;
}

int StageBackdrop::cornerPixels(double deviceScale)
{
    return static_cast<int>(std::ceil((cornerRadius * ContinuousCorners::reachPerRadius + 1) * deviceScale)) + 1;
}

} // namespace tidewick
