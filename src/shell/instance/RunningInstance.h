#pragma once

// The side of a later start: talks to the instance that owns the bus name, passing a command on or
// reading its figures. Calls wait a few seconds at most, so a hung instance cannot hang the caller.

#include "shell/instance/InstanceCommand.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tidewick {

class RunningInstance
{
public:
    explicit RunningInstance(QDBusConnection bus);

    /// Whether an instance owns the name on this bus.
    bool isRunning() const;
    /// Passes `command` on; the failure in words, or nothing when it was delivered.
    std::optional<QString> send(InstanceCommand command) const;
    /// Every property of the instance's interface, or nothing when it did not answer.
    std::optional<QVariantMap> properties() const;

private:
    QDBusConnection m_bus;
};

} // namespace tidewick
