#pragma once

// Sleep and wake on a Linux desktop, over D-Bus: logind's PrepareForSleep on the system bus for the
// system, and the screen saver's ActiveChanged on the session bus for the displays (freedesktop and
// GNOME names). Only the current owner of each well-known name is believed. Where a bus or a service
// is missing it says so once in the log, and polling then does not pause for that kind of sleep.

#include "platform/SleepWakeMonitor.h"

#include <QDBusConnection>
#include <QString>

namespace tidewick {

class DBusSleepWakeMonitor : public SleepWakeMonitor
{
    Q_OBJECT

public:
    /// Listens on `systemBus` for logind and on `sessionBus` for the screen saver; tests pass one
    /// private bus for both.
    DBusSleepWakeMonitor(
        const QDBusConnection& systemBus, const QDBusConnection& sessionBus, QObject* parent = nullptr);

    /// Whether logind was there to report system sleep when the monitor started.
    bool hearsSystemSleep() const { return m_hearsSystem; }

    /// Whether a screen saver was there to report display sleep when the monitor started.
    bool hearsScreenSleep() const { return m_hearsScreens; }

    bool areScreensAsleep() const override { return m_screensAsleep; }

private Q_SLOTS:
    void handlePrepareForSleep(bool sleeping);
    void handleScreenSaverActiveChanged(bool active);

private:
    QString subscribeToLogind();
    QString subscribeToScreenSaver();
    void askScreenSaverState();
    void reportAvailability(const QString& systemProblem, const QString& screenProblem) const;

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    bool m_hearsSystem = false;
    bool m_hearsScreens = false;
    bool m_screensAsleep = false;
};

} // namespace tidewick
