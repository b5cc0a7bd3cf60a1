#pragma once

// The eight hoodie colours of the figures; a visitor's seed picks one, which is also the accent of its
// speech bubble and of its row under the stage.

#include <QColor>

#include <array>
#include <cstdint>

namespace tidewick {

class HoodiePalette
{
public:
    /// The palette, in its fixed order (opaque sRGB).
    static const std::array<QColor, 8>& colors();

    /// The palette position of the visitor with `seed`: the seed modulo 8.
    static int indexFor(std::uint64_t seed) { return static_cast<int>(seed % 8u); }

    /// The hoodie colour of the visitor with `seed`.
    static QColor colorFor(std::uint64_t seed) { return colors()[static_cast<std::size_t>(indexFor(seed))]; }
};

} // namespace tidewick
