#pragma once

// The round indicator at the start of the compact bar: green while the connection is healthy and
// amber otherwise, with a glow that breathes, and during an arrival cue a ring that ripples outward
// around a brighter core. It keeps no state beyond its cached shadow; all motion comes from its inputs.

#include "paint/ShapeShadow.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace tidewick {

class LivePulseDot
{
public:
    /// The dot's frame is this wide and tall; ring and glow draw beyond it when they swell.
    static constexpr double frameSize = 14.0;

    /// How far from the centre anything of the dot can reach, its shadow included.
    static constexpr double reach = 17.0;

    /// The colour of a healthy (green) or unhealthy (amber) connection.
    static QColor baseColor(bool isHealthy);

    /// Draws the dot centred on `centre`. `pulse` is the breathing phase (0 … 1, from PulseCurve) and
    /// `attention` how far the arrival cue is shown (0 none, 1 fully; in between while it fades).
    void paint(QPainter& painter, QPointF centre, double pulse, bool isHealthy, double attention);

private:
    ShapeShadow m_coreShadow;
    // The core's outline as last drawn: the shadow cache recognises the same path object at once,
    // so a resting cue costs no path building per frame.
    QRectF m_core;
    QPainterPath m_corePath;
};

} // namespace tidewick
