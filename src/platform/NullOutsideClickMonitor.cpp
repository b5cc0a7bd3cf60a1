/*
 * Refuses every start, so stopping has nothing to undo.
 */
#include "platform/NullOutsideClickMonitor.h"

namespace tidewick {

bool NullOutsideClickMonitor::start()
{
    return false;
}

void NullOutsideClickMonitor::stop() { }

bool NullOutsideClickMonitor::isRunning() const
{
    return false;
}

} // namespace tidewick
