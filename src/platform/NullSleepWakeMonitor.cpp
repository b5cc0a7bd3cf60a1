/*
 * Passes the parent on; the flags keep their in-class defaults.
 */
#include "platform/NullSleepWakeMonitor.h"

namespace tidewick {

NullSleepWakeMonitor::NullSleepWakeMonitor(QObject* parent)
    : SleepWakeMonitor(parent)
{ }

} // namespace tidewick
