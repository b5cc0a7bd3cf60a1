#include "settings_ui/Look.h"

#include "platform/SymbolImages.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>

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

QFont withEmojiFamilyAt(const QFont& font, qsizetype position)
{
    QFont emoji = font;
    // The face really used first: a generic name such as "Sans Serif" names no face, and the list would
    // then start with the emoji face after all.
    QStringList families = font.families();
    families.prepend(QFontInfo(font).family());
    families.removeDuplicates();
    families.insert(position, QStringLiteral("Noto Color Emoji"));
    emoji.setFamilies(families);
    return emoji;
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
    return withEmojiFamilyAt(font, 0);
}

QFont Look::textWithEmojiFont(const QFont& font)
{
    // Right after the text face, not before it: a colour emoji face's spaces are far wider, and letters
    // laid out in its metrics stand apart.
    return withEmojiFamilyAt(font, 1);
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

double Look::relativeLuminance(const QColor& color)
{
    // The sRGB transfer curve undone per channel, then weighted by how bright each primary looks.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double Look::contrastRatio(const QColor& a, const QColor& b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor Look::readableFill(const QColor& fill, const QColor& text)
{
    // The palette's own hue, only darker under light text or lighter under dark text, in small steps: the
    // button stays the desktop's accent, just one a person can read. Black and white end either walk.
    // Above this luminance a text reads better on black than on white.
    const bool lightText = relativeLuminance(text) > 0.18;
    if (contrastRatio(fill, text) >= minimumTextContrast)
        return fill;
    QColor shade = fill.toHsl();
    while (contrastRatio(shade, text) < minimumTextContrast) {
        const int lightness = shade.lightness();
        if (lightText ? lightness == 0 : lightness == 255)
            break;
        shade.setHsl(shade.hslHue(), shade.hslSaturation(),
            lightText ? std::max(0, lightness - 4) : std::min(255, lightness + 4), shade.alpha());
    }
    return shade.toRgb();
}

} // namespace tidewick
