/*
 * Prints a screen's measurements as one debug entry, adding the side areas only when they are set.
 */
#include "platform/ScreenInfo.h"

#include <QDebug>

namespace tidewick {

QDebug operator<<(QDebug debug, const ScreenInfo& screen)
{
    // Restores the caller's spacing on return, because nospace() changes the stream itself.
    QDebugStateSaver saver(debug);
    debug.nospace() << "ScreenInfo(" << screen.name << ", frame " << screen.frame << ", visible " << screen.visibleFrame
                    << ", inset " << screen.topInset;
    if (screen.auxiliaryTopLeftArea)
        debug << ", left " << *screen.auxiliaryTopLeftArea;
    if (screen.auxiliaryTopRightArea)
        debug << ", right " << *screen.auxiliaryTopRightArea;
    debug << ')';
    return debug;
}

} // namespace tidewick
