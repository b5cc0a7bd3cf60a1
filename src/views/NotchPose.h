#pragma once

// Where the panel's animated values come to rest for what the models say: the container's size and
// corners, its fade and the shrink of an idle panel, how expanded it looks, whether the section
// shows and where the arrival cue lights. The view's springs move toward a pose; keeping the pose a
// plain function of its inputs lets each state's look be read (and tested) apart from the motion.

#include "core/NotchGeometry.h"
#include "core/NotchState.h"
#include "views/ContainerGeometry.h"

namespace tidewick {

struct NotchPose
{
    ContainerGeometry container;
    double opacity = 0;
    double scaleX = 1;
    double scaleY = 1;
    double expandedLook = 0;
    double section = 0;
    double containerAttention = 0;
    double dotAttention = 0;

    /// The pose of a panel in `state` on the screen measured in `geometry`, with the arrival cue on
    /// when `attention` is.
    static NotchPose at(NotchState state, const NotchGeometry& geometry, bool attention);

    bool operator==(const NotchPose&) const = default;
};

} // namespace tidewick
