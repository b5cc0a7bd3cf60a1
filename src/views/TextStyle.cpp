/*
 * Measures and draws single lines with one font, so that widths from layout match what is painted.
 */
#include "views/TextStyle.h"

#include <QPainter>

namespace tidewick {

// m_metrics is built from m_font, so m_font must stay declared before it.
TextStyle::TextStyle(
    double pixelSize, QFont::Weight weight, const QColor& color, const QPaintDevice* device, ViewFont::Design design)
    : m_font(ViewFont::font(pixelSize, weight, device, design))
    , m_color(color)
    , m_metrics(m_font, device)
{ }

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
    // Checked here so that a lone ellipsis never overflows the width.
    if (width < m_metrics.horizontalAdvance(QChar(0x2026)))
        return {};
    return m_metrics.elidedText(text, mode, width);
}

void TextStyle::draw(QPainter& painter, double x, double centreY, const QString& text) const
{
    if (text.isEmpty() || m_color.alpha() == 0)
        return;
    // With ascent 9, descent 3 and centreY 20, the baseline is 20 − 6 + 9 = 23.
    const double baseline = centreY - lineHeight() / 2.0 + m_metrics.ascent();
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(QPointF(x, baseline), text);
}

} // namespace tidewick
