#pragma once

// One style of text (font, colour, and the metrics on the device it is drawn on), with the few ways a
// single line is measured, shortened and drawn: the panel's texts and the stage's overlays alike.

#include "paint/Typeface.h"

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
    /// `font` in `color`, measured for `device` (null: a 96 DPI device, as the stage's overlay images are).
    TextStyle(const QFont& font, const QColor& color, const QPaintDevice* device = nullptr);

    /// The desktop's typeface at `pixelSize` logical pixels and `weight` in `color`, measured for `device`.
    TextStyle(double pixelSize, QFont::Weight weight, const QColor& color, const QPaintDevice* device,
        Typeface::Design design = Typeface::Design::standard);

    /// The font.
    const QFont& font() const { return m_font; }
    /// The colour, with its opacity.
    const QColor& color() const { return m_color; }
    /// The same font and metrics in `color`.
    TextStyle withColor(const QColor& color) const;

    /// The advance of `text` on one line.
    double width(const QString& text) const;
    /// The height of one line: ascent plus descent.
    double lineHeight() const;
    /// How far the baseline lies below the top of the line.
    double ascent() const { return m_metrics.ascent(); }
    /// `text` shortened with "…" at `mode` to fit `width`; empty when not even the ellipsis fits.
    QString elided(const QString& text, double width, Qt::TextElideMode mode = Qt::ElideRight) const;

    /// Draws `text` on one line starting at `x`, its line box centred on `centreY`.
    void draw(QPainter& painter, double x, double centreY, const QString& text) const;

private:
    QFont m_font;
    QColor m_color;
    QFontMetricsF m_metrics;
};

} // namespace tidewick
