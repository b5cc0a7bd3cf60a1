#pragma once

// The border and shadow of the notch container: quiet in black and faint white normally, a breathing
// green glow while the arrival cue shows on the compact bar.

#include <QColor>
#include <QPointF>

namespace tidewick {

struct ContainerDecoration
{
    QColor borderColor;
    double borderWidth = 0;
    QColor shadowColor;
    double shadowRadius = 0;
    QPointF shadowOffset;

    /// The decoration without the arrival cue, for the expanded panel or the smaller states.
    static ContainerDecoration plain(bool expanded);

    /// The decoration of the arrival cue at pulse phase `pulse` (0 … 1): the border's opacity swings
    /// from 0.35 to 0.78 with it.
    static ContainerDecoration attention(double pulse);

    /// The decoration for a container showing (or not) the arrival cue; the cue is only drawn on the
    /// compact bar, so callers pass `attentionShown` = cue active and state compact.
    static ContainerDecoration forState(bool attentionShown, bool expanded, double pulse);

    /// Every value `t` of the way from `from` to `to` (colours per sRGB component and alpha).
    static ContainerDecoration interpolate(const ContainerDecoration& from, const ContainerDecoration& to, double t);

    bool operator==(const ContainerDecoration&) const = default;
};

} // namespace tidewick
