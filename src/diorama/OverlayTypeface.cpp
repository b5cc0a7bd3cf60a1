#include "diorama/OverlayTypeface.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace tidewick {

OverlayTypeface::OverlayTypeface(QString family)
    : m_family(std::move(family))
{ }

QFont OverlayTypeface::font(double pixelSize, QFont::Weight weight) const
{
    QStringList families;
    if (m_family.isEmpty()) {
        // The desktop often names its UI font by an alias ("Sans Serif"), which is no family of its own:
        // listed as it is, the emoji font after it would be the first real match and lend its spaces and
        // digits to the text. The family the alias resolves to is listed instead.
        families << QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    } else {
        families << m_family;
    }
    families << QStringLiteral("Noto Color Emoji");
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(weight);
    // The overlays are painted on 96 dpi images under the stage's scale; a point size is converted with
    // that dpi, so this lands on the exact, possibly fractional, pixel size that setPixelSize would round.
    font.setPointSizeF(pixelSize * 72.0 / 96.0);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace tidewick
