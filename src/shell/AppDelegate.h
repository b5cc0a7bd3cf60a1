#pragma once

// The application shell: creates the program's three long-lived objects in a fixed order at launch
// (settings store, client, notch window controller), the tray icon with its menu and, on first use,
// the settings window; stops polling when the application quits. One instance lives as long as the
// process.

#include "core/HideChoice.h"
#include "platform/Logger.h"
#include "shell/AppServices.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace tidewick {

class ConnectionStatus;
class TrayHostWatcher;
class NotchWindowController;
class NotchWindowModel;
class PostHogClient;
class SettingsStore;

class AppDelegate : public QObject
{
    Q_OBJECT

public:
    /// Builds the notch panel's content from the live model; the panel takes ownership of the widget.
    using PanelContentFactory
        = std::function<QWidget*(PostHogClient& client, SettingsStore& settings, NotchWindowModel& windowModel)>;
    /// Builds the settings window's content; the window takes ownership of the widget.
    using SettingsContentFactory = std::function<QWidget*(SettingsStore& settings, PostHogClient& client)>;

    /// Keychain account of the API-key item; its service is the application identifier.
    static constexpr const char* keychainAccount = "posthog-personal-api-key";

    /// Keeps the services (which must outlive the delegate) and creates nothing else yet.
    explicit AppDelegate(AppServices services, QObject* parent = nullptr);
    ~AppDelegate() override;

    /// Sets what fills the notch panel; call before launch (without one the panel stays empty).
    void setPanelContentFactory(PanelContentFactory factory);
    /// Sets what fills the settings window; call before the window is first opened.
    void setSettingsContentFactory(SettingsContentFactory factory);

    /// The launch sequence: store, client, window controller, menus, first layout, panel to the front,
    /// polling, and the launch log line.
    void applicationDidFinishLaunching();
    /// Stops polling; runs when the application is about to quit.
    void applicationWillTerminate();

    /// The first line of the tray menu: the connection status, with " · N live" when anyone is live.
    static QString statusLine(const ConnectionStatus& status, int activeUserCount);

    /// Names the running application (so QSettings' native file is ~/.config/Tidewick/Tidewick.conf),
    /// keeps it alive when its last window closes, and says once when it runs through XWayland.
    static void configureApplication(bool launchedThroughXWayland);

    /// The settings store, once launched.
    SettingsStore* settings() const { return m_settings.get(); }
    /// The client, once launched.
    PostHogClient* client() const { return m_client.get(); }
    /// The notch window controller, once launched.
    NotchWindowController* notchWindowController() const { return m_notchWindowController.get(); }
    /// The tray icon, once a tray is there to show it; null before.
    QSystemTrayIcon* statusItem() const { return m_statusItem; }
    /// The tray icon's menu, once launched.
    QMenu* statusMenu() const { return m_statusMenu.get(); }
    /// The settings window, once it was first opened.
    QWidget* settingsWindow() const { return m_settingsWindow.get(); }

public Q_SLOTS:
    /// Refreshes the status line and the check mark; runs each time the tray menu is about to open.
    void menuWillOpen();
    /// Pins and expands the panel, or unpins and collapses it.
    void handleTogglePreview();
    /// Hides the panel for half an hour or until nobody is live, whatever the polls bring meanwhile.
    void handleHidePanel(HideChoice choice);
    /// Ends a hiding the person chose, so the panel shows again for whoever is active.
    void handleShowPanel();
    /// Starts one poll and returns at once.
    void handlePollNow();
    /// Shows the settings window, creating it (and giving the application its icon) the first time.
    void handleOpenSettings();
    /// Feeds one made-up visitor through the simulated-event path, to try the panel without traffic.
    void handleSimulateVisitor();
    /// Asks the application to quit, which stops polling on the way out.
    void handleQuit();

private:
    void setupMenuBar();
    void showStatusItem();

    Logger m_logger;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<PostHogClient> m_client;
    std::unique_ptr<NotchWindowController> m_notchWindowController;
    QSystemTrayIcon* m_statusItem = nullptr;
    TrayHostWatcher* m_trayHosts = nullptr;
    QAction* m_statusMenuItem = nullptr;
    QAction* m_previewMenuItem = nullptr;
    QAction* m_showPanelMenuItem = nullptr;
    std::unique_ptr<QWidget> m_settingsWindow;

    AppServices m_services;
    PanelContentFactory m_panelContentFactory;
    SettingsContentFactory m_settingsContentFactory;
    std::unique_ptr<QMenu> m_statusMenu;
    QAction* m_quitAction = nullptr;
};

} // namespace tidewick
