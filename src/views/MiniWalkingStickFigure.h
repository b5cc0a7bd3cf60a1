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

    /// A hop takes this many steps: up, top, down, and on the ground.
    static constexpr int stepsPerHop = 4;

    /// Draws the figure in `frame` at step `step` of its walk; a figure that is not walking stands
    /// still on its base line, the same at every step.
    static void paint(QPainter& painter, const QRectF& frame, long long step, bool isWalking);

    /// Draws the figure in `frame`, `lift` above its base line.
    static void paintLifted(QPainter& painter, const QRectF& frame, double lift);

    /// Which step of its hop `step` is, from 0 (on the ground) to `stepsPerHop` − 1.
    static int phase(long long step);

    /// How far above its resting base line the figure is at step `step` of its walk: 1.4 × |sin|
    /// sampled at whole steps of the hop, so every hop shows the same poses and touches the ground on
    /// its first; 0 while it is not walking.
    static double lift(long long step, bool isWalking);
};

} // namespace tidewick
