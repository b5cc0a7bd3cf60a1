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
class QPushButton;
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

    /// `title` for a button, with "&" escaped so that it is shown rather than taken as a shortcut mark.
    static QString literalButtonText(const QString& title);
    /// Gives `button` the smaller size of the buttons inside lists and bars.
    static void makeSmall(QAbstractButton* button);

    /// Gives `button` the filled look of the window's main action, in the palette's highlight colours.
    static void makeProminent(QPushButton* button);
};

} // namespace tidewick
