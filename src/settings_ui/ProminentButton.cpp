/*
 * Paints an enabled button by hand in the palette's highlight colours and leaves a disabled one to
 * QPushButton. On each repaint paintEvent picks the active or inactive colour group, and fillColor
 * fits the fill to that group's text colour and shades it for the pointer. Fill, focus ring and
 * label then go down in that order, each over the last.
 */
#include "settings_ui/ProminentButton.h"

#include "settings_ui/Look.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tidewick {

namespace {

constexpr double kCornerRadius = 4;

// Moves `fill` away from `text`: darker under light text, lighter under dark.
QColor furtherFrom(const QColor& fill, const QColor& text, int percent)
{
    const bool lightText = Look::relativeLuminance(text) > 0.18;
    return lightText ? fill.darker(100 + percent) : fill.lighter(100 + percent);
}

} // namespace

ProminentButton::ProminentButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    // Repainted as the pointer comes and goes, for the hover shade.
    setAttribute(Qt::WA_Hover);
}

QColor ProminentButton::fillColor(const QPalette& palette, QPalette::ColorGroup group, bool hovered, bool pressed)
{
    const QColor text = textColor(palette, group);
    const QColor fill = Look::readableFill(palette.color(group, QPalette::Highlight), text);
    // Pressed is tested first, so a button held down under the pointer gets the 18 percent shade,
    // not the 8. With light text that is darker(118), which divides the fill's HSV value by 1.18:
    // 200 becomes about 169.
    return pressed ? furtherFrom(fill, text, 18) : hovered ? furtherFrom(fill, text, 8) : fill;
}

QColor ProminentButton::textColor(const QPalette& palette, QPalette::ColorGroup group)
{
    return palette.color(group, QPalette::HighlightedText);
}

void ProminentButton::paintEvent(QPaintEvent* event)
{
    if (!isEnabled()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QColor text = textColor(palette(), group);

    QStylePainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A checked button keeps the pressed shade for as long as it stays checked.
    painter.setBrush(fillColor(palette(), group, underMouse(), isDown() || isChecked()));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    if (hasFocus()) {
        // The style's focus frame is drawn in the accent colour, which vanishes on an accent fill.
        QColor ring = text;
        ring.setAlphaF(0.8f);
        painter.setPen(QPen(ring, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), kCornerRadius - 1, kCornerRadius - 1);
    }
    // Changes this local option only, not the widget's palette. Drawing just the label element
    // keeps the style's own bevel from covering the fill.
    option.palette.setColor(QPalette::ButtonText, text);
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

} // namespace tidewick
