/*
 * The constructor works out every figure once; matches() and summary() only read them. When the
 * sizes differ or the first image is null, the figures stay at zero, which would look like a
 * perfect match, so both methods test m_sameSize first.
 */
#include "FrameComparison.h"

#include <algorithm>
#include <cstdlib>

namespace tidewick::bench {

FrameComparison::FrameComparison(const QImage& a, const QImage& b)
{
    // Two null images have equal sizes, so the null test is what refuses them; it also keeps the
    // pixel count below from being a zero divisor.
    m_sameSize = a.size() == b.size() && !a.isNull();
    if (!m_sameSize)
        return;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    long long sum = 0;
    long long noticeable = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // A pixel is judged by its worst channel, while the mean takes all four: channels 30,
            // 0, 10 and 0 apart give d = 30, a noticeable pixel, and add 40 to the sum.
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                + std::abs(qBlue(p[col]) - qBlue(q[col])) + std::abs(qAlpha(p[col]) - qAlpha(q[col]));
            m_max = std::max(m_max, d);
            if (d > noticeableLevels)
                ++noticeable;
        }
    }
    const double pixels = static_cast<double>(x.width()) * x.height();
    m_mean = static_cast<double>(sum) / (4.0 * pixels);
    m_noticeable = static_cast<double>(noticeable) / pixels;
}

bool FrameComparison::matches() const
{
    return m_sameSize && m_mean < 0.25 && m_noticeable < 0.002 && m_max <= largestLevels;
}

QString FrameComparison::summary() const
{
    if (!m_sameSize)
        return QStringLiteral("sizes differ");
    return QStringLiteral("max %1 levels, mean %2 levels, %3 % of pixels beyond %4 levels")
        .arg(m_max)
        .arg(m_mean, 0, 'f', 4)
        .arg(m_noticeable * 100.0, 0, 'f', 4)
        .arg(noticeableLevels);
}

} // namespace tidewick::bench
