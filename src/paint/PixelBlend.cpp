#include "paint/PixelBlend.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tidewick {

namespace {

// x × a / 255 on each channel, rounded as the raster engine rounds it.
inline QRgb byteMul(QRgb x, std::uint32_t a)
{
    std::uint32_t rb = (x & 0xff00ffu) * a;
    rb = ((rb + ((rb >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    std::uint32_t ag = ((x >> 8) & 0xff00ffu) * a;
    ag = (ag + ((ag >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return ag | rb;
}

#if defined(__SSE2__)
// The same on four pixels, `a` in each channel's 16-bit lane.
inline __m128i byteMul(__m128i x, __m128i a)
{
    const __m128i rbMask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    __m128i rb = _mm_mullo_epi16(_mm_and_si128(x, rbMask), a);
    __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(x, 8), a);
    rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
    ag = _mm_andnot_si128(rbMask, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
    return _mm_or_si128(ag, rb);
}

// 255 less each pixel's alpha, in all four of its 16-bit lanes.
inline __m128i inverseAlpha(__m128i pixels)
{
    __m128i alpha = _mm_srli_epi32(pixels, 24);
    alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    return _mm_sub_epi16(_mm_set1_epi16(0xff), alpha);
}
#endif

// Source-over on one row of `n` pixels at a constant alpha of `alpha` (255: none), the source scaled by it
// first; with SSE2, four pixels at a time.
void overRow(QRgb* d, const QRgb* s, int n, std::uint32_t alpha)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i constant = _mm_set1_epi16(static_cast<short>(alpha));
    for (; i + 4 <= n; i += 4) {
        __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i alphas = _mm_and_si128(src, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xffff)
            continue;
        if (alpha == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaMask)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), src);
            continue;
        }
        if (alpha != 255)
            src = byteMul(src, constant);
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_add_epi8(src, byteMul(dst, inverseAlpha(src))));
    }
#endif
    for (; i < n; ++i) {
        if (s[i] < 0x01000000u)
            continue;
        const QRgb src = alpha == 255 ? s[i] : byteMul(s[i], alpha);
        d[i] = src >= 0xff000000u ? src : src + byteMul(d[i], 255 - (src >> 24));
    }
}

void overRows(QRgb* d, qsizetype dStride, const QRgb* s, qsizetype sStride, int w, int h, std::uint32_t alpha)
{
    for (int y = 0; y < h; ++y, d += dStride, s += sStride)
        overRow(d, s, w, alpha);
}

#if defined(__GNUC__) && defined(__x86_64__)
#define TIDEWICK_BLEND_AVX2 1
#define TIDEWICK_AVX2 __attribute__((target("avx2"))) inline

TIDEWICK_AVX2 __m256i byteMulAvx2(__m256i x, __m256i a)
{
    const __m256i rbMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(x, rbMask), a);
    __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(x, 8), a);
    rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half), 8);
    ag = _mm256_andnot_si256(rbMask, _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half));
    return _mm256_or_si256(ag, rb);
}

// `src` (scaled by `constant` unless that is 255) over `dst`, eight pixels.
TIDEWICK_AVX2 __m256i overAvx2(__m256i src, __m256i dst, std::uint32_t alpha, __m256i constant)
{
    // Each pixel's alpha byte into the low byte of both its 16-bit halves.
    const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3, -1, 7,
        -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    if (alpha != 255)
        src = byteMulAvx2(src, constant);
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(0xff), _mm256_shuffle_epi8(src, spread));
    return _mm256_add_epi8(src, byteMulAvx2(dst, inverse));
}

// The rows eight pixels at a time, on processors with AVX2 (as the raster engine itself picks), the last
// few of a row through a mask rather than one by one.
__attribute__((target("avx2"))) void overRowsAvx2(
    QRgb* d, qsizetype dStride, const QRgb* s, qsizetype sStride, int w, int h, std::uint32_t alpha)
{
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i constant = _mm256_set1_epi16(static_cast<short>(alpha));
    const int rest = w % 8;
    const __m256i tail = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    for (int y = 0; y < h; ++y, d += dStride, s += sStride) {
        int i = 0;
        for (; i + 8 <= w; i += 8) {
            const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            if (_mm256_testz_si256(src, alphaMask))
                continue;
            auto* to = reinterpret_cast<__m256i*>(d + i);
            if (alpha == 255 && _mm256_testc_si256(src, alphaMask))
                _mm256_storeu_si256(to, src);
            else
                _mm256_storeu_si256(to, overAvx2(src, _mm256_loadu_si256(to), alpha, constant));
        }
        if (rest == 0)
            continue;
        const __m256i src = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), tail);
        if (_mm256_testz_si256(src, alphaMask))
            continue;
        auto* to = reinterpret_cast<int*>(d + i);
        _mm256_maskstore_epi32(to, tail, overAvx2(src, _mm256_maskload_epi32(to, tail), alpha, constant));
    }
}
#endif

