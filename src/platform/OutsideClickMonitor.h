#pragma once

// Reports left and right button presses on the desktop outside every window of this program, including
// those delivered to other programs, without grabbing the pointer. A press on any window of our own (the
// panel, its menus, the settings window, a tray icon embedded in the desktop's tray) is no outside click.

#include <QObject>

#include <memory>

namespace tidewick {

class OutsideClickMonitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Starts reporting presses; false when the platform refuses, in which case nothing is reported.
    virtual bool start() = 0;

    /// Stops reporting presses; a no-op when not started.
    virtual void stop() = 0;

    /// Whether presses are being reported.
    virtual bool isRunning() const = 0;

Q_SIGNALS:
    /// A left or right button went down outside this program's windows. Delivered from the event loop,
    /// never from inside the platform's event handling, so a listener may do anything here.
    void buttonPressed();
};

/// The monitor of the running platform: XInput 2 on X11, one that always refuses elsewhere.
std::unique_ptr<OutsideClickMonitor> createOutsideClickMonitor();

} // namespace tidewick
