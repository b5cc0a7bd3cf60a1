#pragma once

// One Tidewick per session. The session-bus name decides: whoever owns it is the running instance,
// and a later start passes its command on and ends. Without a session bus a lock file in the user's
// runtime folder decides instead, and a later start can only say that another one runs.

#include "shell/instance/InstanceCommand.h"

#include <QDBusConnection>
#include <QLockFile>
#include <QString>

#include <memory>

namespace tidewick {

class SingleInstance
{
public:
    enum class Claim
    {
        first, ///< this process is the instance; the name (or the lock) is held
        runningOnBus, ///< another instance owns the bus name: forward to it
        runningWithoutBus ///< no session bus, and another process holds the lock
    };

    /// Uses `bus` when it is connected, else the lock file `lockPath`.
    SingleInstance(QDBusConnection bus, QString lockPath);
    ~SingleInstance();

    /// The lock file of the user's session, in the runtime folder.
    static QString defaultLockPath();

    /// Tries to become the instance.
    Claim claim();

    /// Why the claim failed, in words for the user (e.g. which process holds the lock).
    QString explanation() const { return m_explanation; }

    /// Whether a session bus is there.
    bool hasBus() const { return m_bus.isConnected(); }
    QDBusConnection bus() const { return m_bus; }

private:
    QDBusConnection m_bus;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    bool m_ownsName = false;
    QString m_explanation;
};

} // namespace tidewick
