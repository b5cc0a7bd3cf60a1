#pragma once

// One line of overlay text: its font, colour and measured width, drawn with its line box centred on a
// height. Measuring once and drawing many times is what the tags, bubbles and caption need.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace tidewick {

class OverlayText
{
public:
    /// `text` in `font` and `color`, shortened with "…" to `maxWidth` when that is given.
    OverlayText(const QString& text, const QFont& font, const QColor& color, double maxWidth = -1);

    /// The text as drawn (shortened or not).
    const QString& text() const { return m_text; }
    /// The advance of the line.
    double width() const { return m_width; }
    /// The height of the line box: ascent plus descent.
    double height() const { return m_ascent + m_descent; }

    /// Draws the line starting at `x`, its line box centred on `centreY`.
    void draw(QPainter& painter, double x, double centreY) const;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    double m_width = 0;
    double m_ascent = 0;
    double m_descent = 0;
};

} // namespace tidewick
