// The panel in a person's hands: the real program (shell, window controller and notch view) on the
// test display with its window manager and compositor, the real pointer moved and clicked with
// xdotool, and the real window's frame read back. The program's own timers run on virtual time, moved
// on in small steps with the window system's answers let in between, as they would interleave on a
// desktop; waiting for those answers is bounded, never a measure.

#include "client/PostHogClient.h"
#include "core/PostHogEvent.h"
#include "notch/NotchPanel.h"
#include "notch/NotchWindowController.h"
#include "platform/FullscreenWatcher.h"
#include "platform/HttpSession.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "platform/MemoryPreferenceDomain.h"
#include "platform/MemorySecretBackend.h"
#include "platform/OutsideClickMonitor.h"
#include "platform/QtScreenProvider.h"
#include "platform/UrlOpener.h"
#include "settings_ui/PanelScreenSection.h"
#include "shell/AppDelegate.h"
#include "views/NotchView.h"

#include "PrivateTrayHost.h"
#include "ShellRig.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace tidewick;

namespace {

// Long enough for a busy machine with two cores; a wait ends as soon as what it waits for holds.
constexpr int kIoTimeoutMs = 20000;

// Counts the presses that reach a window.
class Recorder : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Counts the button presses the window system delivers to any window of this process.
class PressCounter : public QObject
{
public:
    PressCounter() { qApp->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && receiver->isWindowType())
            ++presses;
        return false;
    }
};

// Where a step points, on the 1512 × 982 test display: the panel hangs 6 points below the top edge,
// its container at the top of its window, centred.
enum class Place
{
    bar, // the compact bar's middle, also inside the expanded container
    away, // the desktop well below the panel
    marginBelowBar, // inside the compact panel's window, under its container
    marginBelowPanel, // inside the expanded panel's window, under its container
    settingsWindow, // inside the settings window, clear of the panel
    trayIcon, // the tray icon, embedded in the desktop's tray
    hideButton, // the expanded panel's hide button
};

enum class Tray
{
    none,
    embedding, // trayer: the icon is a window of ours inside the tray's
    notifier, // a StatusNotifierWatcher look-alike on the bus: the tray is drawn by another program
    desktopNotifier, // the desktop's own StatusNotifierItem tray (gtk-sni-tray-standalone) along the bottom edge
};

enum class Action
{
    arrive, // a new visitor arrives: a first one turns the panel compact
    pointAt, // the pointer moves to the place and rests
    click, // a left click at the place
    advance, // virtual time moves on by `seconds`
    expectState, // the panel is in `state`
    expectBelowPressed, // the window under the panel has had `count` presses
    openSettings, // the settings window opens
    openTrayMenu, // a click on the tray icon opens its menu
    choose, // a click on the open menu's item `item` (the tray's, or the one under the hide button)
    expectChecked, // the menu's "Toggle Notch Preview" shows a check mark (`count` 1) or none (0)
    rightClick, // a right click at the place opens the menu there
    expectMenuOnTop, // the open menu is stacked above the panel's window
    pressEscape, // the Escape key goes down and up
    expectMenuClosed, // no menu is open
    startNotifierTray, // a StatusNotifierWatcher look-alike takes its name on the bus
    startEmbeddingTray, // trayer starts
    expectTrayIcon, // the program's icon registered with the watcher on the bus
    expectEmbeddedIcon, // the program's icon sits in the embedding tray
    openDesktopTrayMenu, // a right click on the icon the desktop's tray drew opens that tray's menu of ours
    chooseInDesktopTrayMenu, // the tray's menu item `count` from the bottom is chosen with the keyboard
    expectToolTip, // a tooltip reading `item` shows
    expectSettingsShown, // the settings window is on screen
    expectShadowFades, // over the white window below, the panel's shadow shows and fades out inside its window
    plugSecondScreen, // a second monitor appears right of the primary one, and its reconfiguration settles
    moveSettingsToSecondScreen, // the settings window is moved onto the second monitor and has the focus
    chooseShowOn, // in the settings window, "Show on" is set to the item `item`
    expectPanelOnScreen, // the panel's window lies on screen `count` (0 the primary, 1 the second)
    expectLayouts, // the panel was laid out `count` times since the last plug or choice
    belowGoesFullscreen, // the window below moves to screen `count`, asks for fullscreen there and is the active window
    belowIsActive, // the window below is made the active window again
    belowLeavesFullscreen, // the window below asks to be a normal window again
    expectPanelShown, // the panel's window is on screen (`count` 1) or not at all (0)
};

