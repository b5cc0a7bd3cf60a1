#pragma once

// Draws a system symbol image in the notch views: tinted, at the target's pixel density, centred in
// the frame the layout gave it.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tidewick {

class SymbolPainter
{
public:
    /// The side of the square a symbol of `pointSize` takes in a layout.
    static double side(double pointSize);

    /// Draws symbol `name` of `pointSize` in `color`, centred in `frame`; nothing for an unknown name.
    static void paint(
        QPainter& painter, const QString& name, double pointSize, const QColor& color, const QRectF& frame);
};

} // namespace tidewick
