// Pixels blended by hand against the raster engine's own: the same bits for source-over at every opacity
// the frame cache uses, for destination-in and for a colour put behind, over opaque and translucent
// pixels, on parts of every width the blend takes in steps of its own and parts cut by either image's
// edge.

#include "paint/PixelBlend.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tidewick::test {
namespace {

// Premultiplied pixels of every kind a sprite holds: clear, opaque and in between.
QImage randomImage(QSize size, std::mt19937& random, bool opaque = false)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int kind = byte(random) % 4;
            const int alpha = opaque || kind == 1 ? 255 : kind == 0 ? 0 : byte(random);
            row[x] = qRgba(byte(random) * alpha / 255, byte(random) * alpha / 255, byte(random) * alpha / 255, alpha);
        }
    }
    return image;
}

// The first pixel where two images differ, or an empty string.
std::string firstDifference(const QImage& expected, const QImage& actual)
{
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (expected.pixel(x, y) != actual.pixel(x, y)) {
                char text[96];
                std::snprintf(
                    text, sizeof text, "pixel %d,%d: %08x, not %08x", x, y, actual.pixel(x, y), expected.pixel(x, y));
                return text;
            }
        }
    }
    return {};
}

TEST(PixelBlend, PutsPiecesOverOthersAsThePainterDoes)
{
    struct Case
    {
        const char* what;
        QSize source;
        QRect part;
        QPoint at;
    };
    const Case cases[] {
        {"a single pixel", {5, 5}, {2, 2, 1, 1}, {3, 4}},
        {"narrower than a step", {9, 4}, {1, 0, 3, 4}, {0, 0}},
        {"a step and a few", {20, 6}, {0, 1, 13, 5}, {7, 2}},
        {"several steps and a few", {40, 7}, {3, 0, 35, 7}, {1, 1}},
        {"whole steps", {32, 3}, {0, 0, 32, 3}, {2, 5}},
        {"cut by the target's left and top", {24, 9}, {0, 0, 24, 9}, {-5, -3}},
        {"cut by the target's right and bottom", {24, 9}, {0, 0, 24, 9}, {30, 8}},
        {"reaching beyond the source", {10, 10}, {6, 6, 10, 10}, {4, 4}},
        {"wholly outside", {10, 10}, {0, 0, 10, 10}, {60, 3}},
    };
    // Every opacity step of the frame cache's fading pieces, and a few in between.
    std::vector<double> opacities {1.0, 0.3, 0.999, 0.001};
    for (int step = 0; step <= 128; step += 3)
        opacities.push_back(step / 128.0);
    std::mt19937 random(14);
    for (const Case& c : cases) {
        for (const bool opaqueBelow : {true, false}) {
            for (const double opacity : opacities) {
                // The painter fills a single pixel at an opacity as a solid colour, rounded its own way, so
                // it would not be the same pixel as the piece around it: that one is left to plain blends.
                if (c.part.size() == QSize(1, 1) && opacity < 1)
                    continue;
                const QImage source = randomImage(c.source, random);
                QImage expected = randomImage(QSize(48, 16), random, opaqueBelow);
                QImage actual = expected.copy();
                {
                    QPainter painter(&expected);
                    painter.setOpacity(opacity);
                    painter.drawImage(c.at, source, c.part);
                }
                PixelBlend::sourceOver(
                    PixelBlend::Rows::of(actual), c.at, source, c.part, PixelBlend::opacityLevel(opacity));
                const std::string difference = firstDifference(expected, actual);
                ASSERT_TRUE(difference.empty()) << c.what << (opaqueBelow ? ", over opaque pixels" : "")
                                                << ", at opacity " << opacity << ": " << difference;
            }
        }
    }
}

TEST(PixelBlend, MasksAndFillsBehindAsThePainterDoes)
{
    std::mt19937 random(15);
    for (const QRect part : {QRect(0, 0, 21, 9), QRect(3, 2, 5, 6), QRect(0, 0, 1, 1)}) {
        const QImage mask = randomImage(QSize(21, 9), random);
        QImage expected = randomImage(QSize(30, 14), random);
        QImage actual = expected.copy();
        const QPoint at(part.width() == 1 ? 29 : 6, 4);
        {
            QPainter painter(&expected);
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.drawImage(at, mask, part);
        }
        PixelBlend::destinationIn(PixelBlend::Rows::of(actual), at, mask, part);
        EXPECT_EQ(firstDifference(expected, actual), "") << "destination-in of " << part.width() << " pixels";
    }
    for (const QColor color : {QColor(Qt::black), QColor(20, 40, 60), QColor(Qt::white)}) {
        QImage expected = randomImage(QSize(30, 14), random);
        QImage actual = expected.copy();
        const QRect rect(-2, 3, 20, 20);
        {
            QPainter painter(&expected);
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            painter.fillRect(rect, color);
        }
        PixelBlend::fillBehind(PixelBlend::Rows::of(actual), rect, color.rgba());
        EXPECT_EQ(firstDifference(expected, actual), "") << "behind " << color.name().toStdString();
    }
}

} // namespace
} // namespace tidewick::test
