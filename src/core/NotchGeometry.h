#pragma once

// The measurements of the screen that carries the panel: its frames and the camera housing, if any.

#include "core/Rect.h"

#include <QMetaType>

class QDebug;

namespace tidewick {

struct NotchGeometry
{
    Rect screenFrame;
    Rect visibleFrame;
    double notchWidth = 0;
    double notchHeight = 0;
    bool hasHardwareNotch = false;

    bool operator==(const NotchGeometry&) const = default;
};

/// Writes every field, for readable debug output.
QDebug operator<<(QDebug debug, const NotchGeometry& geometry);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::NotchGeometry)
