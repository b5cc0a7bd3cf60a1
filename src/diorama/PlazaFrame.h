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
#include <QSizeF>
#include <QString>

#include <optional>

namespace tidewick {

struct PlazaFrame
{
    // The name tag of one placement.
    struct Tag
    {
        QString id;
        QString emoji;
        QString name;
        int count = 0;
        QColor accent;
        QPointF center;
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
        bool operator==(const Bubble&) const = default;
    };

    // The two lines shown while nobody visits.
    struct Caption
    {
        QString firstLine;
        QString secondLine;
        QPointF center;
        bool operator==(const Caption&) const = default;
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

    /// Whether the figure of `visitorId` is drawn selected.
    bool isSelected(const QString& visitorId) const { return selectedVisitorID && *selectedVisitorID == visitorId; }
};

} // namespace tidewick
