#pragma once

// The top bar of the notch container, present in every state: on the left the pulse dot, the walking
// figure, the live visitor count and the word "live"; in the middle the notch itself (or, on screens
// without one, the program's mark); on the right the latest event or "Waiting".

#include "core/MonitoredApp.h"
#include "core/PostHogEvent.h"
#include "paint/SpriteCache.h"
#include "views/LivePulseDot.h"

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>

class QPainter;
class QPaintDevice;

namespace tidewick {

class TopNotchBar
{
public:
    /// What the bar says: the count and the latest event with its marker.
    struct Content
    {
        int count = 0;
        /// No event yet: the right wing reads "Waiting".
        bool isWaiting = true;
        /// The latest event's short name.
        QString name;
        /// The island's accent when the event's island is known: the marker is a dot in this colour.
        std::optional<QColor> islandColor;
        /// Otherwise the marker is this symbol in this colour (the event's kind and accent).
        QString symbolName;
        QColor symbolColor;

        /// The content for `activeUserCount` visitors and the client's latest event, whose island (looked
        /// up by the event's app id) is `island`.
        static Content make(
            int activeUserCount, const std::optional<PostHogEvent>& latest, const std::optional<MonitoredApp>& island);

        bool operator==(const Content&) const = default;
    };

    /// The live parts: pulse phase, health, arrival cue and the step of the figure's walk.
    struct Indicators
    {
        double pulse = 0;
        bool isHealthy = false;
        double attention = 0;
        long long figureStep = 0;
        bool isWalking = false;
        /// False leaves the dot and the figure out: the rest of the bar is then a backdrop for them.
        bool isDrawn = true;
    };

    /// Where each part of the bar sits.
    struct Layout
    {
        QRectF dot;
        QRectF figure;
        QRectF count;
        QRectF live;
        QRectF waiting;
        QRectF marker;
        QRectF name;
        QString nameText; // the short name, cut further only if the wing is too narrow
        QRectF centre;
    };

    /// The layout of `content` in `bar` (the bar's full width and height). `centreWidth` is the notch
    /// width with a hardware notch, else the width of the program's mark.
    static Layout layout(const QRectF& bar, double centreWidth, const Content& content, const QPaintDevice* device);

    /// Where the pulse dot and the walking figure sit in `bar`; they come first in the left wing, so
    /// no text needs measuring to place them.
    static std::pair<QRectF, QRectF> indicatorFrames(const QRectF& bar);

    /// The one rectangle the dot and the figure (while it walks) can draw into, in `bar`: all that
    /// changes while the bar's content rests.
    static QRect indicatorArea(const QRectF& bar, bool isWalking);

    /// The width of the centre part on a screen without a hardware notch.
    static constexpr double markWidth = 96.0;

    /// Draws the bar. While its content changes, `previous` fades out as `content` fades in:
    /// `fade` is how far the change is (0 … 1); pass no previous content when nothing changes.
    void paint(QPainter& painter, const QRectF& bar, double centreWidth, bool hasHardwareNotch, const Content& content,
        const Content* previous, double fade, const Indicators& indicators);

    /// Draws only the pulse dot and the walking figure of `bar`.
    void paintIndicators(QPainter& painter, const QRectF& bar, const Indicators& indicators);

    /// Lets go of the cached poses: while the panel opens and closes the bar moves by fractions of a
    /// pixel, and each place gets poses of its own that the bar at rest never shows again. The resting
    /// poses are drawn anew as the dot next pulses.
    void dropCachedPoses() { m_poses.clear(); }

private:
    void paintIndicatorsDirectly(
        QPainter& painter, const QRectF& dot, const QRectF& figure, const Indicators& indicators);
    static void paintContent(
        QPainter& painter, const QRectF& bar, double centreWidth, const Content& content, double opacity);

    LivePulseDot m_dot;
    // The resting dot's and the figure's poses: about 100 KB, and room for both colours of the dot
    // at twice the pixel density.
    SpriteCache m_poses {1024 * 1024};
};

} // namespace tidewick
