#include "views/NotchPose.h"

namespace tidewick {

namespace {

// An idle panel shrinks toward the top edge as it fades, so it seems to slip under the notch.
constexpr double kIdleScaleX = 0.88;
constexpr double kIdleScaleY = 0.85;

} // namespace

NotchPose NotchPose::at(NotchState state, const NotchGeometry& geometry, bool attention)
{
    const bool idle = state == NotchState::idle;
    const bool expanded = state == NotchState::expanded;
    NotchPose pose;
    pose.container = ContainerGeometry::forState(state, geometry);
    pose.opacity = idle ? 0 : 1;
    pose.scaleX = idle ? kIdleScaleX : 1;
    pose.scaleY = idle ? kIdleScaleY : 1;
    pose.expandedLook = expanded ? 1 : 0;
    pose.section = expanded ? 1 : 0;
    // The cue lights the compact bar's border; an expanded panel shows it on the dot alone.
    pose.containerAttention = attention && state == NotchState::compact ? 1 : 0;
    pose.dotAttention = attention ? 1 : 0;
    return pose;
}

} // namespace tidewick
