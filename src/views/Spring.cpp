/*
 * Follows a damped spring from a start state by evaluating its exact solution at the time asked
 * for, with no stepping between frames. animate() records offset, velocity, time and curve, then
 * settleTime() works out from them how long the motion lasts. value() and velocity() call sample()
 * until that time has passed, and report the resting target afterwards.
 */
#include "views/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tidewick {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Below this a response or damping fraction would make the closed form degenerate.
constexpr double kTiny = 1e-9;

} // namespace

double Spring::Curve::stiffness() const
{
    const double omega = kTwoPi / response;
    return omega * omega;
}

double Spring::Curve::damping() const
{
    return 4.0 * std::numbers::pi * dampingFraction / response;
}

Spring::Spring(double value, double tolerance)
    : m_tolerance(tolerance)
    , m_target(value)
{ }

void Spring::set(double value)
{
    m_target = value;
    m_startOffset = 0;
    m_startVelocity = 0;
    m_moving = false;
}

void Spring::animate(double target, double now, Curve curve)
{
    // Both readings come from the old motion, so they must be taken before any member is
    // overwritten.
    const double current = value(now);
    const double speed = velocity(now);
    m_target = target;
    m_startOffset = current - target;
    m_startVelocity = speed;
    m_startTime = now;
    // Clamped before m_curve is stored, since stiffness() divides by response.
    curve.response = std::max(curve.response, kTiny);
    curve.dampingFraction = std::max(curve.dampingFraction, kTiny);
    m_curve = curve;
    m_moving = true;
    // Needs the new offset, velocity and curve in place. Zero means the value is already within
    // tolerance, and set() then snaps it to the target.
    m_settleTime = settleTime();
    if (m_settleTime <= 0)
        set(target);
}

void Spring::moveTo(double target, double now, const Curve* curve)
{
    if (curve)
        animate(target, now, *curve);
    else
        set(target);
}

double Spring::value(double now) const
{
    if (!isMoving(now))
        return m_target;
    return m_target + sample(now - m_startTime).offset;
}

double Spring::velocity(double now) const
{
    if (!isMoving(now))
        return 0;
    return sample(now - m_startTime).velocity;
}

bool Spring::isMoving(double now) const
{
    return m_moving && now - m_startTime < m_settleTime;
}

// x'' + c x' + k x = 0 with x the offset from the target, x(0) = m_startOffset, x'(0) = m_startVelocity.
Spring::Sample Spring::sample(double t) const
{
    t = std::max(t, 0.0);
    const double omega = std::sqrt(m_curve.stiffness());
    const double zeta = m_curve.dampingFraction;
    const double x0 = m_startOffset;
    const double v0 = m_startVelocity;
    if (zeta < 1.0) {
        const double decay = zeta * omega;
        const double omegaD = omega * std::sqrt(1.0 - zeta * zeta);
        // Underdamped: a and b are fixed by x(0) = x0 and x'(0) = v0, and v is the exact
        // derivative of x.
        const double a = x0;
        const double b = (v0 + decay * x0) / omegaD;
        const double envelope = std::exp(-decay * t);
        const double c = std::cos(omegaD * t);
        const double s = std::sin(omegaD * t);
        const double x = envelope * (a * c + b * s);
        const double v = envelope * ((b * omegaD - decay * a) * c - (a * omegaD + decay * b) * s);
        return {x, v};
    }
    if (zeta == 1.0) {
        const double b = v0 + omega * x0;
        const double envelope = std::exp(-omega * t);
        return {(x0 + b * t) * envelope, (b - omega * (x0 + b * t)) * envelope};
    }
    // Overdamped: r1 is the slower and r2 the faster decay rate, both negative. They differ
    // because zeta exceeds 1, so the division for c2 has a non-zero divisor.
    const double root = omega * std::sqrt(zeta * zeta - 1.0);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    const double c2 = (v0 - r1 * x0) / (r2 - r1);
    const double c1 = x0 - c2;
    const double e1 = std::exp(r1 * t);
    const double e2 = std::exp(r2 * t);
    return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

// The first time after which both the offset and the speed stay within tolerance. Every solution is
// bounded by a decaying envelope; the search runs on that envelope so the result never comes early.
double Spring::settleTime() const
{
    const double omega = std::sqrt(m_curve.stiffness());
    const double zeta = m_curve.dampingFraction;
    // A tolerance of 0.001 allows a speed of 0.1 per second, which is 0.001 in 10 ms.
    const double speedTolerance = m_tolerance * 100.0;
    const double x0 = std::abs(m_startOffset);
    const double v0 = std::abs(m_startVelocity);
    if (x0 < m_tolerance && v0 < speedTolerance)
        return 0;

    // Bounds offset and speed as multiples of their tolerances, so a result of at most 1 means
    // both have settled.
    auto envelope = [&](double t) {
        if (zeta < 1.0) {
            const double decay = zeta * omega;
            const double omegaD = omega * std::sqrt(1.0 - zeta * zeta);
            const double amplitude = x0 + (v0 + decay * x0) / omegaD;
            const double scale = std::exp(-decay * t);
            return std::max(amplitude * scale / m_tolerance, amplitude * (omegaD + decay) * scale / speedTolerance);
        }
        const double slow = zeta * omega - (zeta > 1.0 ? omega * std::sqrt(zeta * zeta - 1.0) : 0.0);
        const double amplitude = x0 + (v0 + 2.0 * zeta * omega * x0) * (1.0 + t);
        const double scale = std::exp(-slow * t);
        return std::max(amplitude * scale / m_tolerance, amplitude * 2.0 * zeta * omega * scale / speedTolerance);
    };

    // Doubles until the envelope fits, stopping at 819.2 s at the latest, then bisects. Returning
    // high rather than the midpoint keeps to the settled side.
    double high = 0.05;
    while (envelope(high) > 1.0 && high < 600.0)
        high *= 2.0;
    double low = 0;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (low + high);
        (envelope(mid) > 1.0 ? low : high) = mid;
    }
    return high;
}

} // namespace tidewick
