#pragma once

// A Gaussian blur of an alpha mask, made of three box blurs in a row (within a few percent of a true
// Gaussian), for soft shadows: under the stage's speech bubbles and the panel's shapes.

#include <QImage>

namespace tidewick {

class ShadowBlur
{
public:
    /// Blurs `alpha` (Format_Alpha8) in place with standard deviation `sigma` pixels; values beyond the
    /// edges count as transparent.
    static void blur(QImage& alpha, double sigma);
};

} // namespace tidewick
