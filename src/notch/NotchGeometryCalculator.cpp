/*
 * Turns the measurements of one screen into the rectangles of the notch panel and its window. A
 * screen is picked first, then measured into a NotchGeometry, and the sizes and positions for each
 * state are derived from that value alone. Nothing is kept between calls, so a caller has to
 * measure again when the screens change. In this y-up space a rectangle's y is its bottom edge, so
 * a panel hangs from its top line by subtracting its height.
 */
#include "notch/NotchGeometryCalculator.h"

#include <algorithm>
#include <cmath>

namespace tidewick {

namespace {

constexpr double minimumIdleHeight = 28;
constexpr double compactExtraWidth = 24;
constexpr double minimumCompactWidth = 380;
constexpr double compactExtraHeight = 8;
constexpr double minimumCompactHeight = 42;
constexpr double expandedExtraWidth = 230;
constexpr double gapBelowTopBar = 6;
constexpr double minimumNotchWidth = 160;
constexpr double substituteNotchWidth = 168;
constexpr double substituteNotchHeight = 34;

Rect toRect(const QRectF& rect)
{
    return Rect {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

NotchGeometry NotchGeometryCalculator::fallbackGeometry()
{
    // With no hardware notch the panel hangs from the visible frame, here at 875 - 6 = 869.
    return NotchGeometry {Rect {0, 0, 1440, 900}, Rect {0, 0, 1440, 875}, 184, 32, false};
}

std::optional<ScreenInfo> NotchGeometryCalculator::preferredScreen(const QList<ScreenInfo>& screens,
    std::optional<qsizetype> primaryScreenIndex, const PanelScreenChoice& choice, QPointF pointer)
{
    for (const ScreenInfo& screen : screens) {
        // QRectF::contains() counts the edges as inside, so a pointer on the border of two screens
        // goes to the earlier one in the list. Other kinds of choice match no screen here and fall
        // through to the defaults below.
        const bool chosen = choice.kind == PanelScreenChoice::Kind::pointer ? screen.frame.contains(pointer)
            : choice.kind == PanelScreenChoice::Kind::named                 ? screen.name == choice.screenName
                                                                            : false;
        if (chosen)
            return screen;
    }
    for (const ScreenInfo& screen : screens) {
        if (screen.topInset > 0)
            return screen;
    }
    if (primaryScreenIndex && *primaryScreenIndex >= 0 && *primaryScreenIndex < screens.size())
        return screens.at(*primaryScreenIndex);
    if (!screens.isEmpty())
        return screens.first();
    return std::nullopt;
}

NotchGeometry NotchGeometryCalculator::computeGeometry(const std::optional<ScreenInfo>& screen)
{
    if (!screen)
        return fallbackGeometry();
    NotchGeometry geometry;
    geometry.screenFrame = toRect(screen->frame);
    geometry.visibleFrame = toRect(screen->visibleFrame);
    const double top = screen->topInset;
    // An inset without the areas beside it says nothing about the housing's width, so it cannot be hugged.
    if (top > 0 && screen->auxiliaryTopLeftArea && screen->auxiliaryTopRightArea) {
        // The width is the gap between the two areas: a left one from 0 to 628 and a right one
        // starting at 812 give 184. A gap under 160 is widened to 160.
        geometry.notchWidth = std::max(minimumNotchWidth,
            screen->auxiliaryTopRightArea->x()
                - (screen->auxiliaryTopLeftArea->x() + screen->auxiliaryTopLeftArea->width()));
        geometry.notchHeight = top;
        geometry.hasHardwareNotch = true;
    } else {
        geometry.notchWidth = substituteNotchWidth;
        geometry.notchHeight = substituteNotchHeight;
        geometry.hasHardwareNotch = false;
    }
    return geometry;
}

double NotchGeometryCalculator::topEdge(const NotchGeometry& geometry)
{
    return geometry.hasHardwareNotch ? geometry.screenFrame.maxY() : geometry.visibleFrame.maxY() - gapBelowTopBar;
}

Rect NotchGeometryCalculator::frame(NotchState state, const NotchGeometry& geometry)
{
    const double w = geometry.notchWidth;
    const double h = geometry.notchHeight;
    double width = 0;
    double height = 0;
    switch (state) {
    case NotchState::idle:
        width = w;
        height = std::max(minimumIdleHeight, h);
        break;
    case NotchState::compact:
        // For a notch of 184 by 32 this gives 184 + 240 + 24 = 448 wide, and the height is raised
        // from 40 to 42.
        width = std::max(minimumCompactWidth, w + 2 * compactWingWidth + compactExtraWidth);
        height = std::max(minimumCompactHeight, h + compactExtraHeight);
        break;
    case NotchState::expanded:
        width = std::max(expandedWidth, w + expandedExtraWidth);
        height = expandedHeight;
        break;
    }
    // std::round rounds halves away from zero; only the origin is rounded, never the size.
    const double x = std::round(geometry.screenFrame.midX() - width / 2);
    const double y = std::round(topEdge(geometry) - height);
    return Rect {x, y, width, height};
}

double NotchGeometryCalculator::shadowReach(NotchState state)
{
    switch (state) {
    case NotchState::idle:
        return 0; // invisible: nothing casts a shadow
    case NotchState::compact:
        return 2.5 * 12 + 3;
    case NotchState::expanded:
        return 2.5 * 18 + 8;
    }
    return 0;
}

Rect NotchGeometryCalculator::windowFrame(NotchState state, const NotchGeometry& geometry)
{
    const Rect panel = frame(state, geometry);
    const double reach = shadowReach(state);
    // Lowering y by the reach while adding it only once to the height leaves the top edge where it
    // was. A compact panel at y 827, 42 high, gets a window at 794, 75 high: both end at 869.
    return Rect {panel.x - reach, panel.y - reach, panel.width + 2 * reach, panel.height + reach};
}

} // namespace tidewick
