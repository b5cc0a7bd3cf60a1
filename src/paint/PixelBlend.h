#pragma once

// Premultiplied ARGB pixels put over others without a painter, for pieces that go down at whole pixels
// many times a frame: the painter's set-up for each call costs more than blending a small piece. The
// results are the raster engine's to the bit (its rounding of source-over, of an opacity and of
// destination-in), so pieces put down either way look the same.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

namespace tidewick {

class PixelBlend
{
public:
    /// The pixels of a premultiplied ARGB image in memory: its first row and how far apart rows lie.
    struct Rows
    {
        QRgb* bits = nullptr;
        qsizetype stride = 0; // in pixels
        QSize size;

        /// The rows of `image` (Format_ARGB32_Premultiplied), detached once here rather than per piece.
        static Rows of(QImage& image);
    };

    /// The opacity levels sourceOver() takes, as the painter counts them: 256ths, rounded down.
    static int opacityLevel(double opacity);

    /// Puts `part` of `source` (premultiplied ARGB) over `target` with its top left at `at`, at an opacity
    /// of `level` 256ths; what lies outside either image is left out.
    static void sourceOver(const Rows& target, QPoint at, const QImage& source, const QRect& part, int level = 256);

    /// Keeps of `target`, under `part` of `mask` put at `at`, as much as the mask's alpha covers
    /// (destination-in).
    static void destinationIn(const Rows& target, QPoint at, const QImage& mask, const QRect& part);

    /// Shows the opaque `color` through whatever is not opaque within `rect` of `target` (destination-over).
    static void fillBehind(const Rows& target, const QRect& rect, QRgb color);
};

} // namespace tidewick
