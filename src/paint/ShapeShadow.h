#pragma once

// The soft shadow a filled shape casts: its silhouette in one colour, blurred like a Gaussian whose
// standard deviation is the shadow radius, and moved by an offset. The blurred image is kept and only
// rendered again when the shape, colour, radius or pixel density change.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

namespace tidewick {

class ShapeShadow
{
public:
    /// Draws the shadow of `path` (in `painter`'s coordinates) under whatever is drawn next.
    void paint(QPainter& painter, const QPainterPath& path, const QColor& color, double radius, QPointF offset);

private:
    void render(const QPainterPath& path, const QColor& color, double radius, double scale);

    QPainterPath m_path;
    QColor m_color;
    double m_radius = -1;
    double m_scale = 0;
    QImage m_image;
    QRectF m_target; // where m_image lands, before the offset
};

} // namespace tidewick
