#pragma once

// The stage the diorama's benchmark paints: 396 × 176 points at device pixel ratio 2, four islands all
// with visitors, sixteen visitors, every tag and every bubble shown, one visitor selected.

#include "core/MonitoredApp.h"
#include "core/PlazaTheme.h"
#include "core/TimePoint.h"
#include "diorama/OverlayMetrics.h"
#include "diorama/PlazaFrame.h"
#include "diorama/PlazaVisitor.h"

#include <QList>
#include <QSizeF>

namespace tidewick::bench {

class BenchStage
{
public:
    static constexpr QSizeF size {396, 176};
    static constexpr double deviceScale = 2;

    /// A stage whose visitors' latest events lie a few seconds to a minute before `start`.
    explicit BenchStage(TimePoint start);

    /// The frame of `theme` at `now` as a stage of `scale` lays it out, with a bubble over every figure.
    PlazaFrame frame(PlazaTheme theme, TimePoint now, double scale = deviceScale) const;

    /// The islands.
    const QList<MonitoredApp>& apps() const { return m_apps; }

    /// The visitors.
    const QList<PlazaVisitor>& visitors() const { return m_visitors; }

private:
    TimePoint m_start; // the animation's clock counts from here, as the stage view's does from its making
    QList<MonitoredApp> m_apps;
    QList<PlazaVisitor> m_visitors;
    // Sizes only: remembered between frames as the stage remembers them.
    mutable OverlayMetrics m_metrics {Typeface(QStringLiteral("DejaVu Sans"))};
};

} // namespace tidewick::bench
