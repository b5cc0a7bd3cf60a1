#pragma once

// Whether the machine can reach the network, as the platform reports it. The polling loop polls at
// once when the network comes back, instead of failing into a whole interval, and after a wake-up it
// waits for the network before its first poll. Where the platform cannot tell, the network counts as
// up and nothing is ever reported, so polling goes on as if there were no monitor.

#include <QObject>

#include <memory>

namespace tidewick {

class NetworkMonitor : public QObject
{
    Q_OBJECT

public:
    explicit NetworkMonitor(QObject* parent = nullptr);

    /// Whether the network is up; true when the platform cannot tell.
    virtual bool isOnline() const = 0;

Q_SIGNALS:
    /// The network came up after it had been down.
    void cameOnline();
};

/// The monitor for the platform this program runs on.
std::unique_ptr<NetworkMonitor> createSystemNetworkMonitor();

} // namespace tidewick
