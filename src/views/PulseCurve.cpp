#include "views/PulseCurve.h"

#include <algorithm>
#include <cmath>

namespace tidewick {

namespace {

// One coordinate of the timing curve's Bézier: 3(1−s)²s·p1 + 3(1−s)s²·p2 + s³.
double bezier(double s, double p1, double p2)
{
    const double r = 1.0 - s;
    return 3.0 * r * r * s * p1 + 3.0 * r * s * s * p2 + s * s * s;
}

double bezierSlope(double s, double p1, double p2)
{
    const double r = 1.0 - s;
    return 3.0 * r * r * p1 + 6.0 * r * s * (p2 - p1) + 3.0 * s * s * (1.0 - p2);
}

} // namespace

double PulseCurve::easeInOut(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    // Solve bezier(s) = x for the curve parameter; Newton's method converges in a few steps on this
    // monotone curve, bisection backs it up where the slope is flat.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(s, 0.42, 0.58) - x;
        const double slope = bezierSlope(s, 0.42, 0.58);
        if (std::abs(error) < 1e-9)
            break;
        if (std::abs(slope) < 1e-6)
            break;
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    if (std::abs(bezier(s, 0.42, 0.58) - x) > 1e-7) {
        double low = 0;
        double high = 1;
        for (int i = 0; i < 50; ++i) {
            s = 0.5 * (low + high);
            (bezier(s, 0.42, 0.58) < x ? low : high) = s;
        }
    }
    return bezier(s, 0.0, 1.0);
}

double PulseCurve::value(double seconds)
{
    if (!(seconds > 0))
        return 0;
    const double swings = seconds / halfPeriodSeconds;
    const double within = std::fmod(swings, 2.0);
    const double progress = within <= 1.0 ? within : 2.0 - within;
    return easeInOut(progress);
}

} // namespace tidewick
