#pragma once

// Runs a StatusNotifierWatcher look-alike on its own connection to the session bus, in its own thread,
// so that the blocking calls Qt makes to it from the main thread are answered. Start it before the
// process creates its first tray icon: Qt decides once per process whether a tray host exists.

#include "StatusNotifierWatcher.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

namespace tidewick::test {

class PrivateTrayHost
{
public:
    PrivateTrayHost();
    ~PrivateTrayHost();
    PrivateTrayHost(const PrivateTrayHost&) = delete;
    PrivateTrayHost& operator=(const PrivateTrayHost&) = delete;

    /// Claims the watcher's well-known name; false (with the reason in `error`) when that fails.
    bool start(QString* error);

    /// Every item registered so far as "bus-name/object-path", oldest first.
    QStringList registeredItems() const;

private:
    QThread m_thread;
    StatusNotifierWatcher* m_watcher;
    QDBusConnection m_connection;
    bool m_started = false;
};

} // namespace tidewick::test
