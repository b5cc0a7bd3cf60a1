#pragma once

// The floating islands: a night sky with twinkling stars and faint drifting clouds, and per visible island
// a bobbing rock with a grassy diamond top, a tree, flowers and its landmark, glowing and circled by
// fireflies while it has visitors.

#include "core/AppLandmarkStyle.h"
#include "diorama/AppPlacement.h"
#include "paint/DrawingSurface.h"
#include "diorama/PlazaFrame.h"
#include "diorama/SceneItem.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>

namespace tidewick {

class FloatingIslandsScene
{
public:
    // One entry of the star table: where the star sits as fractions of the stage, and its twinkle phase.
    struct Star
    {
        double xFraction;
        double yFraction;
        double phase;
    };

    // One cloud: drift speed (points per second), start and height fractions, and scale.
    struct Cloud
    {
        double speed;
        double startFraction;
        double heightFraction;
        double scale;
    };

    // One firefly at one instant.
    struct Firefly
    {
        QPointF center;
        double glow;
    };

    /// The painting order: all stars, the clouds, the islands, the figures by depth, then the fireflies of
    /// every island with visitors.
    static QList<SceneItem> items(const PlazaFrame& frame);

    /// Paints one placement's island at animation time `time`.
    static void drawSingleFloatingIsland(DrawingSurface& surface, const AppPlacement& slot, double time);

    /// Paints the four fireflies of one placement.
    static void drawIslandFireflies(DrawingSurface& surface, const AppPlacement& slot, double time);

    /// Paints the three clouds.
    static void drawDriftingClouds(DrawingSurface& surface, QSizeF size, double time);

    /// Paints the stars whose height fraction is at most `maxYFraction`.
    static void drawNightStars(DrawingSurface& surface, QSizeF size, double time, double maxYFraction);

    /// The ten stars, in table order.
    static const std::array<Star, 10>& stars();

    /// The rectangle of star `index` on a stage of `size`.
    static QRectF starRect(QSizeF size, int index);

    /// The opacity of star `index` at `time`, between 0.16 and 0.46.
    static double starOpacity(int index, double time);

    /// Paints star `index` at full brightness; the caller sets its opacity.
    static void drawStar(DrawingSurface& surface, QSizeF size, int index, const QColor& color);

    /// The three clouds.
    static const std::array<Cloud, 3>& clouds();

    /// The centre of cloud `index` at `time`.
    static QPointF cloudCenter(QSizeF size, int index, double time);

    /// Paints cloud `index` centred at `center`.
    static void drawCloud(DrawingSurface& surface, int index, QPointF center);

    /// The island's half-width: 1.48 times its stroll radius, never below 52 points.
    static double halfWidth(const AppPlacement& slot) { return std::max(1.48 * slot.strollRadiusX, 52.0); }

    /// The parts of the island that only move with its bob: glow, rock, earth, grass, flowers, tree and the
    /// still parts of the landmark (everything but the pebbles, the pennant and the landmark glow).
    static void drawIslandStill(DrawingSurface& surface, const AppPlacement& slot);

    /// The glow, the rock's underside and the earth edges: what lies under the pebbles.
    static void drawIslandRock(DrawingSurface& surface, const AppPlacement& slot);

    /// The grass, flowers, tree and the still parts of the landmark: what lies over the pebbles.
    static void drawIslandTop(DrawingSurface& surface, const AppPlacement& slot);

    /// The vertical bob of the pebbles under island `index`.
    static double pebbleBob(int index, double time);

    /// The ellipse of pebble `pebble` (0…2) under an island anchored at `anchor` of half-width `R`.
    static QRectF pebbleRect(QPointF anchor, double R, int pebble, double bob);

    /// The colour of pebble `pebble`.
    static QColor pebbleColor(int pebble);

    /// Where the landmark stands on an island anchored at `anchor` of half-width `R`.
    static QPointF landmarkPoint(QPointF anchor, double R);

    /// The arcade's pennant with its tip fluttering at `time`.
    static void drawPennant(DrawingSurface& surface, QPointF landmark, const QColor& accent, double time);

    /// The ellipse of the pulsing glow over a lit landmark.
    static QRectF landmarkGlowRect(QPointF landmark);

    /// The opacity of that glow at `time`.
    static double landmarkGlowOpacity(double time);

    /// Firefly `k` (0…3) of a placement at `time`.
    static Firefly firefly(const AppPlacement& slot, int k, double time);

    /// Paints a firefly's halo around `center` at `opacity`.
    static void drawFireflyHalo(DrawingSurface& surface, QPointF center, double opacity = 1);

    /// Paints a firefly's core at `center` at `opacity`.
    static void drawFireflyCore(DrawingSurface& surface, QPointF center, double opacity = 1);
};

} // namespace tidewick
