#include "shell/AppDelegate.h"

#include "client/PostHogClient.h"
#include "core/ConnectionStatus.h"
#include "notch/NotchPanel.h"
#include "notch/NotchWindowController.h"
#include "platform/Clock.h"
#include "platform/SymbolImages.h"
#include "platform/TrayHostWatcher.h"
#include "settings/KeychainHelper.h"
#include "settings/SettingsStore.h"
#include "shell/SettingsWindow.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QUuid>
#include <QVBoxLayout>
#include <QWidget>

namespace tidewick {

namespace {

const QString kStatusSymbol = QStringLiteral("waveform.path.ecg");

// The sizes tray hosts commonly ask for; the host picks the nearest.
constexpr int kTrayIconSizes[] = {16, 22, 24, 32, 48, 64};

QIcon statusSymbolIcon()
{
    // By name first: a tray host then loads the installed symbolic icon and tints it to suit its panel,
    // light or dark. Where the theme lacks it, the symbol in the bar's own orange, which reads on both;
    // the desktop's text colour would vanish on a dark panel under a light application palette.
    const QColor tint = QColor::fromRgbF(0.98f, 0.65f, 0.18f);
    QIcon fallback;
    for (const int side : kTrayIconSizes) {
        const QPixmap pixmap = SymbolImages::pixmap(kStatusSymbol, side / SymbolImages::frameScale, tint, 1.0);
        if (!pixmap.isNull())
            fallback.addPixmap(pixmap);
    }
    return QIcon::fromTheme(QStringLiteral(TIDEWICK_APP_ID "-symbolic"), fallback);
}

// The installed theme's icon where there is one; the compiled-in copy from a build tree. Looking it up
// reads the icon theme's index, a few milliseconds, so it waits for the first window that shows it:
// the settings window. The panel and the menus are frameless windows the window manager never decorates.
void useApplicationIcon()
{
    if (!QGuiApplication::windowIcon().isNull())
        return;
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral(TIDEWICK_APP_ID), QIcon(QStringLiteral(":/icons/" TIDEWICK_APP_ID ".svg"))));
}

} // namespace