// Where `part` of an image of `sourceSize` lands at `at` within a target of `targetSize`, both cut to
// what lies within the two; false when nothing does.
bool clipped(QSize targetSize, QSize sourceSize, QPoint& at, QRect& part)
{
    // By hand rather than with QRect's intersection, which is out of line: this runs for every part.
    int left = std::max(part.left(), 0);
    int top = std::max(part.top(), 0);
    int right = std::min(part.right(), sourceSize.width() - 1);
    int bottom = std::min(part.bottom(), sourceSize.height() - 1);
    const int dx = at.x() - part.left();
    const int dy = at.y() - part.top();
    left = std::max(left, -dx);
    top = std::max(top, -dy);
    right = std::min(right, targetSize.width() - 1 - dx);
    bottom = std::min(bottom, targetSize.height() - 1 - dy);
    if (left > right || top > bottom)
        return false;
    part = QRect(QPoint(left, top), QPoint(right, bottom));
    at = QPoint(left + dx, top + dy);
    return true;
}

// The first pixel of `part` of `source`.
const QRgb* firstPixel(const QImage& source, const QRect& part)
{
    return reinterpret_cast<const QRgb*>(source.constBits() + part.top() * source.bytesPerLine()) + part.left();
}

} // namespace

PixelBlend::Rows PixelBlend::Rows::of(QImage& image)
{
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    return Rows {reinterpret_cast<QRgb*>(image.bits()), image.bytesPerLine() / 4, image.size()};
}

int PixelBlend::opacityLevel(double opacity)
{
    // The painter's own conversion: truncated, not rounded.
    return static_cast<int>(std::clamp(opacity, 0.0, 1.0) * 256);
}

void PixelBlend::sourceOver(const Rows& target, QPoint at, const QImage& source, const QRect& part, int level)
{
    QRect from = part;
    if (level <= 0 || !clipped(target.size, source.size(), at, from))
        return;
    Q_ASSERT(source.format() == QImage::Format_ARGB32_Premultiplied);
    const auto alpha = static_cast<std::uint32_t>((std::min(level, 256) * 255) >> 8);
    QRgb* d = target.bits + at.y() * target.stride + at.x();
    const QRgb* s = firstPixel(source, from);
    const qsizetype sourceStride = source.bytesPerLine() / 4;
#if defined(TIDEWICK_BLEND_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        overRowsAvx2(d, target.stride, s, sourceStride, from.width(), from.height(), alpha);
        return;
    }
#endif
    overRows(d, target.stride, s, sourceStride, from.width(), from.height(), alpha);
}

void PixelBlend::destinationIn(const Rows& target, QPoint at, const QImage& mask, const QRect& part)
{
    QRect from = part;
    if (!clipped(target.size, mask.size(), at, from))
        return;
    Q_ASSERT(mask.format() == QImage::Format_ARGB32_Premultiplied);
    QRgb* d = target.bits + at.y() * target.stride + at.x();
    const QRgb* m = firstPixel(mask, from);
    const qsizetype maskStride = mask.bytesPerLine() / 4;
    for (int y = 0; y < from.height(); ++y, d += target.stride, m += maskStride) {
        for (int x = 0; x < from.width(); ++x)
            d[x] = byteMul(d[x], m[x] >> 24);
    }
}

void PixelBlend::fillBehind(const Rows& target, const QRect& rect, QRgb color)
{
    const QRect area = rect & QRect(QPoint(0, 0), target.size);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* d = target.bits + y * target.stride;
        for (int x = area.left(); x <= area.right(); ++x)
            d[x] += byteMul(color, 255 - (d[x] >> 24));
    }
}

} // namespace tidewick
