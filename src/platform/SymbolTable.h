#pragma once

// The one table from the system symbol names the program uses to the bundled Phosphor icon that
// stands in for each (a path below the icon set's assets/ folder, without ".svg"). The build parses
// this table to compile exactly these files into the program, so keep one entry per line.

#include <array>

namespace tidewick {

struct SymbolTable
{
    struct Entry
    {
        const char* name;
        const char* file;
    };

    // clang-format off
    static constexpr std::array<Entry, 22> entries {{
        {"globe", "bold/globe-bold"},
        {"arrow.up.right.square", "bold/arrow-square-up-right-bold"},
        {"cursorarrow.click.2", "bold/cursor-click-bold"},
        {"person.crop.circle.badge.checkmark", "bold/user-circle-check-bold"},
        {"exclamationmark.triangle.fill", "fill/warning-fill"},
        {"ladybug.fill", "fill/bug-beetle-fill"},
        {"person.badge.plus", "bold/user-plus-bold"},
        {"sparkles", "fill/sparkle-fill"},
        {"hand.tap.fill", "fill/hand-tap-fill"},
        {"creditcard.fill", "fill/credit-card-fill"},
        {"bolt.fill", "fill/lightning-fill"},
        {"waveform.path.ecg", "bold/pulse-bold"},
        {"antenna.radiowaves.left.and.right", "bold/broadcast-bold"},
        {"xmark", "bold/x-bold"},
        {"arrow.up.right", "bold/arrow-up-right-bold"},
        {"gearshape", "bold/gear-bold"},
        {"globe.americas.fill", "fill/globe-hemisphere-west-fill"},
        {"line.3.horizontal.decrease.circle", "bold/funnel-simple-bold"},
        {"plus", "bold/plus-bold"},
        {"arrow.triangle.2.circlepath", "bold/arrows-clockwise-bold"},
        {"trash", "bold/trash-bold"},
        {"checkmark.circle.fill", "fill/check-circle-fill"},
    }};
    // clang-format on
};

} // namespace tidewick