struct Step
{
    Action action;
    Place place = Place::bar;
    double seconds = 0;
    NotchState state = NotchState::idle;
    int count = 0;
    const char* item = "";
};

struct Journey
{
    const char* name;
    Tray tray;
    bool windowBelow;
    std::vector<Step> steps;
};

Step arrive()
{
    return {Action::arrive};
}
Step pointAt(Place place)
{
    return {Action::pointAt, place};
}
Step click(Place place)
{
    return {Action::click, place};
}
Step advance(double seconds)
{
    return {Action::advance, Place::bar, seconds};
}
Step expect(NotchState state)
{
    return {Action::expectState, Place::bar, 0, state};
}
Step expectBelowPressed(int count)
{
    return {Action::expectBelowPressed, Place::bar, 0, NotchState::idle, count};
}
Step openSettings()
{
    return {Action::openSettings};
}
Step openTrayMenu()
{
    return {Action::openTrayMenu, Place::trayIcon};
}
Step choose(const char* item)
{
    return {Action::choose, Place::bar, 0, NotchState::idle, 0, item};
}
Step expectChecked(bool checked)
{
    return {Action::expectChecked, Place::bar, 0, NotchState::idle, checked ? 1 : 0};
}
Step rightClick(Place place)
{
    return {Action::rightClick, place};
}
Step simply(Action action)
{
    return {action};
}
Step belowGoesFullscreen(int screen = 0)
{
    return {Action::belowGoesFullscreen, Place::bar, 0, NotchState::idle, screen};
}
Step expectPanelShown(bool shown)
{
    return {Action::expectPanelShown, Place::bar, 0, NotchState::idle, shown ? 1 : 0};
}
Step expectToolTip(const char* text)
{
    return {Action::expectToolTip, Place::bar, 0, NotchState::idle, 0, text};
}
Step chooseShowOn(const char* item)
{
    return {Action::chooseShowOn, Place::bar, 0, NotchState::idle, 0, item};
}
Step expectPanelOnScreen(int index)
{
    return {Action::expectPanelOnScreen, Place::bar, 0, NotchState::idle, index};
}
Step expectLayouts(int count)
{
    return {Action::expectLayouts, Place::bar, 0, NotchState::idle, count};
}

Step chooseInDesktopTrayMenu(int fromTheBottom)
{
    return {Action::chooseInDesktopTrayMenu, Place::bar, 0, NotchState::idle, fromTheBottom};
}

// The monitor a journey plugs in: as tall as the primary one and right of it, on the test display's
// screen that is wide enough for both.
const QString kSecondMonitor = QStringLiteral("right");

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// The fixed places on the test display.
QPoint fixedPoint(Place place)
{
    switch (place) {
    case Place::bar:
        return {756, 23};
    case Place::away:
        return {150, 700};
    case Place::marginBelowBar:
        return {756, 45};
    case Place::marginBelowPanel:
        return {756, 380};
    case Place::settingsWindow:
    case Place::trayIcon:
    case Place::hideButton:
        break;
    }
    return {};
}

void runTool(const QString& program, const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(program, arguments), 0)
        << program.toStdString() << " " << arguments.join(u' ').toStdString();
}

void xdotool(const QStringList& arguments)
{
    runTool(QStringLiteral("xdotool"), arguments);
}

// One round trip on the program's own X connection: whatever the server sent before its answer (crossing
// events after a resize, say) is then read, and delivered by the event loop.
void letWindowSystemAnswer()
{
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The pop-up windows of other programs on screen now: mapped, and above the window manager's reach, as a
// menu that holds the keyboard is.
std::vector<xcb_window_t> othersPopups()
{
    std::vector<xcb_window_t> popups;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return popups;
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree)
        return popups;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        const bool ours = std::ranges::any_of(
            QGuiApplication::allWindows(), [&](QWindow* window) { return window->winId() == children[i]; });
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        if (attributes && !ours && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            popups.push_back(children[i]);
        std::free(attributes);
    }
    std::free(tree);
    return popups;
}

const char* stateName(NotchState state)
{
    return state == NotchState::idle ? "idle" : state == NotchState::compact ? "compact" : "expanded";
}

