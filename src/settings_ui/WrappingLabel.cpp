/*
 * Measures and paints one string with the same wrapping flags, so the height reported to the
 * layout matches the lines drawn. Setting a text invalidates the hints, and the layout then asks
 * for the height at the width it grants.
 */
#include "settings_ui/WrappingLabel.h"

#include <QPainter>
#include <QStyle>

#include <limits>

namespace tidewick {

WrappingLabel::WrappingLabel(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // New text may leave the widget's size unchanged, so the layout request alone would not
    // guarantee a repaint.
    updateGeometry();
    update();
}

bool WrappingLabel::hasHeightForWidth() const
{
    return true;
}

int WrappingLabel::heightForWidth(int width) const
{
    if (m_text.isEmpty())
        return fontMetrics().height();
    // A width of 0 is measured as 1; half the int range leaves the height practically unlimited
    // with headroom against overflow.
    const QRect bounds(0, 0, qMax(1, width), std::numeric_limits<int>::max() / 2);
    return fontMetrics().boundingRect(bounds, flags, m_text).height();
}

QSize WrappingLabel::sizeHint() const
{
    // Wide enough for a short message on one line; longer ones wrap within whatever width the row gives.
    const int width = qMin(fontMetrics().horizontalAdvance(m_text), fontMetrics().averageCharWidth() * 60);
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void WrappingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(rect(), flags, m_text);
}

} // namespace tidewick
