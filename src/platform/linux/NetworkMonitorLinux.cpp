/*
 * Supplies the netlink monitor as the system's NetworkMonitor, without a QObject parent because
 * the caller's unique_ptr owns it.
 */
#include "platform/linux/NetlinkNetworkMonitor.h"

namespace tidewick {

std::unique_ptr<NetworkMonitor> createSystemNetworkMonitor()
{
    return std::make_unique<NetlinkNetworkMonitor>();
}

} // namespace tidewick
