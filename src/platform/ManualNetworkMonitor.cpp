/*
 * Holds a hand-set network state and signals only the change from down to up.
 */
#include "platform/ManualNetworkMonitor.h"

namespace tidewick {

ManualNetworkMonitor::ManualNetworkMonitor(QObject* parent)
    : NetworkMonitor(parent)
{ }

void ManualNetworkMonitor::setOnline(bool online)
{
    const bool cameBack = online && !m_online;
    // Stored before the signal, so slots already see the new state.
    m_online = online;
    if (cameBack)
        Q_EMIT cameOnline();
}

} // namespace tidewick
