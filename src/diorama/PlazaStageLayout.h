#pragma once

// The stage's layout and motion as pure functions of the inputs, the stage size and the frame's time:
// which islands show, where they and their visitors stand, who talks, where tags and bubbles go, and
// what a tap selects. Nothing here paints or keeps state, so every value can be checked as a number.

#include "core/AppLandmarkStyle.h"
#include "core/MonitoredApp.h"
#include "core/PlazaTheme.h"
#include "core/TimePoint.h"
#include "diorama/AppPlacement.h"
#include "diorama/OverlayMetrics.h"
#include "diorama/PlazaFrame.h"
#include "diorama/PlazaVisitor.h"
#include "diorama/PosedVisitor.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>

namespace tidewick {

class StageMoments;

class PlazaStageLayout
{
public:
    /// The most islands the stage shows.
    static constexpr int maxVisibleApps = 4;
    /// How close (in points) a tap must come to a figure's middle to select it.
    static constexpr double tapRadius = 22;
    /// How long (seconds) a visitor hops and cheers after its latest event.
    static constexpr double cheerSeconds = 5.5;

    /// The animation clock of `instant`: seconds since `epoch`, by default 2001-01-01 00:00:00 UTC. A view
    /// counts from when it was made: sin and cos of the hundreds of millions of seconds since 2001 take
    /// the C library's slow path.
    static double animationTime(TimePoint instant, std::optional<TimePoint> epoch = std::nullopt);

    /// Seconds from the visitor's latest event to `now` (negative for an event in the future).
    static double visitorAge(const PlazaVisitor& visitor, TimePoint now);

    /// The first four enabled islands of `apps`, in settings order.
    static QList<MonitoredApp> visibleApps(const QList<MonitoredApp>& apps);

    /// One placement per visible island, in the same order, for a stage of `size` at animation time `time`;
    /// `visitors` and `liveCounts` (visitors per island id as the service counts them) only feed the
    /// counts, each island counting the larger of its figures and its live count.
    static QList<AppPlacement> computePlacements(PlazaTheme theme, const QList<MonitoredApp>& visibleApps,
        const QList<PlazaVisitor>& visitors, QSizeF size, double time, const QHash<QString, int>& liveCounts = {});

    /// One pose per visitor in visitor order; empty when there are no visitors or no placements.
    static QList<PosedVisitor> computePeepPoses(PlazaTheme theme, const QList<PlazaVisitor>& visitors,
        const QList<AppPlacement>& placements, QSizeF size, double time, TimePoint now);

    /// The ids of the visitors that show a speech bubble: the selected one, then up to a quota of others.
    static QSet<QString> activeBubbleIDs(
        const QList<PlazaVisitor>& visitors, const std::optional<QString>& selectedVisitorID, TimePoint now);

    /// The selection after a tap at `point`: the nearest figure within the tap radius, toggled off when it
    /// is already selected, or none when no figure is that close.
    static std::optional<QString> selectionAfterTap(
        QPointF point, const QList<PosedVisitor>& poses, const std::optional<QString>& selectedVisitorID);

    /// Where a name tag wanted at `labelPoint` is centred, kept inside a stage of `size`.
    static QPointF tagCenter(QPointF labelPoint, QSizeF size);

    /// Where the speech bubble of a figure in `pose` is centred, kept inside a stage of `size`.
    static QPointF bubbleCenter(const PeepPose& pose, QSizeF size);

    /// The opacity of a speech bubble whose visitor is `age` seconds old: full while selected or younger
    /// than 10 seconds, then fading to 0.45 over the next 5.5 seconds.
    static double bubbleOpacity(double age, bool isSelected);

    /// The inner and outer colour of the theme's backdrop gradient.
    static std::pair<QColor, QColor> backdropColors(PlazaTheme theme);

    /// The two lines of the empty-state caption for the theme, or for a stage without visible islands.
    static std::pair<QString, QString> captionLines(PlazaTheme theme, bool hasVisibleApps);

    /// One name tag per placement, in placement order.
    static QList<PlazaFrame::Tag> tags(const QList<AppPlacement>& placements, QSizeF size);

    /// One speech bubble per pose whose visitor is in `bubbleIDs`, in pose order.
    static QList<PlazaFrame::Bubble> bubbles(const QList<PosedVisitor>& poses, const QSet<QString>& bubbleIDs,
        const std::optional<QString>& selectedVisitorID, QSizeF size, TimePoint now);

    /// Leaves standing as many figures as each island's ground holds (the selected one always) and counts
    /// on the island's tag the visitors it has beyond those standing.
    static void keepWhatFits(PlazaFrame& frame);

    // What the pointer rests on: a visitor's figure or an island's tag, by id.
    struct HoverTarget
    {
        enum class Kind
        {
            figure,
            tag
        };
        Kind kind = Kind::figure;
        QString id;
        bool operator==(const HoverTarget&) const = default;
    };

    /// The figure or tag under `point` in `frame`, if any: a tag where the point lies on it, else the
    /// nearest figure within the tap radius.
    static std::optional<HoverTarget> hoverTargetAt(const PlazaFrame& frame, QPointF point);

    /// The details of `target` in `frame` (none when it is no longer there): for a figure its island's
    /// full name, its latest event and path, where it is; for a tag the island's full name, how many
    /// visit it, and its freshest visitor's event, path and place.
    static std::optional<PlazaFrame::Detail> detailFor(const PlazaFrame& frame, const HoverTarget& target);

    /// The whole frame: placements, poses, tags, bubbles and caption of the inputs at `now`, the overlays
    /// measured with `metrics` and arranged so that none covers another; the tags count `liveCounts`
    /// where an island has more visitors than figures. With a `deviceScale`, islands and figures stand on
    /// whole pixels of that density (see snapToPixels()). With `moments`, figures walk in and off as those
    /// say (and a selected visitor no longer among `visitors` stands on). The animation's clock counts from
    /// `animationEpoch` (see animationTime()).
    static PlazaFrame frame(PlazaTheme theme, const QList<MonitoredApp>& apps, const QList<PlazaVisitor>& visitors,
        const std::optional<QString>& selectedVisitorID, QSizeF size, TimePoint now, OverlayMetrics& metrics,
        const QHash<QString, int>& liveCounts = {}, double deviceScale = 0, const StageMoments* moments = nullptr,
        std::optional<TimePoint> animationEpoch = std::nullopt);

    /// `point` moved to the nearest whole pixel at `deviceScale` (unchanged for a scale of 0).
    static QPointF snapToPixels(QPointF point, double deviceScale);
};

} // namespace tidewick
