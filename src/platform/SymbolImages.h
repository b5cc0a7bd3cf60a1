#pragma once

// System symbol images by name, drawn from the bundled Phosphor icons (see SymbolTable) at the
// resolution of the screen and tinted in one colour, like the platform's template symbols.

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace tidewick {

class SymbolImages
{
public:
    /// How many logical pixels wide and tall a symbol image is per point of its size: a symbol beside
    /// text of a given size takes a little more room than the text's letters.
    static constexpr double frameScale = 1.2;

    /// The symbol `name` at `pointSize`, every drawn pixel in `color` (its alpha included), rendered
    /// for `devicePixelRatio`; a null pixmap for an unknown name or a size that is not positive.
    static QPixmap pixmap(const QString& name, double pointSize, const QColor& color, double devicePixelRatio);

    /// Whether `name` is in the symbol table.
    static bool contains(const QString& name);

    /// Every symbol name of the table, in table order.
    static QStringList names();

    /// The icon set's licence as shipped inside the program.
    static QByteArray licenseText();
};

} // namespace tidewick
