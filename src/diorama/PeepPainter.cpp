/*
 * Paints a small figure out of ellipses, rounded rectangles and strokes, back to front, so that
 * each later piece covers the earlier ones where they overlap. drawCutePeep() turns the pose into
 * a swing and a base line once and hands these to the piece methods, which place their shapes by
 * fixed offsets from them. No pose is kept between calls, so a piece can also be painted alone,
 * but the order of the pieces matters. Since y grows downwards, subtracting from it moves a shape
 * up.
 */
#include "diorama/PeepPainter.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tidewick {

namespace {

// The colour is built on the first call and shared by later ones, as are the two below.
const QColor& footColor()
{
    static const QColor color = Shading::rgb(0.16, 0.16, 0.22);
    return color;
}

const QColor& skinColor()
{
    static const QColor color = Shading::rgb(1.0, 0.92, 0.85);
    return color;
}

const QColor& eyeColor()
{
    static const QColor color = Shading::rgb(0.14, 0.12, 0.16);
    return color;
}

} // namespace

void PeepPainter::drawCutePeep(DrawingSurface& surface, const PeepPose& pose, const QColor& hoodie, bool isSelected,
    bool isCelebratory, double time)
{
    const Step s = step(pose);
    const QPointF feet = pose.screenPoint;
    drawShadow(surface, feet, pose.hopOffset);
    if (isSelected)
        drawSelectionRing(surface, feet, hoodie);
    // Hop and bob lift the body only; shadow and ring above use the unlifted feet and so stay on
    // the ground.
    const double by = feet.y() - pose.hopOffset - s.bob;
    const auto [leftFoot, rightFoot] = footRects(feet.x(), by, s.swing);
    drawFoot(surface, leftFoot);
    drawFoot(surface, rightFoot);
    drawHoodie(surface, feet.x(), by, hoodie);
    // The arms go over the hoodie and under the head.
    for (const bool left : {true, false}) {
        const Arm a = arm(pose, s.swing, time, left);
        drawArm(surface, feet.x(), by, hoodie, a.lift, a.raised, left);
    }
    drawHead(surface, feet.x(), by, hoodie, pose.hatStyle, pose.facingRight, eyesClosed(pose));
    if (pose.isCheering && isCelebratory)
        drawSparkles(surface, feet.x(), by, time);
}

PeepPainter::Step PeepPainter::step(const PeepPose& pose)
{
    // Sine and cosine keep swing and bob a quarter cycle apart: at phase 0 the swing is 0 and the
    // bob 1.1, at a quarter turn the swing is 1 and the bob practically 0.
    if (pose.speed > 2.2)
        return Step {std::sin(pose.walkPhase), 1.1 * std::abs(std::cos(pose.walkPhase))};
    return Step {};
}

double PeepPainter::shadowScale(double hop)
{
    // A hop of 2.6 gives 0.8; the lower limit takes over from a hop of 5.85.
    return std::max(1.0 - hop / 13.0, 0.55);
}

void PeepPainter::drawShadow(DrawingSurface& surface, QPointF feet, double hop)
{
    const double k = shadowScale(hop);
    // The offsets are half the size, so the ellipse shrinks about the feet.
    surface.fillEllipse(QRectF(feet.x() - 6 * k, feet.y() - 2.4 * k, 12 * k, 4.8 * k), Shading::black(0.48));
}

void PeepPainter::drawSelectionRing(DrawingSurface& surface, QPointF feet, const QColor& hoodie)
{
    surface.stroke(
        DrawingSurface::ellipse(QRectF(feet.x() - 10, feet.y() - 4.6, 20, 9.2)), Shading::color(hoodie), 1.4);
}

std::pair<QRectF, QRectF> PeepPainter::footRects(double x, double baseLine, double swing)
{
    // The sign of the swing picks the foot that rises, so at most one is off the base line: 0.5
    // lifts the left by 0.9 and leaves the right, -0.5 does the reverse.
    return {QRectF(x - 4.2, baseLine - 2.6 - 1.8 * std::max(swing, 0.0), 3.4, 2.6),
        QRectF(x + 0.8, baseLine - 2.6 - 1.8 * std::max(-swing, 0.0), 3.4, 2.6)};
}

