// The symbol images: every symbol of the table renders in the tint asked for, at the density asked for.

#include "platform/SymbolImages.h"
#include "support/ImageProbe.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tidewick::test {
namespace {

// Checks colour and opacity pixel by pixel instead of against stored pictures, so a redrawn symbol
// still passes as long as it keeps the tint and the frame size.
TEST(SymbolImages, EveryTableSymbolRendersTintedAtTheRequestedDensity)
{
    const QColor tint = QColor::fromRgbF(0.98f, 0.65f, 0.18f);
    for (double dpr : {1.0, 2.0}) {
        for (const QString& name : SymbolImages::names()) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(dpr));
            const QPixmap pixmap = SymbolImages::pixmap(name, 10, tint, dpr);
            ASSERT_FALSE(pixmap.isNull());
            // The width counts device pixels, so it doubles when the ratio goes from 1 to 2.
            EXPECT_EQ(pixmap.width(), std::lround(10 * SymbolImages::frameScale * dpr));
            EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), dpr);
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            int strongest = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    QColor c = image.pixelColor(x, y);
                    strongest = std::max(strongest, c.alpha());
                    // Faint edge pixels are skipped, since rounding at low alpha distorts their
                    // colour. Alpha is then set to full so that only the colour is compared with
                    // the opaque tint.
                    if (c.alpha() >= 128) {
                        c.setAlpha(255);
                        EXPECT_TRUE(near(c, tint, 2));
                    }
                }
            }
            // Without this a fully transparent image would pass, as the loop would have compared
            // nothing.
            EXPECT_GT(strongest, 200);
        }
    }
    // Adding or removing a symbol means changing this count.
    EXPECT_EQ(SymbolImages::names().size(), 22);
    EXPECT_TRUE(SymbolImages::pixmap(QStringLiteral("no.such.symbol"), 10, tint, 1).isNull());
    EXPECT_TRUE(SymbolImages::pixmap(QStringLiteral("globe"), 0, tint, 1).isNull());
    const QPixmap translucent = SymbolImages::pixmap(QStringLiteral("xmark"), 10, QColor::fromRgbF(1, 1, 1, 0.6f), 2);
    int maximum = 0;
    const QImage xmark = translucent.toImage();
    for (int y = 0; y < xmark.height(); ++y)
        for (int x = 0; x < xmark.width(); ++x)
            maximum = std::max(maximum, xmark.pixelColor(x, y).alpha());
    // The tint's own alpha carries over: 0.6 * 255 is 153, so the strongest pixel must lie between
    // 152 and 154.
    EXPECT_NEAR(maximum, 0.6 * 255, 1);
    EXPECT_TRUE(SymbolImages::licenseText().contains("MIT License"));
}

} // namespace
} // namespace tidewick::test
