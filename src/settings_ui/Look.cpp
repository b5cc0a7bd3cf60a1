#include "settings_ui/Look.h"

#include "platform/SymbolImages.h"

#include <QFontDatabase>
#include <QAbstractButton>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace tidewick {

namespace {

QFont scaled(const QFont& base, double factor)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * factor)));
    return font;
}

} // namespace

QFont Look::captionFont(const QWidget* widget)
{
    return scaled(widget->font(), 0.85);
}

QFont Look::calloutFont(const QWidget* widget)
{
    return scaled(widget->font(), 0.95);
}

QFont Look::headlineFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont Look::monospacedFont(const QFont& like)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (like.pointSizeF() > 0)
        font.setPointSizeF(like.pointSizeF());
    else if (like.pixelSize() > 0)
        font.setPixelSize(like.pixelSize());
    return font;
}

QColor Look::secondaryColor(const QPalette& palette)
{
    return palette.color(QPalette::PlaceholderText);
}

void Look::makeSecondary(QWidget* widget)
{
    // A role, not a colour: the text follows the palette when the desktop switches between light and dark.
    widget->setForegroundRole(QPalette::PlaceholderText);
}

QColor Look::statusRed()
{
    return QColor(0xE0, 0x1B, 0x24);
}

QColor Look::statusGreen()
{
    return QColor(0x26, 0xA2, 0x69);
}

QColor Look::statusOrange()
{
    return QColor(0xE6, 0x61, 0x00);
}

QPixmap Look::symbol(const QString& name, double pointSize, const QColor& color, const QWidget* widget)
{
    return SymbolImages::pixmap(name, pointSize, color, widget ? widget->devicePixelRatioF() : 1.0);
}

QIcon Look::symbolIcon(const QString& name, double pointSize, const QWidget* widget)
{
    const QColor color = widget->palette().color(QPalette::ButtonText);
    QIcon icon;
    for (const double ratio : {1.0, 2.0}) {
        const QPixmap pixmap = SymbolImages::pixmap(name, pointSize, color, ratio);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

QFont Look::emojiFont(const QFont& font)
{
    QFont emoji = font;
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    families.prepend(QStringLiteral("Noto Color Emoji"));
    emoji.setFamilies(families);
    return emoji;
}

QString Look::literalButtonText(const QString& title)
{
    QString text = title;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void Look::makeSmall(QAbstractButton* button)
{
    button->setFont(captionFont(button));
}

void Look::makeProminent(QPushButton* button)
{
    // Only the active and inactive groups: a disabled button keeps the style's own disabled look.
    QPalette palette = button->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, palette.color(group, QPalette::Highlight));
        palette.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::HighlightedText));
    }
    button->setPalette(palette);
}

} // namespace tidewick
