#pragma once

// How one visitor's figure stands in one frame: where its feet are, how it walks, hops, looks and blinks.

#include <QPointF>

namespace tidewick {

struct PeepPose
{
    QPointF screenPoint;
    double walkPhase = 0;
    double speed = 0;
    bool facingRight = true;
    double hopOffset = 0;
    bool isCheering = false;
    // Waving goodbye with one hand before it walks off.
    bool isWaving = false;
    double headTopY = 0;
    double blinkAmount = 0;
    int hatStyle = 0;

    bool operator==(const PeepPose&) const = default;
};

} // namespace tidewick