class PanelJourneyTest : public ::testing::TestWithParam<Journey>, protected test::ShellRig
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1512, 982))
            << "run inside scripts/test-env";
        // Before the first tray icon of the process: Qt picks the kind of tray once.
        if (GetParam().tray == Tray::notifier) {
            m_notifierHost = std::make_unique<test::PrivateTrayHost>();
            QString error;
            ASSERT_TRUE(m_notifierHost->start(&error)) << error.toStdString();
        }
        if (GetParam().tray == Tray::embedding) {
            startEmbeddingTray();
            if (HasFatalFailure())
                return;
        }
        if (GetParam().tray == Tray::desktopNotifier) {
            // It says a great deal on its error output about its own widgets, none of it about ours.
            m_trayHost.setStandardOutputFile(QProcess::nullDevice());
            m_trayHost.setStandardErrorFile(QProcess::nullDevice());
            // Without the accessibility bus, which it would otherwise start and wait for.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
            m_trayHost.setProcessEnvironment(environment);
            // Qt picks the kind of tray once, by whether the watcher has a host that draws icons. Now and then
            // the tray, busy, takes the watcher's name and never says it draws them: it is started again.
            const QDeadlineTimer deadline(kIoTimeoutMs);
            bool drawing = false;
            while (!drawing && !deadline.hasExpired()) {
                if (m_trayHost.state() != QProcess::NotRunning) {
                    m_trayHost.kill();
                    m_trayHost.waitForFinished(kIoTimeoutMs);
                }
                m_trayHost.start(QStringLiteral("gtk-sni-tray-standalone"),
                    {QStringLiteral("--watcher"), QStringLiteral("--bottom"), QStringLiteral("--end")});
                ASSERT_TRUE(m_trayHost.waitForStarted(kIoTimeoutMs)) << "gtk-sni-tray-standalone is not installed";
                drawing = QTest::qWaitFor(
                    [] {
                        QDBusInterface watcher(
                            kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService);
                        return watcher.property("IsStatusNotifierHostRegistered").toBool();
                    },
                    static_cast<int>(std::min<qint64>(kIoTimeoutMs / 4, deadline.remainingTime())));
            }
            ASSERT_TRUE(drawing) << "the tray never said it draws icons";
        }
        AppServices services = test::ShellRig::services();
        services.clickMonitor = m_clickMonitor.get();
        services.fullscreen = m_fullscreen.get();
        m_delegate = std::make_unique<AppDelegate>(services);
        m_delegate->setPanelContentFactory(
            [this](PostHogClient& client, SettingsStore& settings, NotchWindowModel& model) {
                return new NotchView(&client, &settings, &model, &m_clock, &m_scheduler, &m_urlOpener);
            });
        m_delegate->setSettingsContentFactory([](SettingsStore& settings, PostHogClient&) {
            auto* content = new QWidget;
            content->setFixedSize(480, 390);
            auto* layout = new QVBoxLayout(content);
            layout->addWidget(new PanelScreenSection(&settings, nullptr, content));
            layout->addStretch(1);
            return content;
        });
        // Rest the pointer where no journey looks before the panel exists.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("150"), QStringLiteral("700")});
        m_delegate->applicationDidFinishLaunching();
        QObject::connect(m_delegate->statusMenu(), &QMenu::aboutToShow, [this] { ++m_menuOpenings; });
        QObject::connect(m_delegate->notchWindowController(), &NotchWindowController::laidOut, [this] { ++m_layouts; });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel()));
    }

    void TearDown() override
    {
        m_delegate.reset();
        if (m_pluggedSecondScreen) {
            runTool(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), kSecondMonitor});
            EXPECT_TRUE(QTest::qWaitFor([] { return QGuiApplication::screens().size() == 1; }, kIoTimeoutMs));
        }
        if (m_trayHost.state() != QProcess::NotRunning) {
            m_trayHost.kill();
            m_trayHost.waitForFinished(kIoTimeoutMs);
        }
    }

    void startEmbeddingTray()
    {
        m_trayHost.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_trayHost.start(QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--width"), QStringLiteral("10")});
        ASSERT_TRUE(m_trayHost.waitForStarted(kIoTimeoutMs)) << "trayer is not installed";
        ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, kIoTimeoutMs));
    }

    // The items the watcher on the bus holds, whoever runs it.
    QStringList registeredTrayItems() const
    {
        if (m_notifierHost)
            return m_notifierHost->registeredItems();
        QDBusInterface watcher(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService);
        return watcher.property("RegisteredStatusNotifierItems").toStringList();
    }

    // Where the desktop's tray drew the program's icon, once it has: the middle of what differs from the
    // tray's background at the end of the bottom edge, where it puts its icons.
    static std::optional<QPoint> drawnDesktopTrayIcon()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect corner(screen.right() - 59, screen.bottom() - 39, 60, 40);
        const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, corner.x(), corner.y(), corner.width(), corner.height())
                                 .toImage();
        const QRgb background = image.pixel(0, image.height() - 1);
        const auto differs = [&](QRgb pixel) {
            return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background))
                + std::abs(qBlue(pixel) - qBlue(background))
                > 90;
        };
        QPoint sum;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (differs(image.pixel(x, y))) {
                    sum += QPoint(x, y);
                    ++count;
                }
            }
        }
        if (count < 10)
            return std::nullopt;
        return corner.topLeft() + sum / count;
    }

    // The root window's children, bottom first.
    static std::vector<xcb_window_t> stackingOrder()
    {
        xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        if (!tree)
            return {};
        const xcb_window_t* children = xcb_query_tree_children(tree);
        std::vector<xcb_window_t> order(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
        return order;
    }

    QPoint qtPoint(Place place) const
    {
        if (place == Place::settingsWindow) {
            const QRect frame = m_delegate->settingsWindow()->frameGeometry();
            return {frame.center().x(), frame.bottom() - 40};
        }
        if (place == Place::trayIcon)
            return m_delegate->statusItem()->geometry().center();
        if (place == Place::hideButton) {
            auto* view = static_cast<NotchView*>(panel()->contentWidget());
            return view->mapToGlobal(view->controlRect(NotchView::Control::hideButton).center().toPoint());
        }
        return fixedPoint(place);
    }

    static QAction* menuItem(const QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }

    void clickAt(QPoint at, int button = 1)
    {
        const int pressesBefore = m_presses.presses;
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
            QString::number(button)});
        // Every place a journey clicks lies on a window of this process.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_presses.presses > pressesBefore; }, kIoTimeoutMs))
            << "the press reached no window";
        letWindowSystemAnswer();
    }

    NotchPanel* panel() const { return m_delegate->notchWindowController()->panel(); }
    PostHogClient& client() const { return *m_delegate->client(); }

    void showWindowBelow()
    {
        m_below = std::make_unique<Recorder>(nullptr, Qt::FramelessWindowHint);
        m_below->setGeometry(300, 0, 900, 500);
        m_below->setStyleSheet(QStringLiteral("background: white"));
        m_below->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_below.get()));
        // Mapping a managed window stacks it on top; every layout raises the panel again.
        m_delegate->notchWindowController()->applyPanelLayout(client().notchState());
    }

    void arriveOneVisitor()
    {
        ++m_arrivals;
        PostHogEvent event;
        event.id = QStringLiteral("island:e%1").arg(m_arrivals);
        event.appId = QStringLiteral("island");
        event.eventName = QStringLiteral("$pageview");
        event.timestamp = m_clock.now();
        event.distinctId = QStringLiteral("island:v%1").arg(m_arrivals);
        client().ingest({event}, false);
    }

    // Moves virtual time on in steps of a frame or so (longer waits in forty steps), letting the window
    // system answer between them.
    void advance(double seconds)
    {
        const double step = std::max(0.05, seconds / 40);
        for (double done = 0; done < seconds - 1e-9; done += step) {
            letWindowSystemAnswer();
            m_scheduler.advanceBy(std::min(step, seconds - done));
        }
        letWindowSystemAnswer();
    }

    void run(const Step& step)
    {
        switch (step.action) {
        case Action::arrive:
            arriveOneVisitor();
            advance(0.05);
            return;
        case Action::pointAt: {
            const QPoint at = qtPoint(step.place);
            xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
            // The motion reaches the view as real input; its hover flag says when it has.
            const bool over = step.place != Place::away && client().notchState() != NotchState::idle;
            EXPECT_TRUE(QTest::qWaitFor([&] { return client().isPointerInsideNotch() == over; }, kIoTimeoutMs))
                << "hover flag stayed " << client().isPointerInsideNotch();
            return;
        }
        case Action::click:
            clickAt(qtPoint(step.place));
            return;
        case Action::openSettings:
            m_delegate->handleOpenSettings();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(m_delegate->settingsWindow()));
            return;
        case Action::openTrayMenu: {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !m_delegate->statusItem()->geometry().isEmpty(); }, kIoTimeoutMs))
                << "the tray holds no icon";
            clickAt(qtPoint(Place::trayIcon));
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_delegate->statusMenu()->isVisible(); }, kIoTimeoutMs));
            letWindowSystemAnswer();
            return;
        }
        case Action::choose: {
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kIoTimeoutMs))
                << "no menu is open";
            // The hide button's menu goes away once closed.
            const QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            QAction* action = menuItem(menu, QString::fromUtf8(step.item));
            ASSERT_TRUE(action && menu->isVisible());
            clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, kIoTimeoutMs));
            letWindowSystemAnswer();
            return;
        }
        case Action::rightClick:
            clickAt(qtPoint(step.place), 3);
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_delegate->statusMenu()->isVisible(); }, kIoTimeoutMs));
            letWindowSystemAnswer();
            return;
        case Action::expectMenuOnTop: {
            const QMenu* menu = m_delegate->statusMenu();
            ASSERT_TRUE(menu->isVisible());
            // The compositor draws the windows in the server's stacking order, which the tree lists bottom first.
            const auto menuOverPanel = [&] {
                const std::vector<xcb_window_t> order = stackingOrder();
                const auto at = [&](const QWidget* widget) {
                    return std::find(order.begin(), order.end(), static_cast<xcb_window_t>(widget->winId()));
                };
                return at(menu) != order.end() && at(panel()) < at(menu);
            };
            EXPECT_TRUE(QTest::qWaitFor(menuOverPanel, kIoTimeoutMs)) << "the panel covers its menu";
            return;
        }
        case Action::pressEscape:
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            return;
        case Action::expectMenuClosed:
            EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, kIoTimeoutMs))
                << "a menu stays open";
            letWindowSystemAnswer();
            return;
        case Action::startNotifierTray: {
            m_notifierHost = std::make_unique<test::PrivateTrayHost>();
            QString error;
            ASSERT_TRUE(m_notifierHost->start(&error)) << error.toStdString();
            return;
        }
        case Action::startEmbeddingTray:
            startEmbeddingTray();
            return;
        case Action::expectTrayIcon:
            EXPECT_TRUE(QTest::qWaitFor([&] { return !registeredTrayItems().isEmpty(); }, kIoTimeoutMs))
                << "the icon never reached the tray";
            return;
        case Action::expectEmbeddedIcon:
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return m_delegate->statusItem() && !m_delegate->statusItem()->geometry().isEmpty(); },
                kIoTimeoutMs))
                << "the icon never reached the tray";
            return;
        case Action::openDesktopTrayMenu: {
            std::optional<QPoint> icon;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (icon = drawnDesktopTrayIcon()).has_value(); }, kIoTimeoutMs))
                << "the tray drew no icon";
            // The tray draws the icon before it has read the menu, and a click before then opens an empty
            // one: a person closes it and clicks again, and so does this, until a menu of ours is on screen.
            // Ours is when the tray asked for it and then mapped a pop-up of its own, which takes the keys.
            // The tray asks for the menu only the first time it shows it, and a busy tray may map its pop-up
            // after a wait has given up on it: so "ours" is judged against the state before the first click,
            // and a pop-up that came late is taken rather than closed.
            const QDeadlineTimer deadline(kIoTimeoutMs);
            const int openingsBefore = m_menuOpenings;
            const std::vector<xcb_window_t> popupsBefore = othersPopups();
            const auto ours = [&] { return m_menuOpenings > openingsBefore && othersPopups() != popupsBefore; };
            bool opened = false;
            for (int attempt = 0; !opened && !deadline.hasExpired(); ++attempt) {
                if (attempt > 0 && (opened = ours()))
                    break;
                if (attempt > 0)
                    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
                // The tray's own window takes the click, so no window of ours hears of it.
                xdotool({QStringLiteral("mousemove"), QString::number(icon->x()), QString::number(icon->y()),
                    QStringLiteral("click"), QStringLiteral("3")});
                // A short first wait: a ready tray asks for the menu within a few milliseconds.
                opened = QTest::qWaitFor(
                    ours, static_cast<int>(std::min<qint64>(attempt == 0 ? 250 : 1000, deadline.remainingTime())));
            }
            ASSERT_TRUE(opened) << "the tray never opened our menu";
            return;
        }
        case Action::chooseInDesktopTrayMenu: {
            // The tray's menu holds the keyboard while it is open; from no item, Up goes to the last one.
            for (int i = 0; i < step.count; ++i)
                xdotool({QStringLiteral("key"), QStringLiteral("Up")});
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            return;
        }
        case Action::expectToolTip:
            // Qt shows a tip after the pointer rests, on its own real-time timer.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return QToolTip::isVisible() && QToolTip::text() == QString::fromUtf8(step.item); },
                kIoTimeoutMs))
                << "tooltip shown: " << QToolTip::isVisible() << " " << QToolTip::text().toStdString();
            return;
        case Action::expectSettingsShown:
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_delegate->settingsWindow() != nullptr; }, kIoTimeoutMs));
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_delegate->settingsWindow()));
            return;
        case Action::expectShadowFades: {
            ASSERT_TRUE(m_below);
            const QRect window = panel()->geometry();
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            const auto darkness = [&](int x, int y) { return 255 - qGray(screen.pixel(x, y)); };
            // Just under the container's bottom the shadow is plain to see; at the window's edges nothing is.
            const QRectF container = static_cast<NotchView*>(panel()->contentWidget())->containerRect();
            const int underContainer = window.top() + static_cast<int>(container.bottom()) + 6;
            EXPECT_GT(darkness(window.center().x(), underContainer), 20);
            // The container hangs from the window's top: beside it the top row shows no shadow either.
            const int containerLeft = window.left() + static_cast<int>(container.left());
            const int containerRight = window.left() + static_cast<int>(container.right());
            for (int x = window.left(); x <= window.right(); x += 4) {
                EXPECT_LE(darkness(x, window.bottom()), 2) << "bottom edge at x " << x;
                if (x < containerLeft - 1 || x > containerRight + 1) {
                    EXPECT_LE(darkness(x, window.top()), 2) << "top edge at x " << x;
                }
            }
            for (int y = window.top(); y <= window.bottom(); y += 4) {
                EXPECT_LE(darkness(window.left(), y), 2) << "left edge at y " << y;
                EXPECT_LE(darkness(window.right(), y), 2) << "right edge at y " << y;
            }
            return;
        }
        case Action::plugSecondScreen: {
            ASSERT_EQ(QGuiApplication::screens().size(), 1);
            m_layouts = 0;
            m_pluggedSecondScreen = true;
            runTool(QStringLiteral("xrandr"),
                {QStringLiteral("--setmonitor"), kSecondMonitor, QStringLiteral("1512/400x982/260+1512+0"),
                    QStringLiteral("none")});
            ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::screens().size() == 2; }, kIoTimeoutMs));
            advance(NotchWindowController::screenSettleSeconds + 0.1);
            return;
        }
        case Action::moveSettingsToSecondScreen: {
            QWidget* window = m_delegate->settingsWindow();
            ASSERT_TRUE(window);
            const QString id = QString::number(window->winId());
            xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), id, QStringLiteral("1812"),
                QStringLiteral("200")});
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
            const QScreen* second = QGuiApplication::screens().at(1);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return window->screen() == second && QGuiApplication::focusWindow() == window->windowHandle(); },
                kIoTimeoutMs))
                << "the settings window is on " << window->screen()->name().toStdString();
            letWindowSystemAnswer();
            return;
        }
        case Action::chooseShowOn: {
            auto* showOn = m_delegate->settingsWindow()->findChild<QComboBox*>(QStringLiteral("panelScreen"));
            ASSERT_TRUE(showOn);
            const int index = showOn->findText(QString::fromUtf8(step.item));
            ASSERT_GE(index, 0) << "no item " << step.item;
            clickAt(showOn->mapToGlobal(showOn->rect().center()));
            QAbstractItemView* list = showOn->view();
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, kIoTimeoutMs));
            m_layouts = 0;
            clickAt(list->viewport()->mapToGlobal(list->visualRect(showOn->model()->index(index, 0)).center()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, kIoTimeoutMs));
            return;
        }
        case Action::expectPanelOnScreen: {
            const QPoint centre = panel()->geometry().center();
            const QList<QScreen*> screens = QGuiApplication::screens();
            ASSERT_LT(step.count, screens.size());
            EXPECT_TRUE(screens.at(step.count)->geometry().contains(centre))
                << "the panel's centre " << centre.x() << ", " << centre.y() << " is not on "
                << screens.at(step.count)->name().toStdString();
            return;
        }
        case Action::expectLayouts:
            EXPECT_EQ(m_layouts, step.count);
            return;
        case Action::belowGoesFullscreen: {
            ASSERT_TRUE(m_below);
            const QRect screen = QGuiApplication::screens().at(step.count)->geometry();
            m_below->move(screen.topLeft() + QPoint(300, 0));
            m_below->showFullScreen();
            m_below->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_below->geometry() == screen; }, kIoTimeoutMs))
                << "the window manager left the window at " << m_below->geometry().x() << ", "
                << m_below->geometry().width() << " wide";
            letWindowSystemAnswer();
            return;
        }
        case Action::belowIsActive:
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(m_below->winId())});
            letWindowSystemAnswer();
            return;
        case Action::belowLeavesFullscreen:
            m_below->showNormal();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !m_below->isFullScreen(); }, kIoTimeoutMs));
            letWindowSystemAnswer();
            return;
        case Action::expectPanelShown:
            // The window manager's answer comes over the X connection, in its own time.
            EXPECT_TRUE(QTest::qWaitFor([&] { return panel()->isVisible() == (step.count == 1); }, kIoTimeoutMs))
                << "the panel is " << (panel()->isVisible() ? "shown" : "hidden");
            return;
        case Action::expectChecked: {
            // Read from the tray menu as the person sees it, by the item's title.
            const QAction* preview = menuItem(m_delegate->statusMenu(), QStringLiteral("Toggle Notch Preview"));
            ASSERT_TRUE(preview);
            EXPECT_EQ(preview->isChecked(), step.count == 1);
            return;
        }
        case Action::advance:
            advance(step.seconds);
            return;
        case Action::expectState:
            EXPECT_EQ(stateName(client().notchState()), std::string(stateName(step.state)));
            return;
        case Action::expectBelowPressed:
            ASSERT_TRUE(m_below);
            EXPECT_EQ(m_below->presses, step.count);
            return;
        }
    }

    std::unique_ptr<OutsideClickMonitor> m_clickMonitor = createOutsideClickMonitor();
    std::unique_ptr<FullscreenWatcher> m_fullscreen = createFullscreenWatcher();
    UrlOpener m_urlOpener;
    PressCounter m_presses;
    std::unique_ptr<Recorder> m_below;
    QProcess m_trayHost;
    std::unique_ptr<test::PrivateTrayHost> m_notifierHost;
    std::unique_ptr<AppDelegate> m_delegate;
    int m_arrivals = 0;
    int m_layouts = 0;
    int m_menuOpenings = 0;
    bool m_pluggedSecondScreen = false;
};

