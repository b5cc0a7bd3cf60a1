/*
 * Builds the container's border and shadow as plain values from two fixed looks, and blends any
 * two of them field by field.
 */
#include "views/ContainerDecoration.h"

#include "paint/Shading.h"

#include <algorithm>
#include <cmath>

namespace tidewick {

ContainerDecoration ContainerDecoration::plain(bool expanded)
{
    return {QColor::fromRgbF(1, 1, 1, expanded ? 0.14f : 0.08f), 0.75,
        QColor::fromRgbF(0, 0, 0, expanded ? 0.45f : 0.28f), expanded ? 18.0 : 8.0, QPointF(0, expanded ? 8.0 : 3.0)};
}

ContainerDecoration ContainerDecoration::attention(double pulse)
{
    // The clamp keeps a phase outside 0 … 1 from leaving the opacity range; a pulse of 0.5 gives
    // 0.35 + 0.5 × 0.43 = 0.565.
    const double opacity = std::lerp(0.35, 0.78, std::clamp(pulse, 0.0, 1.0));
    return {QColor::fromRgbF(0.24f, 0.94f, 0.54f, static_cast<float>(opacity)), 1.25,
        QColor::fromRgbF(0.22f, 0.92f, 0.50f, 0.45f), 12.0, QPointF(0, 3.0)};
}

ContainerDecoration ContainerDecoration::forState(bool attentionShown, bool expanded, double pulse)
{
    // The cue takes precedence: while it shows, `expanded` has no effect.
    return attentionShown ? attention(pulse) : plain(expanded);
}

ContainerDecoration ContainerDecoration::interpolate(
    const ContainerDecoration& from, const ContainerDecoration& to, double t)
{
    // `t` is not clamped here, so values outside 0 … 1 extrapolate the width, radius and offset.
    return {Shading::mix(from.borderColor, to.borderColor, t), std::lerp(from.borderWidth, to.borderWidth, t),
        Shading::mix(from.shadowColor, to.shadowColor, t), std::lerp(from.shadowRadius, to.shadowRadius, t),
        from.shadowOffset + (to.shadowOffset - from.shadowOffset) * t};
}

} // namespace tidewick
