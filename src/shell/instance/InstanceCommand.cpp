/*
 * Maps each forwarded command to the exact name of the slot BusInterface exports, since D-Bus
 * finds a method by its spelling.
 */
#include "shell/instance/InstanceCommand.h"

namespace tidewick {

QString busMethod(InstanceCommand command)
{
    // There is no default label, so a compiler can warn when a new command has no case here.
    switch (command) {
    case InstanceCommand::openSettings:
        return QStringLiteral("OpenSettings");
    case InstanceCommand::togglePreview:
        return QStringLiteral("TogglePreview");
    case InstanceCommand::pollNow:
        return QStringLiteral("PollNow");
    case InstanceCommand::simulateVisitor:
        return QStringLiteral("SimulateVisitor");
    case InstanceCommand::hideForThirtyMinutes:
        return QStringLiteral("HideForThirtyMinutes");
    case InstanceCommand::hideUntilQuiet:
        return QStringLiteral("HideUntilQuiet");
    case InstanceCommand::showPanel:
        return QStringLiteral("ShowPanel");
    case InstanceCommand::quit:
        return QStringLiteral("Quit");
    case InstanceCommand::status:
        // forward() handles this command before it gets to sending, by reading the properties.
        break;
    }
    return {};
}

} // namespace tidewick
