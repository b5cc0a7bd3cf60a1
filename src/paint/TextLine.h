#pragma once

// One line of text in a style, shortened once and measured once, then drawn as often as needed: what
// the stage's tags, bubbles and caption hold.

#include "paint/TextStyle.h"

#include <QPointF>
#include <QString>

class QPainter;

namespace tidewick {

class TextLine
{
public:
    /// `text` in `style`, shortened with "…" to `maxWidth` when that is given.
    TextLine(const QString& text, TextStyle style, double maxWidth = -1);

    /// The text as drawn (shortened or not).
    const QString& text() const { return m_text; }
    /// The advance of the line.
    double width() const { return m_width; }
    /// The height of the line box.
    double height() const { return m_style.lineHeight(); }

    /// Draws the line starting at `x`, its line box centred on `centreY`.
    void draw(QPainter& painter, double x, double centreY) const { m_style.draw(painter, x, centreY, m_text); }

private:
    TextStyle m_style;
    QString m_text;
    double m_width = 0;
};

} // namespace tidewick
