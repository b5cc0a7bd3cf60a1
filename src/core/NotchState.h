#pragma once

// The presentation state of the notch panel: hidden behind the notch, a slim bar, or the full panel.

#include <QMetaType>

class QDebug;

namespace tidewick {

enum class NotchState
{
    idle,
    compact,
    expanded
};

/// Writes the case name, for readable debug output.
QDebug operator<<(QDebug debug, NotchState state);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::NotchState)
