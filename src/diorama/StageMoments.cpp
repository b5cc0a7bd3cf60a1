/*
 * Compares the figures of successive frames and keeps timed records of who is coming and who is
 * going, then turns these into changed poses and bursts for a frame laid out without them.
 * Observing adds records and drops expired ones; applying only reads them, so it can run for every
 * frame in between. Places of leaving figures are kept relative to their island and added back to
 * its current anchor. A record can outlive its moment until the next observation, so applying
 * checks the elapsed time itself.
 */
#include "diorama/StageMoments.h"

#include <algorithm>
#include <cmath>

namespace tidewick {

namespace {

// Eases in and out, so a figure sets off and arrives at a walk rather than at full speed.
double eased(double p)
{
    p = std::clamp(p, 0.0, 1.0);
    // Flat at both ends: a quarter of the time covers 0.15625 of the way, half of it covers half.
    return p * p * (3 - 2 * p);
}

// A walking figure's pose between `from` and `to`, `p` of the way, the walk taking `seconds`.
PeepPose walking(PeepPose pose, QPointF from, QPointF to, double p, double seconds, double time)
{
    const QPointF at = from + (to - from) * eased(p);
    // The speed below is the slope of the eased way: 32 points in 1.6 seconds give 20 * 1.5 = 30
    // at the midpoint, and the floor of 3 at both ends, where the slope is zero.
    const double distance = std::hypot(to.x() - from.x(), to.y() - from.y());
    pose.screenPoint = at;
    // Fast enough to swing its legs even on a short way.
    pose.speed = std::max(distance / seconds * 6 * p * (1 - p), 3.0);
    pose.walkPhase = time * 9.0;
    pose.facingRight = to.x() >= from.x();
    pose.hopOffset = 0;
    pose.headTopY = at.y() - 19.0;
    return pose;
}

} // namespace

// Null when the island is not in the frame. The pointer leads into frame.placements and holds only
// while that list is unchanged.
const AppPlacement* StageMoments::placementOf(const PlazaFrame& frame, const QString& appId)
{
    const auto found = std::find_if(
        frame.placements.begin(), frame.placements.end(), [&](const AppPlacement& p) { return p.id == appId; });
    return found == frame.placements.end() ? nullptr : &*found;
}

// Where a figure at `toward` comes onto or leaves its island: the edge of the island's ground level
// with it, on its own side of the landmark, so its way in or out never crosses the landmark.
QPointF StageMoments::edgeOf(const AppPlacement& placement, QPointF toward, double stageWidth)
{
    // Without a ground ellipse of two positive radii, the stroll ellipse stands in.
    const bool ground = placement.groundRadiusX > 0 && placement.groundRadiusY > 0;
    const QPointF centre = ground ? placement.groundCenter : placement.strollCenter;
    const double rx = ground ? placement.groundRadiusX : placement.strollRadiusX;
    const double ry = ground ? placement.groundRadiusY : placement.strollRadiusY;
    double dy = toward.y() - centre.y();
    if (ry > 0)
        dy = std::clamp(dy, -ry, ry);
    // Half the ellipse's width at the figure's height: radii 40 and 10 with dy 6 give 40 * sqrt(1
    // - 0.36) = 32. A dy at the limit of its clamp gives 0, the ellipse's tip.
    const double half = ry > 0 ? rx * std::sqrt(std::max(0.0, 1 - (dy / ry) * (dy / ry))) : rx;
    const double side = toward.x() >= placement.anchor.x() ? 1 : -1;
    // Keeps the point 18 from the stage's sides. On stages narrower than 36 the inner max stops
    // the upper bound from falling below the lower, which std::clamp does not allow.
    const double x = std::clamp(centre.x() + side * half, 18.0, std::max(18.0, stageWidth - 18.0));
    return QPointF(x, centre.y() + dy);
}

void StageMoments::depart(const PosedVisitor& last, const PlazaFrame& frame, TimePoint now)
{
    const AppPlacement* placement = placementOf(frame, last.visitor.appId);
    // Without an island the origin is zero and the exit equals the start, so the figure waves and
    // then walks on the spot.
    const QPointF origin = placement ? placement->anchor : QPointF();
    const QPointF from = last.pose.screenPoint;
    const QPointF exit = placement ? edgeOf(*placement, from, frame.size.width()) : from;
    PosedVisitor still = last;
    still.pose.hopOffset = 0;
    still.pose.isCheering = false;
    m_departures.insert(last.visitor.id, Departure {still, now, from - origin, exit - origin});
}

void StageMoments::observe(const PlazaFrame& shown, const PlazaFrame& next, TimePoint now, bool inSight)
{
    QSet<QString> standing;
    for (const PosedVisitor& posed : next.poses)
        standing.insert(posed.visitor.id);
    // Expired records go first. A departure lasts 1.2 + 1.4 + 0.45 = 3.05 seconds, its burst
    // included.
    m_arrivals.removeIf([&](const auto& a) { return secondsBetween(a.value().at, now) >= walkInSeconds; });
    m_departures.removeIf([&](const auto& d) {
        return secondsBetween(d.value().at, now) >= waveSeconds + walkOffSeconds + burstSeconds;
    });
    // The stage as it is first found is the stage, not a crowd arriving; nor is one nobody watched.
    if (!m_started || !inSight) {
        m_arrivals.clear();
        m_departures.clear();
        m_held.removeIf([&](const auto& h) { return !next.isSelected(h.key()); });
        m_started = true;
        m_standing = standing;
        return;
    }
    const auto shownPose = [&](const QString& id) -> const PosedVisitor* {
        const auto found = std::find_if(
            shown.poses.begin(), shown.poses.end(), [&](const PosedVisitor& p) { return p.visitor.id == id; });
        return found == shown.poses.end() ? nullptr : &*found;
    };

    for (const PosedVisitor& posed : next.poses) {
        const QString& id = posed.visitor.id;
        if (m_standing.contains(id))
            continue;
        // A visitor that returns while still leaving must not show twice, once as laid out and
        // once as its departing copy.
        m_departures.remove(id);
        // Held by the selection, it never left.
        if (m_held.remove(id) == 0)
            m_arrivals.insert(id, Arrival {now, posed.visitor.appId});
    }
    for (const QString& id : std::as_const(m_standing)) {
        if (standing.contains(id))
            continue;
        m_arrivals.remove(id);
        const PosedVisitor* last = shownPose(id);
        // A figure absent from the shown frame has no pose to leave from, so it goes without a
        // moment.
        if (!last)
            continue;
        if (next.isSelected(id))
            m_held.insert(id, last->visitor);
        else
            depart(*last, next, now);
    }
    // Let go of, a held visitor leaves like any other; a leaving one that is selected stays.
    for (auto held = m_held.begin(); held != m_held.end();) {
        if (next.isSelected(held.key())) {
            ++held;
            continue;
        }
        if (const PosedVisitor* last = shownPose(held.key()))
            depart(*last, next, now);
        // erase hands back the next entry, so the loop has no step of its own.
        held = m_held.erase(held);
    }
    for (auto leaving = m_departures.begin(); leaving != m_departures.end();) {
        if (next.isSelected(leaving.key())) {
            m_held.insert(leaving.key(), leaving->last.visitor);
            leaving = m_departures.erase(leaving);
        } else {
            ++leaving;
        }
    }
    // Replaced last, since the loops above compare against the previous set.
    m_standing = standing;
}

bool StageMoments::isActive(TimePoint now) const
{
    // Time passing removes no record, so the clock decides here whether one still counts.
    const auto arriving = std::any_of(m_arrivals.begin(), m_arrivals.end(),
        [&](const Arrival& a) { return secondsBetween(a.at, now) < walkInSeconds; });
    const auto leaving = std::any_of(m_departures.begin(), m_departures.end(),
        [&](const Departure& d) { return secondsBetween(d.at, now) < waveSeconds + walkOffSeconds + burstSeconds; });
    return arriving || leaving;
}

bool StageMoments::isMoving(const QString& visitorId, TimePoint now) const
{
    const auto arrival = m_arrivals.constFind(visitorId);
    if (arrival != m_arrivals.constEnd() && secondsBetween(arrival->at, now) < walkInSeconds)
        return true;
    return m_departures.contains(visitorId);
}

void StageMoments::apply(PlazaFrame& frame, TimePoint now) const
{
    if (m_arrivals.isEmpty() && m_departures.isEmpty())
        return;
    const double width = frame.size.width();
    for (PosedVisitor& posed : frame.poses) {
        const auto arrival = m_arrivals.constFind(posed.visitor.id);
        if (arrival == m_arrivals.constEnd())
            continue;
        // A start later than now counts as zero elapsed.
        const double elapsed = std::max(0.0, secondsBetween(arrival->at, now));
        const AppPlacement* placement = placementOf(frame, posed.visitor.appId);
        if (elapsed >= walkInSeconds || !placement)
            continue;
        // The laid-out spot is the goal and the edge is worked out anew on each call, so the walk
        // follows a moving island and ends exactly on the spot.
        const QPointF rest = posed.pose.screenPoint;
        const QPointF edge = edgeOf(*placement, rest, width);
        posed.pose = walking(posed.pose, edge, rest, elapsed / walkInSeconds, walkInSeconds, frame.time);
        if (elapsed < burstSeconds)
            frame.bursts.append(PlazaFrame::Burst {edge, elapsed / burstSeconds});
    }
    for (const Departure& leaving : m_departures) {
        const double elapsed = std::max(0.0, secondsBetween(leaving.at, now));
        const AppPlacement* placement = placementOf(frame, leaving.last.visitor.appId);
        const QPointF origin = placement ? placement->anchor : QPointF();
        const QPointF from = leaving.from + origin;
        const QPointF exit = leaving.exit + origin;
        if (elapsed < waveSeconds) {
            PosedVisitor waving = leaving.last;
            waving.pose.screenPoint = from;
            waving.pose.headTopY = from.y() - 19.0;
            waving.pose.speed = 0;
            waving.pose.isWaving = true;
            frame.poses.append(waving);
        } else if (elapsed < waveSeconds + walkOffSeconds) {
            PosedVisitor walkingOff = leaving.last;
            walkingOff.pose = walking(
                leaving.last.pose, from, exit, (elapsed - waveSeconds) / walkOffSeconds, walkOffSeconds, frame.time);
            frame.poses.append(walkingOff);
        } else {
            // After 2.8 seconds p is (2.8 - 2.6) / 0.45, about 0.44. From 1 on nothing is added,
            // though the record may remain.
            const double p = (elapsed - waveSeconds - walkOffSeconds) / burstSeconds;
            if (p < 1)
                frame.bursts.append(PlazaFrame::Burst {exit, p});
        }
    }
}

void StageMoments::clear()
{
    m_started = false;
    m_standing.clear();
    m_arrivals.clear();
    m_departures.clear();
    m_held.clear();
}

} // namespace tidewick
