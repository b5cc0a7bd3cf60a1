#include "paint/Typeface.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPaintDevice>
#include <QStringList>

namespace tidewick {

Typeface::Typeface(QString family)
    : m_family(std::move(family))
{ }

QFont Typeface::font(double pixelSize, QFont::Weight weight, const QPaintDevice* device, Design design) const
{
    const bool monospaced = design == Design::monospaced;
    QString family = m_family;
    if (family.isEmpty()) {
        // The desktop often names its UI font by an alias ("Sans Serif"), which is no family of its own:
        // listed as it is, the emoji font after it would be the first real match and lend its spaces and
        // digits to the text. The family the alias resolves to is listed instead.
        const QFont base
            = QFontDatabase::systemFont(monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
        family = QFontInfo(base).family();
    }
    QFont font;
    font.setFamilies(QStringList {family, QStringLiteral("Noto Color Emoji")});
    font.setStyleHint(monospaced ? QFont::Monospace : QFont::SansSerif);
    font.setWeight(weight);
    // Point sizes are converted back to pixels with the device's DPI, so this lands on exactly
    // `pixelSize` pixels; setPixelSize would round 10.5 to a whole pixel.
    const int dpi = device ? device->logicalDpiY() : 96;
    font.setPointSizeF(pixelSize * 72.0 / (dpi > 0 ? dpi : 96));
    // Unhinted outlines keep fractional sizes and positions as designed, which dense screens show
    // sharply; on a plain one they blur next to the desktop's own text, so there the stems snap to
    // whole rows (light hinting) while the widths keep their fractions.
    const bool sparse = device && device->devicePixelRatioF() < lightHintingBelowPixelRatio;
    font.setHintingPreference(sparse ? QFont::PreferVerticalHinting : QFont::PreferNoHinting);
    return font;
}

} // namespace tidewick
