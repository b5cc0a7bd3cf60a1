#pragma once

// The fonts of the notch views. Sizes are given in logical pixels (the points of the panel's design)
// and stay exact for fractional sizes whatever DPI the screen reports. The text face is the desktop's
// UI font; emoji come from Noto Color Emoji.

#include <QFont>

class QPaintDevice;

namespace tidewick {

class ViewFont
{
public:
    enum class Design
    {
        standard,
        monospaced
    };

    /// The font of `pixelSize` logical pixels and `weight` for text drawn on `device` (null: a 96 DPI
    /// device).
    static QFont font(
        double pixelSize, QFont::Weight weight, const QPaintDevice* device, Design design = Design::standard);

    /// The toolkit's default body text size, for text the design gives no font.
    static constexpr double bodyPixelSize = 13.0;
};

} // namespace tidewick
