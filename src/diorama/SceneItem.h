#pragma once

// One step of a scene's painting order: a layer of scenery, one placement's landmark or fireflies, or
// one figure. The scenes list their steps; the direct painter and the frame cache both walk that list, so
// the order is written down once.

namespace tidewick {

struct SceneItem
{
    enum class Kind
    {
        nightStars,
        driftingClouds,
        streetGround,
        cafeFloor,
        floatingIsland,
        islandFireflies,
        miniShop,
        cafeTable,
        figure,
        burst
    };

    Kind kind = Kind::nightStars;
    // The placement (landmarks, fireflies), pose (figures) or burst the step paints.
    int index = 0;
    // For the night stars: the highest star row, as a fraction of the stage height, that is painted.
    double maxYFraction = 0;

    bool operator==(const SceneItem&) const = default;
};

} // namespace tidewick
