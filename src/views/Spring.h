#pragma once

// One animated value driven by a damped spring of unit mass, the way the panel's animations are
// described: by a response (the period of the undamped spring, in seconds) and a damping fraction
// (1 is critical damping). The motion is solved in closed form, so the curve is the same at any
// frame rate, and retargeting mid-flight keeps the current position and velocity.

namespace tidewick {

class Spring
{
public:
    /// Response and damping fraction of one spring animation.
    struct Curve
    {
        double response = 0.5;
        double dampingFraction = 0.825;

        /// The spring constant: (2π / response)².
        double stiffness() const;
        /// The damping coefficient: 4π · dampingFraction / response.
        double damping() const;
    };

    /// A spring at rest at `value`; it counts as settled once it is within `tolerance` of its target
    /// (and its speed within `tolerance` per 10 ms).
    explicit Spring(double value = 0, double tolerance = 0.001);

    /// Moves toward `target` from time `now` (seconds) along `curve`, starting from where the value and
    /// its velocity are at `now`.
    void animate(double target, double now, Curve curve);

    /// Jumps to `value` and rests there.
    void set(double value);

    /// Animates along `curve` when one is given, otherwise jumps.
    void moveTo(double target, double now, const Curve* curve);

    /// Where the motion is heading.
    double target() const { return m_target; }

    /// The value at time `now`; exactly the target once settled.
    double value(double now) const;

    /// The rate of change at time `now`, per second.
    double velocity(double now) const;

    /// Whether the value still changes at time `now`.
    bool isMoving(double now) const;

private:
    struct Sample
    {
        double offset;
        double velocity;
    };
    Sample sample(double elapsed) const;
    double settleTime() const;

    double m_tolerance;
    double m_target;
    double m_startOffset = 0; // value − target at m_startTime
    double m_startVelocity = 0;
    double m_startTime = 0;
    double m_settleTime = 0; // seconds after m_startTime
    Curve m_curve;
    bool m_moving = false;
};

} // namespace tidewick
