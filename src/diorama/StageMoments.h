#pragma once

// The two moments people watch for on the stage: a visitor arriving walks in from its island's edge,
// out of a small burst; a visitor leaving (its last event aged out, or a crowd made room for a newer
// one) waves, walks off to the edge and is gone in a burst. The stage is otherwise a function of its
// inputs and the time; this is the little it must remember to show those moments: who stood there
// the last time the inputs changed, and since when each comes or goes. The selected visitor keeps its
// place: it does not walk off while it is selected, whatever its events do.

#include "core/TimePoint.h"
#include "diorama/PlazaFrame.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

namespace tidewick {

class StageMoments
{
public:
    /// How long a newcomer takes from its island's edge to its own spot.
    static constexpr double walkInSeconds = 1.6;
    /// How long a leaving visitor waves where it stands.
    static constexpr double waveSeconds = 1.2;
    /// How long it then takes to walk off to the edge.
    static constexpr double walkOffSeconds = 1.4;
    /// How long the burst lasts where a figure appears or vanishes.
    static constexpr double burstSeconds = 0.45;

    /// Compares the figures standing in `next` (a frame laid out without moments) with those of the
    /// last call: a figure new to the stage walks in from `now`, one no longer there starts leaving from
    /// where `shown` (the frame on screen until now) has it. Call it when the stage's inputs change;
    /// unless `inSight`, the change is taken as it is, without moments.
    void observe(const PlazaFrame& shown, const PlazaFrame& next, TimePoint now, bool inSight = true);

    /// Moves the figures of `frame` (laid out without moments, at `now`) that are arriving, adds those
    /// that are leaving or held by the selection, and the bursts; arriving and leaving figures say
    /// nothing until they rest.
    void apply(PlazaFrame& frame, TimePoint now) const;

    /// Whether a figure is walking in, waving or walking off, or a burst shows, at `now`.
    bool isActive(TimePoint now) const;

    /// Whether the figure of `visitorId` is walking in or leaving at `now` (and so says nothing).
    bool isMoving(const QString& visitorId, TimePoint now) const;

    /// The visitors gone from the inputs that stand on because they are selected.
    QList<PlazaVisitor> held() const { return m_held.values(); }

    /// Forgets everything: the next observe() takes the stage as it finds it, without moments.
    void clear();

private:
    struct Arrival
    {
        TimePoint at;
        QString appId;
    };
    // A figure on its way out: where it stood and where it leaves the island, both from its island's
    // anchor (a floating island bobs, and the figure with it), or from the stage when the island went.
    struct Departure
    {
        PosedVisitor last;
        TimePoint at;
        QPointF from;
        QPointF exit;
    };

    static QPointF edgeOf(const AppPlacement& placement, QPointF toward, double stageWidth);
    static const AppPlacement* placementOf(const PlazaFrame& frame, const QString& appId);
    void depart(const PosedVisitor& last, const PlazaFrame& frame, TimePoint now);

    bool m_started = false;
    QSet<QString> m_standing;
    QHash<QString, Arrival> m_arrivals;
    QHash<QString, Departure> m_departures;
    // Gone from the inputs while selected: still standing, in its own loop, until it is let go.
    QHash<QString, PlazaVisitor> m_held;
};

} // namespace tidewick