void PeepPainter::drawFoot(DrawingSurface& surface, const QRectF& rect)
{
    surface.fillEllipse(rect, footColor());
}

void PeepPainter::drawHoodie(DrawingSurface& surface, double x, double by, const QColor& hoodie)
{
    // The hoodie ends 1.8 above the base line while a resting foot reaches 2.6 above it, so it
    // hides the tops of feet painted before it.
    surface.fill(DrawingSurface::roundedRect(QRectF(x - 5.2, by - 11.4, 10.4, 9.6), 4.5), hoodie);
    surface.fillEllipse(QRectF(x - 2.8, by - 8.2, 5.6, 4.4), Shading::white(0.22));
}

double PeepPainter::armLift(double swing, bool isCheering, double time)
{
    // Cheering ignores the swing and depends on time alone, so the hands keep moving while the
    // figure stands still.
    return isCheering ? 1.5 * std::sin(14 * time) : 1.6 * swing;
}

PeepPainter::Arm PeepPainter::arm(const PeepPose& pose, double swing, double time, bool isLeft)
{
    // Cheering is tested first and wins over waving; a waving figure's left arm falls through to
    // the ordinary swing.
    if (pose.isCheering)
        return Arm {true, armLift(swing, true, time)};
    // Goodbye with the right hand, slower and wider than a cheer; drawArm() lowers a right hand by the lift.
    if (pose.isWaving && !isLeft)
        return Arm {true, -2.2 * std::sin(9 * time)};
    return Arm {false, armLift(swing, false, time)};
}

void PeepPainter::drawBurst(DrawingSurface& surface, QPointF center, double progress)
{
    // Six dots fly out from where the figure stands, shrinking and fading as they go.
    const double p = std::clamp(progress, 0.0, 1.0);
    // Halfway through, the reach is 7.5, the radius 1.1 and the opacity 0.45; at the end the dots
    // are fully transparent.
    const double reach = 3 + 9 * p;
    const double radius = 1.5 - 0.8 * p;
    const QColor dot = Shading::withOpacity(Shading::rgb(1.0, 0.93, 0.62), 0.9 * (1 - p));
    for (int k = 0; k < 6; ++k) {
        // The dots are 60 degrees apart, turned by 0.3 radians so that none flies out exactly
        // sideways.
        const double angle = k * std::numbers::pi / 3 + 0.3;
        const QPointF at(center.x() + reach * std::cos(angle), center.y() - 8 + 0.8 * reach * std::sin(angle));
        surface.fillEllipse(QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius), dot);
    }
}

void PeepPainter::drawArm(
    DrawingSurface& surface, double x, double by, const QColor& hoodie, double lift, bool isCheering, bool isLeft)
{
    const double side = isLeft ? -1 : 1;
    // The lift is added to the left hand's y and subtracted from the right's, so the hands move in
    // opposition: a hanging arm with lift 1.6 ends at by - 4.4 on the left and by - 7.6 on the
    // right. The shoulder end stays put.
    const double a = isLeft ? lift : -lift;
    QPainterPath arm;
    if (isCheering) {
        arm.moveTo(x + side * 4.8, by - 9);
        arm.lineTo(x + side * 7.8, by - 12.6 + a);
    } else {
        arm.moveTo(x + side * 4.8, by - 8.8);
        arm.lineTo(x + side * 6.6, by - 6 + a);
    }
    surface.strokeRound(arm, Shading::color(hoodie), 2.2);
}

