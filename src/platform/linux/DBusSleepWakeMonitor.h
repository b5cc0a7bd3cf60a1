#pragma once

// Sleep and wake on a Linux desktop, over D-Bus: logind's PrepareForSleep on the system bus for the
// system, and the screen saver's ActiveChanged on the session bus for the displays (freedesktop and
// GNOME names). Only the current owner of each well-known name is believed. Where a bus or a service
// is missing it says so once in the log, and polling then does not pause for that kind of sleep.
// It starts listening in the event loop's first turn, and asks whether the services are there and
// whether the screen is locked without waiting: the answers come in the event loop (a screen saver may
// take up to half a second), and until the screen's does, polling waits.

#include "platform/SleepWakeMonitor.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <cstddef>

namespace tidewick {

class DBusSleepWakeMonitor : public SleepWakeMonitor
{
    Q_OBJECT

public:
    /// Listens on `systemBus` for logind and on `sessionBus` for the screen saver; tests pass one
    /// private bus for both.
    DBusSleepWakeMonitor(
        const QDBusConnection& systemBus, const QDBusConnection& sessionBus, QObject* parent = nullptr);

    /// Whether logind was there to report system sleep when the monitor started; known once
    /// availabilityKnown() came.
    bool hearsSystemSleep() const { return m_hearsSystem; }

    /// Whether a screen saver was there to report display sleep when the monitor started; known once
    /// availabilityKnown() came.
    bool hearsScreenSleep() const { return m_hearsScreens; }

    bool areScreensAsleep() const override { return m_screensAsleep; }
    bool isAskingScreenState() const override { return m_askingScreenState; }

Q_SIGNALS:
    /// Both buses answered whether their services are there, and the log says what is missing.
    void availabilityKnown();

private Q_SLOTS:
    void handlePrepareForSleep(bool sleeping);
    void handleScreenSaverActiveChanged(bool active);

private:
    void start();
    QString subscribeToLogind();
    QString subscribeToScreenSaver();
    void askWhetherAnyExists(
        const QDBusConnection& bus, const QStringList& services, QString* problem, const QString& problemWhenNone);
    void askScreenSaverState(std::size_t endpoint);
    void answered();
    void reportAvailability(const QString& systemProblem, const QString& screenProblem) const;

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    QString m_systemProblem;
    QString m_screenProblem;
    int m_unanswered = 0;
    bool m_hearsSystem = false;
    bool m_hearsScreens = false;
    bool m_screensAsleep = false;
    bool m_askingScreenState = true;
};

} // namespace tidewick