AppDelegate::AppDelegate(AppServices services, QObject* parent)
    : QObject(parent)
    , m_logger(QStringLiteral("AppDelegate"))
    , m_services(std::move(services))
{
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

AppDelegate::~AppDelegate()
{
    // The tray icon goes first, while the menu it shows still exists.
    delete m_statusItem;
    m_statusItem = nullptr;
}

void AppDelegate::setPanelContentFactory(PanelContentFactory factory)
{
    m_panelContentFactory = std::move(factory);
}

void AppDelegate::setSettingsContentFactory(SettingsContentFactory factory)
{
    m_settingsContentFactory = std::move(factory);
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_settings = std::make_unique<SettingsStore>(m_services.preferences,
        KeychainHelper(Logger::subsystem(), QString::fromLatin1(keychainAccount), m_services.secrets),
        m_services.loginItem, m_services.scheduler);
    m_client = std::make_unique<PostHogClient>(m_settings.get(), m_services.session, m_services.clock,
        m_services.scheduler, m_services.sleepWake, m_services.network);
    m_notchWindowController = std::make_unique<NotchWindowController>(
        m_client.get(), m_services.scheduler, m_services.screens, m_services.clickMonitor, m_services.fullscreen);
    m_notchWindowController->setScreenChoice(m_settings->panelScreen());
    connect(m_settings.get(), &SettingsStore::panelScreenChanged, m_notchWindowController.get(),
        &NotchWindowController::setScreenChoice);
    if (m_panelContentFactory) {
        m_notchWindowController->setContentWidget(
            m_panelContentFactory(*m_client, *m_settings, *m_notchWindowController->windowModel()));
    }
    setupMenuBar();
    // The same menu under a right-click on the panel: on a desktop without a tray it is the only way in.
    if (QWidget* content = m_notchWindowController->panel()->contentWidget()) {
        connect(content, &QWidget::customContextMenuRequested, this,
            [this, content](const QPoint& at) { m_statusMenu->popup(content->mapToGlobal(at)); });
    }
    m_notchWindowController->updateGeometry();
    m_notchWindowController->applyPanelLayout(m_client->notchState());
    if (NotchPanel* panel = m_notchWindowController->panel())
        panel->orderFront();
    m_client->startPolling();
    // A keyring that answers late (slow, or locked at launch and unlocked since) completes the
    // configuration: poll now rather than after the unconfigured loop's next delay.
    connect(m_settings.get(), &SettingsStore::apiKeyRead, this, [this] {
        if (m_settings->isConfigured())
            m_client->startPolling();
    });
    m_logger.info(QStringLiteral("Tidewick launched in accessory mode."));
}

void AppDelegate::applicationWillTerminate()
{
    if (m_client)
        m_client->stopPolling();
}

QString AppDelegate::statusLine(const ConnectionStatus& status, int activeUserCount)
{
    QString suffix;
    if (activeUserCount >= 1)
        suffix = QStringLiteral(" \u00B7 ") + QString::number(activeUserCount) + QStringLiteral(" live");
    return status.menuTitle() + suffix;
}

void AppDelegate::setupMenuBar()
{
    m_statusMenu = std::make_unique<QMenu>();
    const auto addItem = [this](const QString& title, const QKeySequence& keys, void (AppDelegate::*handler)()) {
        QAction* action = m_statusMenu->addAction(title);
        action->setShortcut(keys);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    // No live count yet: the line gets one each time the menu opens.
    m_statusMenuItem = m_statusMenu->addAction(m_client->connectionStatus().menuTitle());
    m_statusMenuItem->setEnabled(false);
    m_statusMenu->addSeparator();
    m_previewMenuItem = addItem(
        QStringLiteral("Toggle Notch Preview"), QKeySequence(Qt::CTRL | Qt::Key_P), &AppDelegate::handleTogglePreview);
    m_previewMenuItem->setCheckable(true);
    for (const HideChoice choice : {HideChoice::forThirtyMinutes, HideChoice::untilQuiet}) {
        connect(m_statusMenu->addAction(hideChoiceTitle(choice)), &QAction::triggered, this,
            [this, choice] { handleHidePanel(choice); });
    }
    // Only a hidden panel needs bringing back; the panel itself cannot be clicked then.
    m_showPanelMenuItem = addItem(QStringLiteral("Show Notch Panel"), QKeySequence(), &AppDelegate::handleShowPanel);
    m_showPanelMenuItem->setVisible(m_client->isPanelHidden());
    connect(m_client.get(), &PostHogClient::panelHidingChanged, m_showPanelMenuItem,
        [this] { m_showPanelMenuItem->setVisible(m_client->isPanelHidden()); });
    addItem(QStringLiteral("Poll PostHog Now"), QKeySequence(Qt::CTRL | Qt::Key_R), &AppDelegate::handlePollNow);
    addItem(QStringLiteral("Simulate Visitor"), QKeySequence(), &AppDelegate::handleSimulateVisitor);
    m_statusMenu->addSeparator();
    addItem(QStringLiteral("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma), &AppDelegate::handleOpenSettings);
    m_quitAction
        = addItem(QStringLiteral("Quit Tidewick"), QKeySequence(Qt::CTRL | Qt::Key_Q), &AppDelegate::handleQuit);
    connect(m_statusMenu.get(), &QMenu::aboutToShow, this, &AppDelegate::menuWillOpen);

    m_trayHosts = new TrayHostWatcher(this);
    connect(m_trayHosts, &TrayHostWatcher::hostAppeared, this, &AppDelegate::showStatusItem);
    if (m_trayHosts->isHostRunning())
        showStatusItem();
    else
        m_logger.info(QStringLiteral("No system tray is running: the Tidewick menu appears when one starts."));
}

void AppDelegate::showStatusItem()
{
    if (m_statusItem) {
        // A tray that restarted knows nothing of the icon: shown again, it is announced again.
        m_statusItem->hide();
        m_statusItem->show();
        return;
    }
    m_statusItem = new QSystemTrayIcon(this);
    const QIcon icon = statusSymbolIcon();
    if (!icon.isNull())
        m_statusItem->setIcon(icon);
    m_statusItem->setToolTip(QStringLiteral("Tidewick \u2014 Live PostHog Activity"));
    m_statusItem->setContextMenu(m_statusMenu.get());
    // A menu-bar item opens its menu on a plain click; tray hosts report that click as activation.
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A tray drawn by another program saw the click first, and the panel took it as a click outside.
        m_notchWindowController->keepOpenForOwnInteraction();
        if (reason == QSystemTrayIcon::Trigger)
            m_statusMenu->popup(QCursor::pos());
    });
    m_statusItem->show();
}

void AppDelegate::menuWillOpen()
{
    // Before the check mark is read: the click that opened the menu is no reason to collapse the panel.
    m_notchWindowController->keepOpenForOwnInteraction();
    m_statusMenuItem->setText(statusLine(m_client->connectionStatus(), m_client->activeUserCount()));
    m_previewMenuItem->setChecked(m_client->isPreviewPinned());
}

void AppDelegate::handleTogglePreview()
{
    m_client->togglePreview();
}

void AppDelegate::handleHidePanel(HideChoice choice)
{
    m_client->hidePanel(choice);
}

void AppDelegate::handleShowPanel()
{
    m_client->showPanel();
}

void AppDelegate::handlePollNow()
{
    // Not tracked: choosing the item while a poll runs joins that poll rather than sending another.
    m_client->pollOnce();
}

void AppDelegate::handleOpenSettings()
{
    if (m_settingsWindow) {
        // A minimised window stays minimised through show() and raise(): clear the state first.
        m_settingsWindow->setWindowState(m_settingsWindow->windowState() & ~Qt::WindowMinimized);
        m_settingsWindow->show();
        m_settingsWindow->raise();
        m_settingsWindow->activateWindow();
        return;
    }

    useApplicationIcon();
    auto window = std::make_unique<SettingsWindow>();
    window->setWindowTitle(QStringLiteral("Tidewick Settings"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (m_settingsContentFactory)
        layout->addWidget(m_settingsContentFactory(*m_settings, *m_client));
    // Nothing else carries the quit shortcut while this window is active.
    if (m_quitAction)
        window->addAction(m_quitAction);
    window->adjustSize();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Centred without rounding up: a window as tall as the area starts at its top, so that it stays
        // inside once the title bar, whose height is known only when it is shown, shortens it.
        window->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), available).topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
    m_settingsWindow = std::move(window);
}

void AppDelegate::handleSimulateVisitor()
{
    PostHogEvent event;
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    event.id = QStringLiteral("simulated-") + token;
    const QList<MonitoredApp> islands = m_settings->enabledApps();
    event.appId = islands.isEmpty() ? QStringLiteral("simulated") : islands.constFirst().id;
    event.appName = islands.isEmpty() ? QStringLiteral("Tidewick") : islands.constFirst().name;
    event.eventName = QStringLiteral("$pageview");
    event.timestamp = m_services.clock->now();
    event.distinctId = QStringLiteral("simulated-visitor-") + token;
    event.pathname = QStringLiteral("/");
    event.isSimulated = true;
    m_client->ingestSimulated({event});
}

void AppDelegate::handleQuit()
{
    QCoreApplication::quit();
}

void AppDelegate::configureApplication(bool launchedThroughXWayland)
{
    QApplication::setOrganizationName(QStringLiteral("Tidewick"));
    QApplication::setApplicationName(QStringLiteral("Tidewick"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TIDEWICK_APP_ID));
    // The tray icon and the panel keep the program alive; closing the settings window only hides it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (launchedThroughXWayland)
        Logger(QStringLiteral("AppDelegate"))
            .info(QStringLiteral("Running through XWayland: the notch panel needs global window positions."));
}

} // namespace tidewick
