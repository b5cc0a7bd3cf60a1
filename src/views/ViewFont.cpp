#include "views/ViewFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPaintDevice>
#include <QStringList>

namespace tidewick {

QFont ViewFont::font(double pixelSize, QFont::Weight weight, const QPaintDevice* device, Design design)
{
    const QFont base = QFontDatabase::systemFont(
        design == Design::monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    QFont font;
    // The desktop reports its font by alias ("Sans Serif") at times; naming the face it resolves to keeps
    // the emoji face from taking over digits and spaces, which it also covers.
    font.setFamilies(QStringList {QFontInfo(base).family(), QStringLiteral("Noto Color Emoji")});
    font.setStyleHint(design == Design::monospaced ? QFont::Monospace : QFont::SansSerif);
    font.setWeight(weight);
    // Point sizes are converted back to pixels with the device's DPI, so this lands on exactly
    // `pixelSize` pixels; setPixelSize would round 10.5 to a whole pixel.
    const int dpi = device ? device->logicalDpiY() : 96;
    font.setPointSizeF(pixelSize * 72.0 / (dpi > 0 ? dpi : 96));
    // Unhinted outlines keep fractional sizes and positions as designed.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace tidewick
