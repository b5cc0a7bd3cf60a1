#include "platform/QtNetworkMonitor.h"

namespace tidewick {

// Qt asks NetworkManager (or GLib's network monitor) for reachability here.
std::unique_ptr<NetworkMonitor> createSystemNetworkMonitor()
{
    return std::make_unique<QtNetworkMonitor>();
}

} // namespace tidewick