void PeepPainter::drawHead(
    DrawingSurface& surface, double x, double by, const QColor& hoodie, int hatStyle, bool facingRight, bool closedEyes)
{
    // The head's centre; with a radius of 5 its lower edge is at by - 9.8, below the hoodie's top
    // at by - 11.4, so the head must be painted after the hoodie.
    const double hy = by - 14.8;
    surface.fillEllipse(QRectF(x - 5, hy - 5, 10, 10), skinColor());
    // Values other than 0, 1 and 2 get hair, so no number leaves the head bare.
    switch (hatStyle) {
    case 0: { // sprout
        QPainterPath stem;
        stem.moveTo(x, hy - 4.5);
        stem.lineTo(x, hy - 8.2);
        surface.stroke(stem, Shading::color(Shading::rgb(0.42, 0.88, 0.46)), 1.2);
        surface.fillEllipse(QRectF(x - 0.5, hy - 10.2, 4, 2.5), Shading::rgb(0.46, 0.94, 0.52));
        break;
    }
    case 1: // beanie
        surface.fill(DrawingSurface::roundedRect(QRectF(x - 5.1, hy - 5.6, 10.2, 4.5), 2.5), hoodie);
        surface.fillEllipse(QRectF(x - 1.6, hy - 7.4, 3.2, 3.2), Shading::white(0.92));
        break;
    case 2: { // cat ears
        // Both ears are closed triangles in one path, filled in one go.
        QPainterPath ears;
        ears.moveTo(x - 4.2, hy - 3.2);
        ears.lineTo(x - 4.8, hy - 7.2);
        ears.lineTo(x - 1.4, hy - 4.8);
        ears.closeSubpath();
        ears.moveTo(x + 4.2, hy - 3.2);
        ears.lineTo(x + 4.8, hy - 7.2);
        ears.lineTo(x + 1.4, hy - 4.8);
        ears.closeSubpath();
        surface.fill(ears, hoodie);
        break;
    }
    default: // hair
        surface.fillEllipse(QRectF(x - 3.6, hy - 5.6, 7.2, 2.8), Shading::rgb(0.34, 0.24, 0.20));
        break;
    }
    // Only the face follows the direction: eyes and cheeks shift 0.8 to that side, while head and
    // hat stay centred.
    const double j = facingRight ? 0.8 : -0.8;
    const double ey = hy - 0.2;
    if (closedEyes) {
        QPainterPath lids;
        lids.moveTo(x - 2.6 + j, ey);
        lids.lineTo(x - 1 + j, ey);
        // A second moveTo() starts a separate segment, so no line joins the two lids.
        lids.moveTo(x + 1 + j, ey);
        lids.lineTo(x + 2.6 + j, ey);
        surface.stroke(lids, Shading::color(eyeColor()), 1);
    } else {
        surface.fillEllipse(QRectF(x - 2.4 + j, ey - 0.9, 1.6, 1.8), eyeColor());
        surface.fillEllipse(QRectF(x + 0.8 + j, ey - 0.9, 1.6, 1.8), eyeColor());
    }
    const QColor cheek = Shading::withOpacity(Shading::rgb(1.0, 0.5, 0.6), 0.65);
    surface.fillEllipse(QRectF(x - 3.9 + j, ey + 1.1, 2, 1.2), cheek);
    surface.fillEllipse(QRectF(x + 1.9 + j, ey + 1.1, 2, 1.2), cheek);
}

void PeepPainter::drawSparkles(DrawingSurface& surface, double x, double by, double time)
{
    const double hy = by - 14.8;
    for (int k = 0; k < 3; ++k) {
        // The sparkles stay a third of a turn apart on a flat ellipse centred 3 above the middle
        // of the head. Time alone turns them, one round in about 1.5 units.
        const double phi = 4.2 * time + k * 2.0 * std::numbers::pi / 3.0;
        const QPointF centre(x + 9.5 * std::cos(phi), hy - 3 + 5.2 * std::sin(phi));
        const QColor color = k == 0 ? Shading::rgb(1.0, 0.48, 0.66) : Shading::rgb(1.0, 0.90, 0.42);
        surface.fillEllipse(QRectF(centre.x() - 1.3, centre.y() - 1.3, 2.6, 2.6), color);
    }
}

} // namespace tidewick
