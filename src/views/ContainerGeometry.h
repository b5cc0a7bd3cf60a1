#pragma once

// The size and corner radii of the notch view's black container in each presentation state: notch-
// sized when idle, a bar with a wing each side of the notch when compact, a tall panel when expanded.

#include "core/NotchGeometry.h"
#include "core/NotchState.h"

#include <QSizeF>

namespace tidewick {

struct ContainerGeometry
{
    QSizeF size;
    double topRadius = 0;
    double bottomRadius = 0;

    /// The container for `state` on the screen measured in `geometry`. With a hardware notch the top
    /// corners are square so the shape continues the notch from the top edge of the screen.
    static ContainerGeometry forState(NotchState state, const NotchGeometry& geometry);

    /// The height of the top bar, the same in every state: max(34, notch height).
    static double topBarHeight(const NotchGeometry& geometry);

    bool operator==(const ContainerGeometry&) const = default;
};

} // namespace tidewick
