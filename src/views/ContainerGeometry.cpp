/*
 * Derives the container's size and corner radii from the measured notch, with minimum sizes that
 * take over where the notch is small.
 */
#include "views/ContainerGeometry.h"

#include <algorithm>

namespace tidewick {

ContainerGeometry ContainerGeometry::forState(NotchState state, const NotchGeometry& geometry)
{
    const double w = geometry.notchWidth;
    const double h = geometry.notchHeight;
    const bool notch = geometry.hasHardwareNotch;
    switch (state) {
    case NotchState::idle:
        return {QSizeF(w, std::max(28.0, h)), notch ? 0.0 : 17.0, notch ? 10.0 : 17.0};
    case NotchState::compact:
        return {QSizeF(w + 232.0, std::max(34.0, h)), notch ? 0.0 : 17.0, notch ? 14.0 : 17.0};
    case NotchState::expanded:
        // A notch 200 wide gives max(416, 396) = 416; below 180 the 396 minimum applies.
        return {QSizeF(std::max(w + 216.0, 396.0), 368.0), notch ? 0.0 : 20.0, notch ? 22.0 : 20.0};
    }
    return {};
}

double ContainerGeometry::topBarHeight(const NotchGeometry& geometry)
{
    // Must match the compact height in forState, or the bar and the compact container would differ
    // in height.
    return std::max(34.0, geometry.notchHeight);
}

} // namespace tidewick