TEST_P(PanelJourneyTest, EndsWhereAPersonExpects)
{
    const Journey& journey = GetParam();
    if (journey.windowBelow)
        showWindowBelow();
    for (size_t i = 0; i < journey.steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i + 1);
        run(journey.steps[i]);
        if (HasFatalFailure())
            return;
    }
}

const Journey kJourneys[] = {
    {"RestOnTheBarKeepsItExpanded", Tray::none, false,
        {arrive(), pointAt(Place::bar), advance(1.5), expect(NotchState::expanded), pointAt(Place::away), advance(0.3),
            expect(NotchState::expanded), advance(0.2), expect(NotchState::compact)}},
    {"ABarThatAppearsUnderTheRestingPointerOpens", Tray::none, false,
        {pointAt(Place::bar), arrive(), advance(1.5), expect(NotchState::expanded)}},
    // The compact panel's window takes the open panel's size while the pointer is on the bar; a click
    // in that margin on the way elsewhere goes through too.
    {"AClickInTheMarginReachesTheWindowBelow", Tray::none, true,
        {arrive(), click(Place::marginBelowBar), expectBelowPressed(1), expect(NotchState::compact),
            pointAt(Place::bar), click(Place::marginBelowPanel), expectBelowPressed(2), expect(NotchState::compact),
            pointAt(Place::bar), advance(0.5), expect(NotchState::expanded), click(Place::marginBelowPanel),
            expectBelowPressed(3)}},
    {"AClickInTheSettingsWindowKeepsThePinnedPanel", Tray::none, false,
        {openSettings(), arrive(), click(Place::bar), expect(NotchState::expanded), click(Place::settingsWindow),
            advance(1), expect(NotchState::expanded)}},
    // Qt settles the kind of tray icon once per process, so the tray journeys need a process each, as
    // ctest gives every case; run one of them alone with --gtest_filter.
    {"ATrayThatStartsLaterGetsTheIcon", Tray::none, false,
        {simply(Action::startNotifierTray), simply(Action::expectTrayIcon)}},
    {"AnEmbeddingTrayThatStartsLaterGetsTheIcon", Tray::none, false,
        {simply(Action::startEmbeddingTray), simply(Action::expectEmbeddedIcon)}},
    // The desktop's tray draws the icon and the menu itself, from what the program publishes on the bus.
    {"TheDesktopsTrayMenuOpensSettings", Tray::desktopNotifier, false,
        {simply(Action::expectTrayIcon), simply(Action::openDesktopTrayMenu), chooseInDesktopTrayMenu(2),
            simply(Action::expectSettingsShown)}},
    {"TheEmbeddedTrayMenuDoesWhatItsCheckMarkSays", Tray::embedding, false,
        {arrive(), click(Place::bar), expect(NotchState::expanded), openTrayMenu(), advance(1),
            expect(NotchState::expanded), expectChecked(true), choose("Toggle Notch Preview"),
            expect(NotchState::compact)}},
    {"TheHideButtonShowsItsTip", Tray::none, false,
        {arrive(), click(Place::bar), pointAt(Place::hideButton), expectToolTip("Hide notch panel")}},
    {"TheShadowFadesOutInsideTheWindow", Tray::none, true,
        {arrive(), click(Place::bar), advance(1), simply(Action::expectShadowFades)}},
    // Hidden, the panel lets clicks through to the window below, and comes back only after the half hour.
    {"HiddenForHalfAnHourItOutlastsNewVisitors", Tray::none, true,
        {arrive(), click(Place::bar), click(Place::hideButton), choose("Hide for 30 minutes"), expect(NotchState::idle),
            advance(60), arrive(), advance(1), expect(NotchState::idle), click(Place::bar), expectBelowPressed(1),
            advance(1660), arrive(), expect(NotchState::idle), advance(80), expect(NotchState::compact)}},
    // The focused window's screen is no reason to move: the panel stays on the primary screen until the
    // person chooses another, and then moves there once.
    {"ThePanelStaysOnThePrimaryScreenUntilAnotherIsChosen", Tray::none, false,
        {simply(Action::plugSecondScreen), expectLayouts(1), openSettings(), simply(Action::moveSettingsToSecondScreen),
            arrive(), advance(0.5), expectPanelOnScreen(0), chooseShowOn("right (1512 \u00D7 982)"), advance(0.5),
            expectPanelOnScreen(1), expectLayouts(1)}},
    // A video or a slide show on the panel's screen: the panel keeps out of its way and lets its clicks
    // through until the window is no longer fullscreen, or no longer the active window.
    {"AFullscreenWindowTakesThePanelsPlaceUntilItLeavesFullscreen", Tray::none, true,
        {arrive(), belowGoesFullscreen(), expectPanelShown(false), click(Place::bar), expectBelowPressed(1),
            expect(NotchState::compact), simply(Action::belowLeavesFullscreen), expectPanelShown(true),
            click(Place::bar), expect(NotchState::expanded), expectBelowPressed(1)}},
    {"AFullscreenWindowThatIsNoLongerActiveGivesThePanelBack", Tray::none, true,
        {arrive(), belowGoesFullscreen(), expectPanelShown(false), openSettings(), expectPanelShown(true),
            pointAt(Place::bar), advance(0.5), expect(NotchState::expanded)}},
    // Only a fullscreen window on the panel's own screen counts: on another monitor it hides nothing,
    // until the person puts the panel on that monitor.
    {"AFullscreenWindowOnAnotherScreenLeavesThePanelBe", Tray::none, true,
        {simply(Action::plugSecondScreen), arrive(), belowGoesFullscreen(1), advance(0.1), expectPanelShown(true),
            openSettings(), chooseShowOn("right (1512 \u00D7 982)"), simply(Action::belowIsActive),
            expectPanelShown(false)}},
    {"TheRightClickMenuOpensSettings", Tray::none, false,
        {arrive(), rightClick(Place::bar), choose("Settings\u2026"), simply(Action::expectSettingsShown),
            expect(NotchState::compact)}},
    // Right-clicked as the pointer arrives, before the hover delay has run out: the bar stays compact
    // under its menu rather than expanding over it, and the menu is on top.
    {"ARightClickAsThePointerArrivesKeepsTheMenuOnTop", Tray::none, false,
        {arrive(), pointAt(Place::bar), rightClick(Place::bar), advance(1), expect(NotchState::compact),
            simply(Action::expectMenuOnTop), choose("Settings\u2026"), simply(Action::expectSettingsShown)}},
    // Escape goes to the menu open over the hover-expanded panel: the menu closes, and the panel, still
    // under the pointer, stays open.
    {"EscapeClosesTheMenuOverTheExpandedPanel", Tray::none, false,
        {arrive(), pointAt(Place::bar), advance(0.5), expect(NotchState::expanded), rightClick(Place::bar),
            simply(Action::pressEscape), simply(Action::expectMenuClosed), advance(1), expect(NotchState::expanded)}},
};

INSTANTIATE_TEST_SUITE_P(Pointer, PanelJourneyTest, ::testing::ValuesIn(kJourneys),
    [](const ::testing::TestParamInfo<Journey>& info) { return std::string(info.param.name); });

} // namespace
