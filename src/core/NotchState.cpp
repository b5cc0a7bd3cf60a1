/*
 * Prints the case name between parentheses, which stay empty for a value outside the enum, and
 * restores the caller's stream settings at the end.
 */
#include "core/NotchState.h"

#include <QDebug>

namespace tidewick {

QDebug operator<<(QDebug debug, NotchState state)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "NotchState(";
    switch (state) {
    case NotchState::idle:
        debug << "idle";
        break;
    case NotchState::compact:
        debug << "compact";
        break;
    case NotchState::expanded:
        debug << "expanded";
        break;
    }
    debug << ')';
    return debug;
}

} // namespace tidewick
