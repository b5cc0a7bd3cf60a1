#pragma once

// One style of text in the notch views (font, colour, and the metrics on the device it is drawn on),
// with the few ways the views draw a single line.

#include "views/ViewFont.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QString>

class QPainter;
class QPaintDevice;

namespace tidewick {

class TextStyle
{
public:
    /// Text of `pixelSize` logical pixels and `weight` in `color`, measured for `device`.
    TextStyle(double pixelSize, QFont::Weight weight, const QColor& color, const QPaintDevice* device,
        ViewFont::Design design = ViewFont::Design::standard);

    /// The font.
    const QFont& font() const { return m_font; }
    /// The colour, with its opacity.
    const QColor& color() const { return m_color; }

    /// The advance of `text` on one line.
    double width(const QString& text) const;
    /// The height of one line: ascent plus descent.
    double lineHeight() const;
    /// `text` shortened with "…" at `mode` to fit `width`; empty when not even the ellipsis fits.
    QString elided(const QString& text, double width, Qt::TextElideMode mode) const;

    /// Draws `text` on one line starting at `x`, its line box centred on `centreY`.
    void draw(QPainter& painter, double x, double centreY, const QString& text) const;

private:
    QFont m_font;
    QColor m_color;
    QFontMetricsF m_metrics;
};

} // namespace tidewick
