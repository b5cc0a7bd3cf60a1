/*
 * Only passes the parent to QObject; the base emits no signals itself.
 */
#include "platform/SleepWakeMonitor.h"

namespace tidewick {

SleepWakeMonitor::SleepWakeMonitor(QObject* parent)
    : QObject(parent)
{ }

} // namespace tidewick
