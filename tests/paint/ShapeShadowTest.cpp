// The soft shadow under a shape, on offscreen renders.

#include "paint/ContinuousCorners.h"
#include "paint/ShapeShadow.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tidewick::test {
namespace {

// Left out under the part the shape covers next, the shadow shows exactly as drawn whole: no seam where
// its bands meet, at whole and fractional pixel ratios, in a window moved by a fractional offset.
TEST(ShapeShadow, LeftOutUnderTheShapeItLooksAsDrawnWhole)
{
    const QRectF rect(30.5, 0, 240, 150);
    const QPainterPath shape = ContinuousCorners::roundedRect(rect, 20);
    const QRectF covered = rect.adjusted(33, 1, -33, -1);
    for (const double dpr : {1.0, 1.5, 2.0}) {
        for (const ShapeShadow::Top top : {ShapeShadow::Top::free, ShapeShadow::Top::hangs}) {
            SCOPED_TRACE(::testing::Message() << "at " << dpr << (top == ShapeShadow::Top::hangs ? " hanging" : ""));
            const auto draw = [&](const QRectF& leftOut) {
                QImage image(QSize(300, 220) * dpr, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(dpr);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                ShapeShadow shadow(top);
                shadow.paint(painter, shape, QColor(0, 0, 0, 115), 18, QPointF(0, 8), leftOut);
                painter.fillPath(shape, Qt::black);
                return image;
            };
            const QImage whole = draw(QRectF());
            const QImage banded = draw(covered);
            int worst = 0;
            for (int y = 0; y < whole.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(banded.constScanLine(y));
                for (int x = 0; x < whole.width(); ++x)
                    worst = std::max({worst, std::abs(qAlpha(a[x]) - qAlpha(b[x])), std::abs(qRed(a[x]) - qRed(b[x]))});
            }
            EXPECT_EQ(worst, 0);
        }
    }
}

} // namespace
} // namespace tidewick::test
