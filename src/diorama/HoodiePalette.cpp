/*
 * Holds one shared table, built on the first call; a seed picks its entry by position, so
 * reordering the entries changes which colour a seed gets.
 */
#include "diorama/HoodiePalette.h"

namespace tidewick {

const std::array<QColor, 8>& HoodiePalette::colors()
{
    static const std::array<QColor, 8> palette {QColor::fromRgbF(0.44f, 0.84f, 1.0f),
        QColor::fromRgbF(0.42f, 0.92f, 0.66f), QColor::fromRgbF(1.0f, 0.74f, 0.36f),
        QColor::fromRgbF(1.0f, 0.56f, 0.72f), QColor::fromRgbF(0.76f, 0.64f, 1.0f),
        QColor::fromRgbF(0.48f, 0.94f, 0.90f), QColor::fromRgbF(1.0f, 0.62f, 0.46f),
        QColor::fromRgbF(0.98f, 0.88f, 0.44f)};
    return palette;
}

} // namespace tidewick
