#pragma once

// Where one visible island stands on the stage in one frame: its landmark, the loop its visitors walk,
// its name tag and how many visitors it has.

#include "core/MonitoredApp.h"

#include <QPointF>
#include <QString>

namespace tidewick {

struct AppPlacement
{
    QString id;
    int index = 0;
    MonitoredApp app;
    QPointF anchor;
    QPointF strollCenter;
    double strollRadiusX = 0;
    double strollRadiusY = 0;
    QPointF labelPoint;
    double bobOffset = 0;
    int visitorCount = 0;

    /// Whether the island has visitors, which lights its window and makes it glow.
    bool isLit() const { return visitorCount >= 1; }

    bool operator==(const AppPlacement&) const = default;
};

} // namespace tidewick
