#pragma once

// What one start of the program asks of the instance that runs in the session: the commands of the
// command line, each forwarded over the session bus as the method of the same name.

#include <QString>

#include <optional>

namespace tidewick {

enum class InstanceCommand
{
    openSettings,
    togglePreview,
    pollNow,
    simulateVisitor,
    hideForThirtyMinutes,
    hideUntilQuiet,
    showPanel,
    quit,
    status
};

/// The D-Bus method that carries the command ("OpenSettings", …); empty for `status`, which reads
/// the properties instead.
QString busMethod(InstanceCommand command);

} // namespace tidewick
