#pragma once

// The stage's frame: a rounded rectangle with continuous corners filled with the theme's radial
// gradient, a faint white border inside its edge, and the shape everything on the stage is clipped to.

#include "core/PlazaTheme.h"
#include "paint/DrawingSurface.h"

#include <QImage>
#include <QPainterPath>
#include <QSizeF>

namespace tidewick {

class StageBackdrop
{
public:
    /// The corner radius of the stage.
    static constexpr double cornerRadius = 12;
    /// The border's line width.
    static constexpr double borderWidth = 0.75;

    /// The stage's outline for a stage of `size`.
    static QPainterPath shape(QSizeF size);

    /// The theme's radial gradient, centred on the stage, from its inner colour at radius 10 to its outer
    /// colour at radius 220.
    static Shading gradient(PlazaTheme theme, QSizeF size);

    /// Fills the stage's outline with the theme's gradient.
    static void paintBackdrop(DrawingSurface& surface, PlazaTheme theme, QSizeF size);

    /// Strokes the border inside the stage's edge.
    static void paintBorder(DrawingSurface& surface, QSizeF size);

    /// The stage's outline as coverage (opaque inside, clear outside, antialiased) in an image of
    /// `pixels` at `deviceScale` pixels per point, to clip with.
    static QImage mask(QSizeF size, QSize pixels, double deviceScale);

    /// How many pixels from each corner the outline's curve reaches at `deviceScale`, margin included.
    static int cornerPixels(double deviceScale);
};

} // namespace tidewick
