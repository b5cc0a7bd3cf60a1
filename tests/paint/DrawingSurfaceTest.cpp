// The stage's canvas measuring what it would paint: the bounds a sprite of a drawing is given.

#include "paint/DrawingSurface.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tidewick::test {
namespace {

// The smallest rectangle (points) holding every pixel `draw` touches on an image at `scale`.
QRectF paintedBounds(const std::function<void(DrawingSurface&)>& draw, double scale)
{
    // The origin sits in the middle of an 80 by 80 point canvas, so a drawing may use coordinates
    // from -40 to 40. Paint outside that range would be clipped and missing from the result.
    const QPointF origin(40, 40);
    QImage image(QSize(80, 80) * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        // Scaling comes before translating, so the origin is counted in points: a point p lands on
        // pixel (p + 40) * scale.
        painter.scale(scale, scale);
        painter.translate(origin);
        DrawingSurface surface(painter);
        draw(surface);
    }
    QRect pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Even the faintest antialiased pixel counts as painted.
            if (qAlpha(image.pixel(x, y)) > 0)
                pixels |= QRect(x, y, 1, 1);
        }
    }
    // This undoes the painter's transform. The ellipse's left edge at -5 starts at pixel 70 at
    // scale 2, and 70 / 2 - 40 gives -5 again.
    return QRectF(QPointF(pixels.topLeft()) / scale - origin, QSizeF(pixels.size()) / scale);
}

TEST(DrawingSurface, MeasuringHoldsEverythingTheDrawingPaints)
{
    struct Case
    {
        const char* name;
        std::function<void(DrawingSurface&)> draw;
    };
    const std::vector<Case> cases {
        {"an ellipse", [](DrawingSurface& s) { s.fillEllipse(QRectF(-5, -3, 10, 6), Qt::white); }},
        {"a mitred triangle's stroke",
            [](DrawingSurface& s) {
                // Edges joined at the base meet at about 17 degrees, where a full mitre would
                // reach about 5.2 points past the tip, against 0.75 for half the stroke's width.
                s.stroke(DrawingSurface::polygon({{-10, 0}, {0, -3}, {10, 0}}), Shading::color(Qt::white), 1.5);
            }},
        {"round-capped arms",
            [](DrawingSurface& s) {
                QPainterPath arms;
                arms.moveTo(-4.8, -8.8);
                arms.lineTo(-7.8, -12.6);
                arms.moveTo(4.8, -9);
                arms.lineTo(7.8, -12.6);
                s.strokeRound(arms, Shading::color(Qt::white), 2.2);
            }},
        {"a curve with round caps",
            [](DrawingSurface& s) {
                QPainterPath curve;
                curve.moveTo(-6, 0);
                // The control points lie at -8 and 8, but the curve itself swings only about 2.3
                // points to either side.
                curve.cubicTo(-2, -8, 2, 8, 6, 0);
                s.strokeRound(curve, Shading::color(Qt::white), 2);
            }},
        {"a gradient-filled rounded rectangle and a dot",
            [](DrawingSurface& s) {
                s.fill(DrawingSurface::roundedRect(QRectF(-8, -20, 16, 11), 2),
                    Shading::linearGradient({Qt::white, Qt::red}, {0, -20}, {0, -9}));
                // The dot lies apart from the rectangle, so the bounds must unite both shapes,
                // from (-8, -20) to (14, 5).
                s.fillEllipse(QRectF(12, 3, 2, 2), Qt::white);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF measured = DrawingSurface::measure(c.draw);
        ASSERT_FALSE(measured.isEmpty());
        for (const double scale : {1.0, 2.0}) {
            // Antialiased edges reach at most one pixel beyond the exact outline.
            const QRectF room = measured.adjusted(-1 / scale, -1 / scale, 1 / scale, 1 / scale);
            EXPECT_TRUE(room.contains(paintedBounds(c.draw, scale))) << scale;
        }
    }
    // A drawing that paints nothing measures as a null rectangle.
    EXPECT_TRUE(DrawingSurface::measure([](DrawingSurface&) {}).isNull());
}

} // namespace
} // namespace tidewick::test
