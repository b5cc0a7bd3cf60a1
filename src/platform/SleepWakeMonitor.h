#pragma once

// The platform's sleep and wake notifications, which the polling loop follows so that it does not
// poll a sleeping machine. Screens and system report separately, so one wake-up usually brings two
// wake signals; listeners must take the second calmly.

#include <QObject>

#include <memory>

namespace tidewick {

class SleepWakeMonitor : public QObject
{
    Q_OBJECT

public:
    /// A monitor that emits nothing until an implementation hears from the platform.
    explicit SleepWakeMonitor(QObject* parent = nullptr);

    /// Whether the displays were dark when last heard of, asked of the platform once when the monitor
    /// started, so a program started on a locked screen knows it before the first change; false when
    /// the platform cannot tell.
    virtual bool areScreensAsleep() const { return false; }

    /// Whether that first answer is still to come. Polling waits for it, so that a program started on
    /// a locked screen never polls; screenStateAnswered() says when it came.
    virtual bool isAskingScreenState() const { return false; }

Q_SIGNALS:
    /// The first answer about the displays came (after screensDidSleep() when they were dark).
    void screenStateAnswered();
    /// The displays went dark (screen saver or display sleep).
    void screensDidSleep();
    /// The whole system is about to suspend.
    void systemWillSleep();
    /// The displays came back.
    void screensDidWake();
    /// The system resumed from suspend.
    void systemDidWake();
};

/// The monitor for the platform this program runs on, listening on the platform's own channels.
std::unique_ptr<SleepWakeMonitor> createSystemSleepWakeMonitor();

} // namespace tidewick
