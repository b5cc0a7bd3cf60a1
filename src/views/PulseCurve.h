#pragma once

// The breathing of every pulsing effect: a value that eases from 0 to 1 in 1.2 s and back in another
// 1.2 s, forever, from the moment the notch view first appears.

namespace tidewick {

class PulseCurve
{
public:
    /// Seconds of one swing, 0 → 1 or 1 → 0.
    static constexpr double halfPeriodSeconds = 1.2;

    /// The pulse phase `seconds` after the pulsing started: 0 at the start, 1 after one swing, with
    /// ease-in-out timing on both swings; 0 for times before the start.
    static double value(double seconds);

    /// The standard ease-in-out timing curve (cubic Bézier with control points (0.42, 0) and
    /// (0.58, 1)) at progress `x` in [0, 1].
    static double easeInOut(double x);
};

} // namespace tidewick
