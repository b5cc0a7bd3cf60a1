#pragma once

// A visitor together with its pose of one frame, the unit the scenes paint and the tap searches.

#include "diorama/PeepPose.h"
#include "diorama/PlazaVisitor.h"

namespace tidewick {

struct PosedVisitor
{
    PlazaVisitor visitor;
    PeepPose pose;

    bool operator==(const PosedVisitor&) const = default;
};

} // namespace tidewick
