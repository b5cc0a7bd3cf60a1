#pragma once

// How far two renders of the same frame are apart, pixel by pixel: the check that keeps the frame cache
// true to the direct painter.

#include <QImage>
#include <QString>

namespace tidewick::bench {

class FrameComparison
{
public:
    /// The difference beyond which a pixel counts as noticeably apart: more than the sub-pixel rounding of
    /// a moving edge usually gives.
    static constexpr int noticeableLevels = 24;
    /// The largest difference any pixel may show. A moving edge rounded to the sprites' quarter pixel
    /// stays below 60 levels; a piece drawn from the wrong sprite (open eyes where they are closed)
    /// differs by far more, on too few pixels for the mean or the share to notice.
    static constexpr int largestLevels = 96;

    /// Compares `a` and `b` (premultiplied ARGB of one size).
    FrameComparison(const QImage& a, const QImage& b);

    /// The largest difference of any channel of any pixel, in 8-bit levels.
    int maxDifference() const { return m_max; }
    /// The mean difference over all channels of all pixels, in levels.
    double meanDifference() const { return m_mean; }
    /// The share of pixels with some channel more than `noticeableLevels` apart.
    double noticeableShare() const { return m_noticeable; }

    /// Whether the two renders show the same picture: sizes equal, a mean difference below a quarter of a
    /// level, under 0.2 % of the pixels noticeably apart and none beyond largestLevels.
    bool matches() const;

    /// One line with the figures.
    QString summary() const;

private:
    bool m_sameSize = false;
    int m_max = 0;
    double m_mean = 0;
    double m_noticeable = 0;
};

} // namespace tidewick::bench
