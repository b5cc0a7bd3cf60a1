#pragma once

// The soft shadow a filled shape casts: its silhouette in one colour, blurred like a Gaussian whose
// standard deviation is the shadow radius, and moved by an offset. The blurred image is kept and only
// rendered again when the shape, colour, radius or pixel density change. A shape that hangs from the
// top edge of its window (the panel from the top of the screen) casts nothing above that edge: its
// shadow fades in below it, so the window's edge never cuts it with a line.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

namespace tidewick {

class ShapeShadow
{
public:
    /// Where the shape stands: free on all sides, or hanging from the line through its top.
    enum class Top
    {
        free,
        hangs
    };

    explicit ShapeShadow(Top top = Top::free)
        : m_top(top)
    { }

    /// Draws the shadow of `path` (in `painter`'s coordinates) under whatever is drawn next. Nothing is
    /// drawn inside `covered`, which the caller paints over with something opaque right after: most of a
    /// big shape's shadow lies under the shape itself.
    void paint(QPainter& painter, const QPainterPath& path, const QColor& color, double radius, QPointF offset,
        const QRectF& covered = QRectF());

private:
    void render(const QPainterPath& path, const QColor& color, double radius, QPointF offset, double scale);
    void fadeInBelowTop(QImage& image, double density, double fade) const;

    Top m_top;
    QPainterPath m_path;
    QColor m_color;
    double m_radius = -1;
    QPointF m_offset; // only a hanging shadow's fade depends on it
    double m_scale = 0;
    QImage m_image;
    QRectF m_target; // where m_image lands, before the offset
};

} // namespace tidewick
