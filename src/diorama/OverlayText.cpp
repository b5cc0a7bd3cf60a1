/*
 * Measures one line of text when it is constructed, cutting it to fit if asked, and keeps the text
 * and its metrics so that drawing never measures again.
 */
#include "diorama/OverlayText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

namespace tidewick {

namespace {

// Metrics as the overlays' 96 dpi images see them, whatever the screen's dpi.
const QPaintDevice* metricsDevice()
{
    static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    return &device;
}

} // namespace

OverlayText::OverlayText(const QString& text, const QFont& font, const QColor& color, double maxWidth)
    : m_text(text)
    , m_font(font)
    , m_color(color)
{
    const QFontMetricsF metrics(m_font, const_cast<QPaintDevice*>(metricsDevice()));
    // A negative limit means no cut; zero is a real limit.
    if (maxWidth >= 0 && metrics.horizontalAdvance(m_text) > maxWidth)
        m_text = metrics.elidedText(m_text, Qt::ElideRight, maxWidth);
    m_width = metrics.horizontalAdvance(m_text);
    m_ascent = metrics.ascent();
    m_descent = metrics.descent();
}

void OverlayText::draw(QPainter& painter, double x, double centreY) const
{
    if (m_text.isEmpty())
        return;
    painter.setFont(m_font);
    painter.setPen(m_color);
    // drawText() takes the baseline, not the top: with ascent 9, descent 3 and centreY 20, the box
    // starts at 14 and the baseline is 23.
    painter.drawText(QPointF(x, centreY - height() / 2.0 + m_ascent), m_text);
}

} // namespace tidewick
