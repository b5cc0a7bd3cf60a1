#pragma once

// Keeps the notch panel in step with the client's notch state: on every state change it re-measures
// the screen, moves and resizes the panel, switches click-through on or off, and while the panel is
// expanded it collapses it on a click outside or on Escape. It also follows screen reconfiguration,
// puts the panel on the screen the person chose (the primary one unless they chose another), and keeps
// the panel out of the way while a fullscreen window is active on its screen.
// One instance lives as long as the program.

#include "core/NotchState.h"
#include "core/PanelScreenChoice.h"
#include "core/Rect.h"
#include "platform/Logger.h"
#include "platform/TaskHandle.h"

#include <QObject>

#include <memory>

class QWidget;

namespace tidewick {

class EscapeKeyFilter;
class FullscreenWatcher;
class NotchPanel;
class NotchWindowModel;
class OutsideClickMonitor;
class PostHogClient;
class Scheduler;
class ScreenProvider;

class NotchWindowController : public QObject
{
    Q_OBJECT

public:
    /// Seconds a shrinking panel keeps its larger frame, so the view's collapse animation can play in it.
    static constexpr double shrinkDelaySeconds = 0.36;
    /// Seconds an outside click waits before it collapses the expanded panel. A tray drawn by another
    /// program sees a click on our icon as its own; the icon's activation or its menu's opening comes
    /// over the bus a moment later and takes the click back (see keepOpenForOwnInteraction()).
    static constexpr double outsideClickGraceSeconds = 0.3;
    /// Seconds a screen reconfiguration is given to settle before the panel is laid out for it. One change
    /// reaches the program as a burst (a screen added, the primary moved, the old screen removed, the work
    /// area redone by the window manager), and the panel should move once, to where it ends up.
    static constexpr double screenSettleSeconds = 0.25;
    /// Seconds between looks at which screen holds the pointer, while the panel follows the pointer and
    /// shows. The window system tells a window only about the pointer over it, so a move to another
    /// monitor is never announced; one pointer query a second costs nothing next to a stream of motion
    /// events, and an idle panel is not looked for at all (its next state change measures anew).
    static constexpr double pointerFollowSeconds = 1;

    /// Creates the (hidden, idle-sized) panel and becomes the client's state listener. The client, the
    /// scheduler, the screens and the monitors must outlive the controller; `clickMonitor` may be null,
    /// and then only Escape dismisses the expanded panel; `fullscreen` may be null, and then the panel
    /// shows over fullscreen windows too.
    NotchWindowController(PostHogClient* client, Scheduler* scheduler, ScreenProvider* screens,
        OutsideClickMonitor* clickMonitor, FullscreenWatcher* fullscreen = nullptr, QObject* parent = nullptr);
    /// Stops the pending shrink and the dismiss monitors, and closes the panel.
    ~NotchWindowController() override;

    /// The observable geometry the notch view sizes itself by.
    NotchWindowModel* windowModel() const { return m_windowModel; }

    /// The panel, for the shell to bring to the front once at launch.
    NotchPanel* panel() const { return m_panel.get(); }

    /// Hosts `content` (the notch view) filling the panel; the panel takes ownership.
    void setContentWidget(QWidget* content);

    /// Re-measures the preferred screen into the window model and logs the measurement.
    void updateGeometry();

    /// Moves, resizes and arms the panel for `state`: growing at once, shrinking after shrinkDelaySeconds.
    void applyPanelLayout(NotchState state);

    /// Puts the panel on the screen `choice` names from now on, laying it out once when that is a change.
    void setScreenChoice(const PanelScreenChoice& choice);
    PanelScreenChoice screenChoice() const { return m_screenChoice; }

    /// Whether the outside-click and Escape monitors are installed (only while expanded).
    bool hasDismissMonitors() const { return m_dismissMonitorsInstalled; }

    /// The person is using one of the program's own controls outside the panel (the tray icon, its
    /// menu): a collapse that a click outside started but has not carried out yet is called off.
    void keepOpenForOwnInteraction();

Q_SIGNALS:
    /// applyPanelLayout() ran for `state`: the panel was measured, placed and armed anew.
    void laidOut(tidewick::NotchState state);
    /// The panel stepped aside for a fullscreen window, or came back (NotchPanel::isSteppedAside()).
    void steppedAsideChanged();

private:
    void setupPanel();
    void screensChanged();
    void followPointerLater(NotchState state);
    void measureScreen();
    void installDismissMonitors();
    void removeDismissMonitors();
    void collapseAfterOutsideClick();
    void shrinkLater(const Rect& target, NotchState state);
    void followPointerInside();
    void growForOpening();
    void followFullscreen();

    PostHogClient* m_client;
    Scheduler* m_scheduler;
    ScreenProvider* m_screens;
    NotchWindowModel* m_windowModel;
    Logger m_logger;
    std::unique_ptr<NotchPanel> m_panel;
    OutsideClickMonitor* m_clickMonitor;
    FullscreenWatcher* m_fullscreen;
    EscapeKeyFilter* m_escapeFilter;
    TaskHandle m_shrinkTask;
    TaskHandle m_outsideCollapseTask;
    TaskHandle m_screenSettleTask;
    TaskHandle m_pointerFollowTask;
    PanelScreenChoice m_screenChoice;
    bool m_dismissMonitorsInstalled = false;
};

} // namespace tidewick
