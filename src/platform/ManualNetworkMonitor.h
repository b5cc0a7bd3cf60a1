#pragma once

// A network monitor told by hand whether the network is up: for tests.

#include "platform/NetworkMonitor.h"

namespace tidewick {

class ManualNetworkMonitor : public NetworkMonitor
{
    Q_OBJECT

public:
    /// A monitor whose network is up.
    explicit ManualNetworkMonitor(QObject* parent = nullptr);

    bool isOnline() const override { return m_online; }
    /// Sets the state; going from down to up reports cameOnline().
    void setOnline(bool online);

private:
    bool m_online = true;
};

} // namespace tidewick
