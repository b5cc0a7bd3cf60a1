#pragma once

// The tiny figure in the compact bar that bobs along while visitors are active: a green body, a pale
// head and two dark eyes, in a 12 × 14 frame.

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace tidewick {

class MiniWalkingStickFigure
{
public:
    /// The frame the figure is drawn in.
    static constexpr QSizeF size {12, 14};

    /// Draws the figure in `frame` at animation time `seconds`; a figure that is not walking stands
    /// still on its base line, the same at every time.
    static void paint(QPainter& painter, const QRectF& frame, double seconds, bool isWalking);

    /// Draws the figure in `frame`, `lift` above its base line.
    static void paintLifted(QPainter& painter, const QRectF& frame, double lift);

    /// How far above its resting base line the figure is at `seconds`: 1.4 × |sin(7.5 t)| while
    /// walking, a bounce about every 0.42 s, and 0 otherwise.
    static double lift(double seconds, bool isWalking);
};

} // namespace tidewick
