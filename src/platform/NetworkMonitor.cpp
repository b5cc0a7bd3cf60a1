/*
 * Defines the constructor, which only hands the parent to QObject.
 */
#include "platform/NetworkMonitor.h"

namespace tidewick {

NetworkMonitor::NetworkMonitor(QObject* parent)
    : QObject(parent)
{ }

} // namespace tidewick
