#include "views/SectionSnapshot.h"

#include <algorithm>
#include <cmath>

namespace tidewick {

void SectionSnapshot::render(const QRectF& area, double deviceScale, const Drawing& draw)
{
    const QSize pixels = (area.size() * deviceScale).toSize().expandedTo(QSize(1, 1));
    // One image for every opening of the panel, while its size stays.
    if (m_image.size() != pixels)
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(deviceScale, deviceScale);
    painter.translate(-area.topLeft());
    painter.setClipRect(area);
    draw(painter);
}

void SectionSnapshot::paint(QPainter& painter, QPointF topLeft, double opacity) const
{
    if (m_image.isNull() || !(opacity > 0))
        return;
    // Where the first pixel lands on the device, to the nearest whole pixel; then put down with the
    // world transform undone, so only the device's own mapping would remain, and that undone too.
    const QTransform toDevice = painter.deviceTransform();
    const QPointF at = toDevice.map(topLeft);
    const QPoint pixel(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())));
    painter.save();
    const QTransform deviceOnly = painter.worldTransform().inverted() * toDevice;
    painter.setWorldTransform(deviceOnly.inverted());
    painter.setOpacity(painter.opacity() * std::min(opacity, 1.0));
    painter.drawImage(pixel, m_image);
    painter.restore();
}

} // namespace tidewick
