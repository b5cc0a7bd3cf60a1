/*
 * Reduces rendered images to values a test can assert on: one pixel's colour, a channel-by-channel
 * closeness check, or a summary of how two whole images differ. The functions keep no state, and
 * the assertion and the shorter pixel lookup rest on their plainer counterparts.
 */
#include "support/ImageProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tidewick::test {

QColor pixelAt(const QImage& image, QPointF point, double scale)
{
    // At scale 2, x 10.5 is column 21. Floor sends -0.2 to -1, which the clamp brings to 0, and in
    // an image 100 pixels wide x 50 gives 100 and reads column 99. The image must not be empty, or
    // the clamp's bounds would cross.
    const int x = std::clamp(static_cast<int>(std::floor(point.x() * scale)), 0, image.width() - 1);
    const int y = std::clamp(static_cast<int>(std::floor(point.y() * scale)), 0, image.height() - 1);
    return image.pixelColor(x, y);
}

QColor pixelAt(const QImage& image, QPointF point)
{
    return pixelAt(image, point, image.devicePixelRatio());
}

bool within(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

::testing::AssertionResult near(const QColor& seen, const QColor& expected, int tolerance)
{
    if (within(seen, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << seen.name(QColor::HexArgb).toStdString() << " is not within " << tolerance
                                         << " of " << expected.name(QColor::HexArgb).toStdString();
}

ImageDifference difference(const QImage& a, const QImage& b, int levels)
{
    ImageDifference result;
    // Two null images have equal sizes but nothing to compare, so they count as different.
    result.sameSize = a.size() == b.size() && !a.isNull();
    if (!result.sameSize)
        return result;
    // One common format lets rows be read as QRgb, and premultiplying makes colour hidden under
    // full transparency count for nothing.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    long long sum = 0;
    long long beyond = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d[] {std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))};
            // Differences of 0, 6, 0 and 2 give a largest of 6 and add 8 to the sum; with levels
            // at 6 the pixel is not beyond.
            const int most = *std::max_element(std::begin(d), std::end(d));
            sum += d[0] + d[1] + d[2] + d[3];
            result.maxLevels = std::max(result.maxLevels, most);
            if (most > levels)
                ++beyond;
        }
    }
    // Converted before multiplying, so a large image cannot overflow int.
    const double pixels = static_cast<double>(x.width()) * x.height();
    result.meanLevels = static_cast<double>(sum) / (4 * pixels);
    result.shareBeyond = static_cast<double>(beyond) / pixels;
    return result;
}

} // namespace tidewick::test
