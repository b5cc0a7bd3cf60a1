#pragma once

// Reading rendered pictures in tests: the colour under a point, whether two colours are close, and how
// far two images lie apart.

#include <QColor>
#include <QImage>
#include <QPointF>

#include <gtest/gtest.h>

namespace tidewick::test {

/// The unpremultiplied colour of the pixel under `point` (points) in an image of `scale` pixels per point;
/// a point past an edge reads the nearest pixel.
QColor pixelAt(const QImage& image, QPointF point, double scale);
/// The same at the image's own device pixel ratio.
QColor pixelAt(const QImage& image, QPointF point);

/// Whether `a` and `b` differ by at most `tolerance` (0 … 255) in every channel, alpha included.
bool within(const QColor& a, const QColor& b, int tolerance);
/// The same as an assertion that names both colours when they are not.
::testing::AssertionResult near(const QColor& seen, const QColor& expected, int tolerance = 3);

/// The largest per-channel difference between two images of one size, the mean one, and the share of
/// pixels more than `levels` apart (both images premultiplied).
struct ImageDifference
{
    int maxLevels = 0;
    double meanLevels = 0;
    double shareBeyond = 0;
    bool sameSize = false;
};
ImageDifference difference(const QImage& a, const QImage& b, int levels);

} // namespace tidewick::test
