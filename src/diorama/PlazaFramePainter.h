#pragma once

// Paints one stage frame straight from its description, every shape and text every time: the reference
// the frame cache is measured and checked against, and the plain way to picture a frame in tests.

#include "paint/Typeface.h"
#include "diorama/PlazaFrame.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>

namespace tidewick {

class PlazaFramePainter
{
public:
    /// The pixel size of a frame of `size` points at `deviceScale`.
    static QSize pixelSize(QSizeF size, double deviceScale);

    /// A transparent image fit for a frame of `size` at `deviceScale`.
    static QImage makeTarget(QSizeF size, double deviceScale);

    /// The top left (in points) of an overlay of `overlaySize` centred at `center`, on the pixel grid of
    /// `deviceScale`; overlays sit on whole pixels so their text stays crisp.
    static QPointF overlayTopLeft(QPointF center, QSizeF overlaySize, double deviceScale);

    /// Paints `frame` into `target` (pixelSize() large, premultiplied ARGB, treated as 1 pixel per unit) at
    /// `deviceScale` pixels per point; the stage's outside stays transparent.
    static void paint(QImage& target, const PlazaFrame& frame, const Typeface& typeface, double deviceScale);
};

} // namespace tidewick
