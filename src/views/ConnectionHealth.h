#pragma once

// Whether the connection the pulse dot reports on is usable.

#include "core/ConnectionStatus.h"

namespace tidewick {

/// True for connected, paused while asleep and simulated; false while unconfigured, connecting,
/// rate limited or failing.
bool isConnectionHealthy(const ConnectionStatus& status);

} // namespace tidewick
