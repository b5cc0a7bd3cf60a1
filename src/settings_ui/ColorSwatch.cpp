#include "settings_ui/ColorSwatch.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace tidewick {

ColorSwatch::ColorSwatch(AppAccentColor accent, QWidget* parent)
    : QAbstractButton(parent)
    , m_accent(accent)
{
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(rawValue(accent));
    QString name = rawValue(accent);
    name[0] = name.at(0).toUpper();
    setToolTip(name);
}

void ColorSwatch::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize ColorSwatch::sizeHint() const
{
    return {diameter, diameter};
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(m_accent));
    painter.drawEllipse(circle);
    if (m_selected) {
        // Inside the edge, so the swatch keeps its size whether chosen or not.
        const double inset = ringWidth / 2;
        painter.setPen(QPen(Qt::white, ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        // A white ring alone vanishes on a light window; a hairline at the edge keeps it legible there.
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.45f);
        painter.setPen(QPen(edge, 1));
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace tidewick
