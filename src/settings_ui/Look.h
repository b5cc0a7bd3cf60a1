#pragma once

// The settings window's few text styles, colours and symbol images, all derived from the desktop's
// own font and palette so the window follows a light or dark theme without colours of its own.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QWidget;

namespace tidewick {

class Look
{
public:
    /// The widget's font a step smaller, for footers, captions and the banner.
    static QFont captionFont(const QWidget* widget);
    /// The widget's font a little smaller, for the status line and the ignored-events field.
    static QFont calloutFont(const QWidget* widget);
    /// The widget's font in bold, for headings.
    static QFont headlineFont(const QWidget* widget);
    /// The desktop's fixed-width font at the point size of `like`.
    static QFont monospacedFont(const QFont& like);

    /// The colour of secondary text in `palette`.
    static QColor secondaryColor(const QPalette& palette);
    /// Draws `widget`'s text in the secondary colour of whatever palette it has.
    static void makeSecondary(QWidget* widget);

    /// A red, green and orange that read on light and dark backgrounds alike, for states and outcomes.
    static QColor statusRed();
    static QColor statusGreen();
    static QColor statusOrange();

    /// The symbol `name` at `pointSize` in `color`, rendered for the screen `widget` is on.
    static QPixmap symbol(const QString& name, double pointSize, const QColor& color, const QWidget* widget);
    /// The symbol `name` as an icon in the text colour of `widget`'s palette, sharp at 1x and 2x.
    static QIcon symbolIcon(const QString& name, double pointSize, const QWidget* widget);

    /// `font` with colour emoji preferred, for the landmark emoji (the desktop's text face may have plain ones).
    static QFont emojiFont(const QFont& font);
    /// `font` with colour emoji as the first fallback, for text with an emoji in it: the words keep the text
    /// face's letters and spacing, and the emoji the text face lacks come in colour.
    static QFont textWithEmojiFont(const QFont& font);

    /// `title` for a button, with "&" escaped so that it is shown rather than taken as a shortcut mark.
    static QString literalButtonText(const QString& title);
    /// Gives `button` the smaller size of the buttons inside lists and bars.
    static void makeSmall(QAbstractButton* button);

    /// The least contrast between a filled button's text and its fill: WCAG's AA level for ordinary text.
    static constexpr double minimumTextContrast = 4.5;

    /// `fill` made darker (under light `text`) or lighter (under dark) until `text` reads on it.
    static QColor readableFill(const QColor& fill, const QColor& text);
    /// WCAG's contrast ratio of two opaque colours: 1 for equal ones, 21 for black on white.
    static double contrastRatio(const QColor& a, const QColor& b);
    /// WCAG's relative luminance of an opaque colour: 0 for black, 1 for white.
    static double relativeLuminance(const QColor& color);
};

} // namespace tidewick
