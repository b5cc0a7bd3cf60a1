/*
 * Softens an alpha mask in place by running three box averages over it, each along the rows and
 * then down the columns. The box widths come from sigma, and one scratch line serves all passes. A
 * null mask, one in another format or a tiny sigma returns early with nothing changed.
 */
#include "paint/ShadowBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tidewick {

namespace {

// The widths of three successive box blurs whose combined variance is sigma².
std::array<int, 3> boxWidths(double sigma)
{
    constexpr int passes = 3;
    // Widths stay odd so that each box is centred on its pixel. For sigma 2 the ideal is about
    // 4.12, so the candidates are 3 and 5; the count rounds 1.5 to 2, giving 3, 3, 5.
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = std::max(1, static_cast<int>(std::floor(ideal)));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double idealCount
        = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) / (-4.0 * lower - 4.0);
    const int count = static_cast<int>(std::lround(idealCount));
    std::array<int, 3> widths {};
    for (int i = 0; i < passes; ++i)
        widths[static_cast<std::size_t>(i)] = i < count ? lower : upper;
    return widths;
}

// Slides a running sum along a copy of the line, because `data` is overwritten on the way.
// Dividing by the full width even near the ends makes the samples missing there count as zero.
void boxPass(uchar* data, int length, qsizetype stride, int radius, std::vector<int>& line)
{
    line.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        line[static_cast<std::size_t>(i)] = data[i * stride];
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = 0; i < std::min(radius, length); ++i)
        sum += line[static_cast<std::size_t>(i)];
    for (int i = 0; i < length; ++i) {
        if (i + radius < length)
            sum += line[static_cast<std::size_t>(i + radius)];
        if (i - radius - 1 >= 0)
            sum -= line[static_cast<std::size_t>(i - radius - 1)];
        data[i * stride] = static_cast<uchar>((sum + width / 2) / width);
    }
}

} // namespace

void ShadowBlur::blur(QImage& alpha, double sigma)
{
    if (sigma <= 0.2 || alpha.isNull() || alpha.format() != QImage::Format_Alpha8)
        return;
    std::vector<int> line;
    const int w = alpha.width();
    const int h = alpha.height();
    const qsizetype stride = alpha.bytesPerLine();
    for (const int width : boxWidths(sigma)) {
        const int radius = (width - 1) / 2;
        if (radius <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxPass(alpha.scanLine(y), w, 1, radius, line);
        uchar* bits = alpha.bits();
        for (int x = 0; x < w; ++x)
            boxPass(bits + x, h, stride, radius, line);
    }
}

} // namespace tidewick
