/*
 * Sorts connection kinds into usable and not with a switch that has no default, so compilers that
 * warn about unhandled enumerators can point out a new kind.
 */
#include "views/ConnectionHealth.h"

namespace tidewick {

bool isConnectionHealthy(const ConnectionStatus& status)
{
    switch (status.kind()) {
    case ConnectionStatus::Kind::connected:
    case ConnectionStatus::Kind::pausedSleeping:
    case ConnectionStatus::Kind::simulated:
        return true;
    case ConnectionStatus::Kind::unconfigured:
    case ConnectionStatus::Kind::connecting:
    case ConnectionStatus::Kind::rateLimited:
    case ConnectionStatus::Kind::error:
        return false;
    }
    // A value matching no listed kind counts as unhealthy.
    return false;
}

} // namespace tidewick
