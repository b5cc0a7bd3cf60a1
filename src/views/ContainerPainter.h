#pragma once

// The notch container's background: the black continuous-corner shape, the border drawn just inside
// its edge and the shadow it casts around itself. When only part of the container is repainted (the
// pulse dot breathing), it draws no more than that part needs.

#include "views/ContainerDecoration.h"
#include "paint/ShapeShadow.h"

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QTransform>

class QPainter;

namespace tidewick {

class ContainerPainter
{
public:
    /// The container's outline for `rect` with the given top and bottom corner radii.
    static QPainterPath shape(const QRectF& rect, double topRadius, double bottomRadius);

    /// Whether `area` lies inside the container's outline with `margin` to spare on every side.
    static bool isWellInside(
        const QRectF& area, const QRectF& rect, double topRadius, double bottomRadius, double margin);

    /// Draws shadow, black fill and inside border of the container in `rect`.
    void paint(QPainter& painter, const QRectF& rect, double topRadius, double bottomRadius,
        const ContainerDecoration& decoration);

private:
    void paintBorder(QPainter& painter, const QRectF& rect, double topRadius, double bottomRadius, double width,
        const QColor& color);

    // The container hangs from the top of the panel's window.
    ShapeShadow m_shadow {ShapeShadow::Top::hangs};

    // The border as drawn last, in device pixels. A translucent fill costs the raster engine in
    // proportion to the area its path spans, and the border spans the whole container, so the drawn
    // band is kept and put down again while nothing about it changes.
    QImage m_border;
    QRect m_borderPixels;
    QRectF m_borderRect;
    double m_borderTop = -1;
    double m_borderBottom = -1;
    double m_borderWidth = -1;
    QColor m_borderColor;
    QTransform m_borderTransform;
};

} // namespace tidewick
