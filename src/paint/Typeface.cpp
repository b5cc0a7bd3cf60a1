#include "paint/Typeface.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPaintDevice>
#include <QStringList>

#include <mutex>

namespace tidewick {

namespace {

// The family the desktop's font resolves to, as last found: finding it loads that font at its own
// size, a millisecond or more of the start, and it only changes with the desktop's font. Shared by
// every thread, so a worker can find it before the first text is measured.
struct ResolvedFamily
{
    QFont base;
    QString family;
};

std::mutex resolvedMutex;
ResolvedFamily resolvedFamilies[2];

QString resolvedFamily(QFontDatabase::SystemFont which)
{
    const QFont base = QFontDatabase::systemFont(which);
    ResolvedFamily& resolved = resolvedFamilies[which == QFontDatabase::FixedFont ? 1 : 0];
    {
        const std::lock_guard lock(resolvedMutex);
        if (!resolved.family.isEmpty() && resolved.base == base)
            return resolved.family;
    }
    const QString family = QFontInfo(base).family();
    const std::lock_guard lock(resolvedMutex);
    resolved = {base, family};
    return family;
}

} // namespace

Typeface::Typeface(QString family)
    : m_family(std::move(family))
{ }

std::future<void> Typeface::preload()
{
    return std::async(std::launch::async, [] {
        resolvedFamily(QFontDatabase::GeneralFont);
        resolvedFamily(QFontDatabase::FixedFont);
    });
}

QFont Typeface::font(double pixelSize, QFont::Weight weight, const QPaintDevice* device, Design design) const
{
    const bool monospaced = design == Design::monospaced;
    QString family = m_family;
    if (family.isEmpty()) {
        // The desktop often names its UI font by an alias ("Sans Serif"), which is no family of its own:
        // listed as it is, the emoji font after it would be the first real match and lend its spaces and
        // digits to the text. The family the alias resolves to is listed instead.
        family = resolvedFamily(monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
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
