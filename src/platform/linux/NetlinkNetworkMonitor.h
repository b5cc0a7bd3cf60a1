#pragma once

// Reachability from the kernel's routing tables: the network is up while a default route leads
// anywhere (see DefaultRouteDump). The kernel tells of every change of a link or a route on a netlink
// socket, and the monitor then asks for the tables again on a second one, so it never keeps a copy of
// them in step. This is what a desktop's network manager ends in, and it needs neither a bus nor a
// library: Qt's network information would load GLib's network monitor with GIO and its dependencies
// (about 2.7 MB of the panel's resident memory) where NetworkManager is not running.

#include "platform/NetworkMonitor.h"

#include <cstdint>
#include <optional>

class QSocketNotifier;

namespace tidewick {

class NetlinkNetworkMonitor : public NetworkMonitor
{
    Q_OBJECT

public:
    /// Asks the kernel at once (microseconds: no process or bus is involved). Where netlink cannot be
    /// opened the network counts as up and nothing is ever reported.
    explicit NetlinkNetworkMonitor(QObject* parent = nullptr);
    ~NetlinkNetworkMonitor() override;

    bool isOnline() const override { return m_online; }

private:
    void handleChanges();
    /// Whether the routing tables hold a default route that leads anywhere; nullopt when the kernel
    /// did not answer in time or the answer did not parse.
    std::optional<bool> askForDefaultRoute();
    void follow(bool online);

    int m_changes = -1;
    int m_questions = -1;
    std::uint32_t m_sequence = 0;
    QSocketNotifier* m_notifier = nullptr;
    bool m_online = true;
};

} // namespace tidewick
