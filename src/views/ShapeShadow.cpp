/*
 * Paints a soft, tinted shadow of a path and keeps the finished picture between paints. paint()
 * compares path, colour, radius and device scale with those of the kept picture and calls render()
 * when one differs. render() fills the path into an alpha mask, blurs the mask with three box
 * passes per axis, and multiplies the colour through it. The offset is applied only when the
 * picture is put down, so a shadow that merely moves costs one image draw.
 */
#include "views/ShapeShadow.h"

#include "views/PaintLayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tidewick {

namespace {

// Three box blurs in a row come within a few percent of a Gaussian; these are their widths.
std::array<int, 3> boxWidths(double sigma)
{
    constexpr int passes = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    // Widths stay odd so that each box has a middle sample; an even one would shift the shadow by
    // half a pixel.
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    // Picks how many passes take the smaller width so that the summed variance comes near sigma².
    // For sigma 4, ideal is 8.06, lower 7 and upper 9; idealCount 1.5 rounds to 2, giving 7, 7, 9.
    const double idealCount
        = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) / (-4.0 * lower - 4.0);
    const int count = static_cast<int>(std::lround(idealCount));
    std::array<int, 3> widths {};
    for (int i = 0; i < passes; ++i)
        widths[i] = i < count ? lower : upper;
    return widths;
}

// One box pass over `length` values `stride` apart; values beyond the ends count as 0.
void boxPass(uchar* data, int length, int stride, int radius, std::vector<int>& scratch)
{
    // The results overwrite data, while the sliding sum still has to subtract original values, so
    // it reads from this copy.
    scratch.assign(static_cast<size_t>(length), 0);
    for (int i = 0; i < length; ++i)
        scratch[static_cast<size_t>(i)] = data[i * stride];
    const int width = 2 * radius + 1;
    int sum = 0;
    // Primes the sum with one sample less than the first window holds; the loop adds the sample at
    // index radius before writing output 0.
    for (int i = 0; i < std::min(radius, length); ++i)
        sum += scratch[static_cast<size_t>(i)];
    for (int i = 0; i < length; ++i) {
        const int entering = i + radius;
        const int leaving = i - radius - 1;
        if (entering < length)
            sum += scratch[static_cast<size_t>(entering)];
        if (leaving >= 0)
            sum -= scratch[static_cast<size_t>(leaving)];
        data[i * stride] = static_cast<uchar>((sum + width / 2) / width);
    }
}

// Blurs rows, then columns, in place. The column stride is bytesPerLine, not the width, because
// scan lines may be padded.
void blur(QImage& alpha, double sigma)
{
    if (sigma <= 0.2)
        return;
    std::vector<int> scratch;
    const int w = alpha.width();
    const int h = alpha.height();
    const qsizetype line = alpha.bytesPerLine();
    for (int width : boxWidths(sigma)) {
        const int radius = (width - 1) / 2;
        if (radius <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxPass(alpha.scanLine(y), w, 1, radius, scratch);
        for (int x = 0; x < w; ++x)
            boxPass(alpha.bits() + x, h, static_cast<int>(line), radius, scratch);
    }
}

} // namespace

void ShapeShadow::paint(QPainter& painter, const QPainterPath& path, const QColor& color, double radius, QPointF offset)
{
    if (color.alpha() == 0 || path.isEmpty())
        return;
    const double scale = PaintLayer::deviceScale(painter);
    // A null picture also forces a render, so a shape refused for its size is tried again at each
    // paint.
    if (m_image.isNull() || path != m_path || color != m_color || radius != m_radius || scale != m_scale)
        render(path, color, radius, scale);
    if (m_image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(m_target.translated(offset), m_image);
    painter.restore();
}

void ShapeShadow::render(const QPainterPath& path, const QColor& color, double radius, double scale)
{
    m_path = path;
    m_color = color;
    m_radius = radius;
    m_scale = scale;
    m_image = {};

    // Sigma 8 at scale 2 gives density 0.5, so the blur works with a sigma of 4 pixels; the floor
    // of 0.25 takes over above sigma 16.
    const double sigma = std::max(radius, 0.0);
    // A wide blur hides all detail, so it is rendered at a lower density (and scaled up smoothly);
    // the shape itself is always drawn crisp over it.
    const double density = std::min(scale, std::max(0.25, 4.0 / std::max(sigma, 1e-3)));
    const double margin = std::ceil(3.0 * sigma) + 1.0;
    const QRectF bounds = path.boundingRect().adjusted(-margin, -margin, margin, margin);
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(bounds.width() * density))),
        std::max(1, static_cast<int>(std::ceil(bounds.height() * density))));
    if (pixels.width() > 8192 || pixels.height() > 8192)
        return;

    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // The block ends this painter before blur() touches the mask's bytes.
        QPainter mask(&alpha);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.scale(density, density);
        mask.translate(-bounds.topLeft());
        mask.fillPath(path, Qt::black);
    }
    blur(alpha, sigma * density);

    QImage tinted(pixels, QImage::Format_ARGB32_Premultiplied);
    const QRgb premultiplied = qPremultiply(color.rgba());
    const int r = qRed(premultiplied), g = qGreen(premultiplied), b = qBlue(premultiplied), a = qAlpha(premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* source = alpha.constScanLine(y);
        auto* target = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const int coverage = source[x];
            // Scaling all four premultiplied channels by the same coverage with the same rounding
            // keeps each colour at or below alpha, as the format requires.
            target[x] = qRgba((r * coverage + 127) / 255, (g * coverage + 127) / 255, (b * coverage + 127) / 255,
                (a * coverage + 127) / 255);
        }
    }
    m_image = std::move(tinted);
    // Sized from the whole pixels, not from bounds: 50.3 points at density 0.5 become 26 pixels
    // and cover 52 points, so the picture isn't squeezed.
    m_target = QRectF(bounds.topLeft(), QSizeF(pixels.width() / density, pixels.height() / density));
}

} // namespace tidewick
