#pragma once

// Reachability as Qt's network information reports it (NetworkManager on Linux). Only being online
// counts as up: a network that reaches just the local link cannot reach the service either.

#include "platform/NetworkMonitor.h"

namespace tidewick {

class QtNetworkMonitor : public NetworkMonitor
{
    Q_OBJECT

public:
    /// Loads Qt's default backend in the event loop's first turn; until then, and without one, the
    /// network counts as up and nothing is reported.
    explicit QtNetworkMonitor(QObject* parent = nullptr);

    bool isOnline() const override { return m_online; }

private:
    void loadBackend();
    void follow(bool online);

    bool m_online = true;
};

} // namespace tidewick
