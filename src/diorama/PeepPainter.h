#pragma once

// The visitor's figure: a little round-headed character in a hoodie, about 20 points from feet to head,
// that walks, blinks, hops and cheers according to its pose. The pieces are public so that the frame
// cache can keep the ones that only depend on the visitor and reuse them frame after frame.

#include "paint/DrawingSurface.h"
#include "diorama/PeepPose.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

namespace tidewick {

class PeepPainter
{
public:
    // The step of a pose: how far the feet and arms swing and how far the body bobs.
    struct Step
    {
        double swing = 0;
        double bob = 0;
    };

    /// Paints the whole figure in `pose` with hoodie colour `hoodie` at animation time `time`.
    static void drawCutePeep(DrawingSurface& surface, const PeepPose& pose, const QColor& hoodie, bool isSelected,
        bool isCelebratory, double time);

    /// The swing and bob of `pose`: none while it moves at 2.2 points per second or slower.
    static Step step(const PeepPose& pose);

    /// The body's base line: the feet lifted by the hop and the bob.
    static double baseLine(const PeepPose& pose) { return pose.screenPoint.y() - pose.hopOffset - step(pose).bob; }

    /// How much the ground shadow shrinks for a hop of `hop` points (1 on the ground, never below 0.55).
    static double shadowScale(double hop);

    /// The ground shadow under feet at `feet`.
    static void drawShadow(DrawingSurface& surface, QPointF feet, double hop);

    /// The selection ring around feet at `feet`.
    static void drawSelectionRing(DrawingSurface& surface, QPointF feet, const QColor& hoodie);

    /// The rectangles of the left and right foot for a figure at `x` with base line `baseLine`.
    static std::pair<QRectF, QRectF> footRects(double x, double baseLine, double swing);

    /// One foot, filled in its ellipse `rect`.
    static void drawFoot(DrawingSurface& surface, const QRectF& rect);

    /// The hoodie and its belly patch of a figure at `x` with base line `baseLine`.
    static void drawHoodie(DrawingSurface& surface, double x, double baseLine, const QColor& hoodie);

    /// How far the left hand is lifted (points; the right one the other way): with the step's `swing`, or
    /// waving over the head at `time` while cheering.
    static double armLift(double swing, bool isCheering, double time);

    // How one arm of a pose is held: raised (cheering, or the right hand waving goodbye) or hanging, and
    // its hand's lift as drawArm() takes it.
    struct Arm
    {
        bool raised = false;
        double lift = 0;
    };

    /// The left or right arm of `pose`, whose step swings by `swing`, at `time`.
    static Arm arm(const PeepPose& pose, double swing, double time, bool isLeft);

    /// Paints the burst of dots where a figure appears or vanishes, `progress` of the way through it.
    static void drawBurst(DrawingSurface& surface, QPointF center, double progress);

    /// One arm, hanging or raised: the left one, or the right one (lowered by `lift`).
    static void drawArm(DrawingSurface& surface, double x, double baseLine, const QColor& hoodie, double lift,
        bool isCheering, bool isLeft);

    /// Head, hat, eyes and cheeks of a figure at `x` with base line `baseLine`.
    static void drawHead(DrawingSurface& surface, double x, double baseLine, const QColor& hoodie, int hatStyle,
        bool facingRight, bool eyesClosed);

    /// The three sparkles circling the head of a celebrating figure.
    static void drawSparkles(DrawingSurface& surface, double x, double baseLine, double time);

    /// Whether the figure draws its eyes closed.
    static bool eyesClosed(const PeepPose& pose) { return pose.blinkAmount > 0.5; }
};

} // namespace tidewick
