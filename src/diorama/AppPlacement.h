#pragma once

// Where one visible island stands on the stage in one frame: its landmark, the loop its visitors walk,
// the ground they stay on, its name tag and how many visitors it has.

#include "core/MonitoredApp.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>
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
    // The ground its visitors' feet stay on: an ellipse around groundCenter (radii 0: no ground of its
    // own, the loop alone decides). A crowd spreads over it, each visitor around a home of its own.
    QPointF groundCenter;
    double groundRadiusX = 0;
    double groundRadiusY = 0;
    double bobOffset = 0;
    int visitorCount = 0;

    /// How many figures the ground holds before they would stand in a knot.
    int capacity() const;

    /// Whether the island has visitors, which lights its window and makes it glow.
    bool isLit() const { return visitorCount >= 1; }

    bool operator==(const AppPlacement&) const = default;
};

inline int AppPlacement::capacity() const
{
    // About a figure's shadow and a little room around it per figure.
    constexpr double footprint = 110;
    const double area = std::numbers::pi * groundRadiusX * groundRadiusY;
    return std::clamp(static_cast<int>(area / footprint), 1, 16);
}

} // namespace tidewick
