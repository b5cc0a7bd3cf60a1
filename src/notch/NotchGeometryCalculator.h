#pragma once

// Where the notch panel sits and how large it is in each state: pure arithmetic over the measurements
// of one screen, in the y-up screen space (points, origin at the bottom-left of the primary screen).

#include "core/NotchGeometry.h"
#include "core/NotchState.h"
#include "core/PanelScreenChoice.h"
#include "core/Rect.h"
#include "platform/ScreenInfo.h"

#include <QList>
#include <QPointF>

#include <optional>

namespace tidewick {

class NotchGeometryCalculator
{
public:
    /// Width of each wing of the compact bar beside the notch.
    static constexpr double compactWingWidth = 120;
    /// Minimum width of the expanded panel.
    static constexpr double expandedWidth = 410;
    /// Height of the expanded panel.
    static constexpr double expandedHeight = 380;

    /// The geometry used when no screen is known, and the window model's first value.
    static NotchGeometry fallbackGeometry();

    /// The screen the panel sits on: the one `choice` names while it is connected (the screen under
    /// `pointer`, a y-up point, or the screen of that name); else the first screen with a camera housing,
    /// else the primary screen, else the first screen, else none.
    static std::optional<ScreenInfo> preferredScreen(const QList<ScreenInfo>& screens,
        std::optional<qsizetype> primaryScreenIndex, const PanelScreenChoice& choice, QPointF pointer);

    /// Measures the notch of `screen`, or substitutes a notch-like size on a screen without one.
    static NotchGeometry computeGeometry(const std::optional<ScreenInfo>& screen);

    /// The line the panel hangs from: the screen's top around a real notch, else just below the top bar.
    static double topEdge(const NotchGeometry& geometry);

    /// The panel's frame for `state`, centred on the screen and hanging from topEdge().
    static Rect frame(NotchState state, const NotchGeometry& geometry);

    /// How far the container's shadow reaches past the frame left, right and below in `state`: two and a
    /// half blur radii past its offset (18 and 8 when expanded, the arrival glow's 12 and 3 when compact),
    /// where a Gaussian's tail is below a 255th of the shadow's colour.
    static double shadowReach(NotchState state);

    /// The panel window's frame for `state`: frame() grown by shadowReach() left, right and below, so the
    /// shadow fades out inside the window instead of being cut at its edge. Only the container takes the
    /// pointer; the rest lets clicks through.
    static Rect windowFrame(NotchState state, const NotchGeometry& geometry);
};

} // namespace tidewick
