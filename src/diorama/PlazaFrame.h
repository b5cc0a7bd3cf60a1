#pragma once

// Everything one frame of the stage shows, worked out before any painting: the theme, the size, the
// animation clock, the placements and poses, the selection, and the overlays with their places. Both
// frame renderers paint from it, so they cannot disagree about where anything is.

#include "core/PlazaTheme.h"
#include "diorama/AppPlacement.h"
#include "diorama/PosedVisitor.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tidewick {

struct PlazaFrame
{
    // The name tag of one placement. Its name is cut to keep it within `maxWidth`; `size` is its laid-out
    // size, known once the overlays are arranged.
    struct Tag
    {
        QString id;
        QString emoji;
        QString name;
        int count = 0;
        QColor accent;
        QPointF center;
        double maxWidth = 132; // AppLandmarkTag::naturalMaxWidth
        int hiddenCount = 0;
        QSizeF size;
        /// Where the tag lies on the stage.
        QRectF rect() const { return QRectF(center - QPointF(size.width() / 2, size.height() / 2), size); }
        bool operator==(const Tag&) const = default;
    };

    // The speech bubble of one talking visitor.
    struct Bubble
    {
        QString visitorId;
        QString text;
        QColor accent;
        bool isSelected = false;
        QPointF center;
        double opacity = 1;
        QSizeF size;
        /// Where the bubble's capsule lies on the stage.
        QRectF rect() const { return QRectF(center - QPointF(size.width() / 2, size.height() / 2), size); }
        bool operator==(const Bubble&) const = default;
    };

    // The two lines shown while nobody visits.
    struct Caption
    {
        QString firstLine;
        QString secondLine;
        QPointF center;
        QSizeF size;
        /// Where the caption lies on the stage.
        QRectF rect() const { return QRectF(center - QPointF(size.width() / 2, size.height() / 2), size); }
        bool operator==(const Caption&) const = default;
    };

    // The details of the figure or tag the pointer rests on, over everything else; `target` is the
    // figure's or tag's reach, which the card keeps clear of.
    struct Detail
    {
        QString title;
        QString firstLine;
        QString secondLine;
        QColor accent;
        QRectF target;
        QPointF center;
        QSizeF size;
        /// Where the card lies on the stage.
        QRectF rect() const { return QRectF(center - QPointF(size.width() / 2, size.height() / 2), size); }
        bool operator==(const Detail&) const = default;
    };

    // The little burst where a figure comes onto its island or vanishes from it, `progress` of the way
    // from its start (0) to its end (1).
    struct Burst
    {
        QPointF center;
        double progress = 0;
        bool operator==(const Burst&) const = default;
    };

    PlazaTheme theme = PlazaTheme::floatingIslands;
    QSizeF size;
    double time = 0;
    std::optional<QString> selectedVisitorID;
    QList<AppPlacement> placements;
    QList<PosedVisitor> poses;
    QList<Tag> tags;
    QList<Bubble> bubbles;
    std::optional<Caption> caption;
    QList<Burst> bursts;
    std::optional<Detail> detail;

    /// Whether the figure of `visitorId` is drawn selected.
    bool isSelected(const QString& visitorId) const { return selectedVisitorID && *selectedVisitorID == visitorId; }
};

} // namespace tidewick
