/*
 * Measures, shortens and paints single lines of text with one set of metrics fixed at
 * construction, so layout and drawing agree when the painter's device has the DPI measured for.
 */
#include "paint/TextStyle.h"

#include <QImage>
#include <QPainter>

namespace tidewick {

namespace {

// Metrics as a 96 dpi image sees them, whatever the screen's dpi.
const QPaintDevice* metricsDevice(const QPaintDevice* device)
{
    static const QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    return device ? device : &image;
}

} // namespace

// m_metrics is built from m_font, so the class must keep declaring the font before it.
TextStyle::TextStyle(const QFont& font, const QColor& color, const QPaintDevice* device)
    : m_font(font)
    , m_color(color)
    , m_metrics(m_font, metricsDevice(device))
{ }

TextStyle::TextStyle(
    double pixelSize, QFont::Weight weight, const QColor& color, const QPaintDevice* device, Typeface::Design design)
    : TextStyle(Typeface().font(pixelSize, weight, device, design), color, device)
{ }

TextStyle TextStyle::withColor(const QColor& color) const
{
    TextStyle copy(*this);
    copy.m_color = color;
    return copy;
}

double TextStyle::width(const QString& text) const
{
    return m_metrics.horizontalAdvance(text);
}

double TextStyle::lineHeight() const
{
    return m_metrics.ascent() + m_metrics.descent();
}

QString TextStyle::elided(const QString& text, double width, Qt::TextElideMode mode) const
{
    if (m_metrics.horizontalAdvance(text) <= width)
        return text;
    if (width < m_metrics.horizontalAdvance(QChar(0x2026)))
        return {};
    return m_metrics.elidedText(text, mode, width);
}

void TextStyle::draw(QPainter& painter, double x, double centreY, const QString& text) const
{
    // Past this check the painter keeps the style's font and pen afterwards; nothing here restores
    // them.
    if (text.isEmpty() || m_color.alpha() == 0)
        return;
    // With ascent 10, descent 4 and centreY 20, the box runs from 13 to 27 and the baseline lies
    // at 23.
    const double baseline = centreY - lineHeight() / 2.0 + m_metrics.ascent();
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(QPointF(x, baseline), text);
}

} // namespace tidewick
