// The shell as a desktop sees it: the tray menu read over the session bus the way a tray host reads it
// (a look-alike StatusNotifierWatcher lets Qt publish it), the settings window on the test display, the
// launch sequence and quitting. Waiting here is for bus and window-system answers; the client's own
// timing runs on the manual scheduler.

#include "client/PostHogClient.h"
#include "core/ConnectionStatus.h"
#include "core/PostHogEvent.h"
#include "notch/NotchPanel.h"
#include "notch/NotchWindowController.h"
#include "platform/HttpSession.h"
#include "platform/Logger.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "platform/MemoryPreferenceDomain.h"
#include "platform/MemorySecretBackend.h"
#include "platform/QtScreenProvider.h"
#include "settings/KeychainHelper.h"
#include "settings/SettingsStore.h"
#include "shell/AppDelegate.h"
#include "shell/instance/CommandLine.h"
#include "shell/instance/LaunchGate.h"
#include "sim/PostHogSimulator.h"

#include "DBusMenuReader.h"
#include "PrivateTrayHost.h"
#include "ShellRig.h"
#include "support/LogCapture.h"

#include <QAction>
#include <QApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace tidewick;
using namespace tidewick::test;

namespace {

// Each wait ends as soon as its condition holds, so this limit is spent in full only by a wait
// that fails.
constexpr int kIoTimeoutMs = 5000;
const QString kApiKey = QStringLiteral("phx_shell_test_key_0123456789");

// One row of the expected tray menu. For a separator the test compares nothing but the separator
// flag, so the other fields of such a row are placeholders.
struct ExpectedItem
{
    QString label;
    bool separator;
    bool enabled;
    QString toggleType;
    QString shortcut;
    // Defaults to true so that only the hidden row has to spell it out.
    bool visible = true;
};

// A settings window content of the size the real one has, so the window's own sizing shows.
QWidget* makeSettingsContent(int* made)
{
    // Counting the calls lets a test prove that the content was built once, however often the
    // window was opened.
    ++*made;
    auto* content = new QWidget;
    // A fixed size makes minimum and maximum equal; the window test expects this same 480 by 390
    // as both limits of the window.
    content->setFixedSize(480, 390);
    return content;
}

// Fixture for tests that launch an AppDelegate on the rig's services. The services carry raw
// pointers to the rig's clock, scheduler, session and screens. The rig is a base class, so those
// outlive the delegate, which is a member here.
class ShellTest : public ::testing::Test, protected ShellRig
{
protected:
    static void SetUpTestSuite()
    {
        // Before the first tray icon of the process: Qt looks for a tray host only once.
        s_host = new PrivateTrayHost;
        // A failed start leaves the pointer null and the reason in s_hostError, which SetUp then
        // reports for every test of the suite.
        if (!s_host->start(&s_hostError)) {
            delete s_host;
            s_host = nullptr;
        }
    }

    static void TearDownTestSuite()
    {
        // After a failed start the pointer is already null, and deleting null does nothing.
        delete s_host;
        s_host = nullptr;
    }

    // A fatal failure in SetUp makes gtest skip the test body, so launch() can use s_host without
    // checking it.
    void SetUp() override { ASSERT_NE(s_host, nullptr) << s_hostError.toStdString(); }

    void TearDown() override
    {
        // The delegate goes first, so its client has stopped asking before the simulator that
        // answers it is stopped. Most tests make no simulator, hence the null check.
        m_delegate.reset();
        if (m_simulator)
            m_simulator->stop();
    }

    // One island and a key in the stores, served by a stand-in that the session routes to.
    void configureIsland()
    {
        // Call this before launch(): the delegate polls as it launches, so the route, the island
        // and the key must be in place by then. The project gets no events, so a poll succeeds
        // with nobody live.
        m_simulator = std::make_unique<sim::PostHogSimulator>();
        m_simulator->addProject(sim::SimProject(10001, "Harbor Shop"));
        m_simulator->addKey(sim::PersonalApiKey(kApiKey.toStdString()));
        ASSERT_TRUE(m_simulator->start());
        // Requests meant for us.posthog.com go to the simulator instead. Its base URL is read
        // after start(), once it is listening.
        m_session.addRoute(QStringLiteral("us.posthog.com"), QUrl(QString::fromStdString(m_simulator->baseUrl())));
        // A short-lived store that writes through the same preference and secret objects that
        // services() hands to the delegate. The subsystem and account must match the ones the
        // program reads, or its own store would find no key.
        SettingsStore seed(m_preferences,
            KeychainHelper(Logger::subsystem(), QString::fromLatin1(AppDelegate::keychainAccount), m_secrets), nullptr);
        seed.addApp(QStringLiteral("Harbor Shop"), QStringLiteral("10001"));
        seed.setApiKey(kApiKey);
    }

    // Launches a delegate and returns its tray item once it registered with the watcher.
    QString launch()
    {
        // The host serves the whole suite, and its watcher appends items without removing them. A
        // new registration therefore shows as growth: after three earlier launches the list has to
        // reach four, and a mere check for a non-empty list would pass on a stale item.
        const qsizetype before = s_host->registeredItems().size();
        m_delegate = std::make_unique<AppDelegate>(services());
        // Set before the launch, so that a settings window gets the counted content whenever it is
        // first opened.
        m_delegate->setSettingsContentFactory(
            [this](SettingsStore&, PostHogClient&) { return makeSettingsContent(&m_settingsContentsMade); });
        m_delegate->applicationDidFinishLaunching();
        // On a timeout the result is an empty string, which the callers assert against before they
        // go on.
        if (!QTest::qWaitFor([&] { return s_host->registeredItems().size() > before; }, kIoTimeoutMs))
            return {};
        // Items are kept oldest first, so the last one belongs to the delegate just launched.
        return s_host->registeredItems().constLast();
    }

    // Live visitors for the presence count: one fresh event each.
    void ingestVisitors(int first, int count)
    {
        // Makes events numbered first to first + count - 1, each with its own distinct id, so that
        // each counts as another person. A call with (2, 11) adds visitors 2 to 12. Reusing a
        // number would repeat an event id and a visitor instead of adding one.
        QList<PostHogEvent> events;
        for (int i = first; i < first + count; ++i) {
            PostHogEvent event;
            event.id = QStringLiteral("island:event-%1").arg(i);
            event.appId = QStringLiteral("island");
            event.appName = QStringLiteral("Harbor Shop");
            event.projectId = QStringLiteral("10001");
            event.eventName = QStringLiteral("$pageview");
            // Stamped from the manual clock that the client also uses, so the visitors stay live
            // until a test advances that clock.
            event.timestamp = m_clock.now();
            event.distinctId = QStringLiteral("island:visitor-%1").arg(i);
            events.prepend(event);
        }
        m_delegate->client()->ingest(events, false);
    }

    // Looks through the direct children only and returns the first match. A missing label records
    // a non-fatal failure and yields a default node, so the caller runs on but the test still
    // fails.
    static DBusMenuNode itemLabelled(const DBusMenuNode& root, const QString& label)
    {
        for (const auto& child : root.children) {
            if (child.label() == label)
                return child;
        }
        ADD_FAILURE() << "no menu item " << label.toStdString();
        return {};
    }

    // Reads the layout afresh but does not send the about-to-show call, so the caller decides
    // whether the menu counts as opened.
    static QString statusLabel(DBusMenuReader& reader)
    {
        const auto menu = reader.layout();
        // The reader's error travels inside the returned text, so a failed comparison prints why
        // there was no menu.
        if (!menu || menu->children.isEmpty())
            return QStringLiteral("<no menu: %1>").arg(reader.lastError());
        // The status line is the first item of the menu, as the order test below pins down.
        return menu->children.constFirst().label();
    }

    // Static because one host serves all tests of a suite; the error text is kept beside it so
    // that SetUp can print it for each of them.
    static inline PrivateTrayHost* s_host = nullptr;
    static inline QString s_hostError;

    std::unique_ptr<sim::PostHogSimulator> m_simulator;
    int m_settingsContentsMade = 0;
    // Declared after the counter and the simulator, so it is destroyed before them. The content
    // factory it holds writes to the counter through a pointer.
    std::unique_ptr<AppDelegate> m_delegate;
};

// Reads the whole menu over the bus after a launch with empty stores and compares it row by row,
// so adding, moving or renaming an item means changing the table below.
TEST_F(ShellTest, TrayMenuPublishesItsItemsInOrder)
{
    const QString item = launch();
    ASSERT_FALSE(item.isEmpty());
    DBusMenuReader reader(item);
    const auto menu = reader.layout();
    ASSERT_TRUE(menu) << reader.lastError().toStdString();

    // Nothing is configured and nobody is live, so the status row is the plain title without a
    // count.
    const QString status = ConnectionStatus::unconfigured().menuTitle();
    const QList<ExpectedItem> expected {
        {status, false, false, {}, {}},
        {{}, true, true, {}, {}},
        {QStringLiteral("Toggle Notch Preview"), false, true, QStringLiteral("checkmark"), QStringLiteral("Control+P")},
        {QStringLiteral("Hide for 30 minutes"), false, true, {}, {}},
        {QStringLiteral("Hide until quiet"), false, true, {}, {}},
        // Hidden items go out disabled as well.
        {QStringLiteral("Show Notch Panel"), false, false, {}, {}, false},
        {QStringLiteral("Poll PostHog Now"), false, true, {}, QStringLiteral("Control+R")},
        {QStringLiteral("Simulate Visitor"), false, true, {}, {}},
        {{}, true, true, {}, {}},
        {QStringLiteral("Settings\u2026"), false, true, {}, QStringLiteral("Control+,")},
        {QStringLiteral("Quit Tidewick"), false, true, {}, QStringLiteral("Control+Q")},
    };
    // Fatal, because the loop indexes the published items by the expected rows and would run past
    // the end of a shorter menu.
    ASSERT_EQ(menu->children.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const DBusMenuNode& node = menu->children.at(i);
        EXPECT_EQ(node.isSeparator(), expected[i].separator);
        // The remaining fields of a separator row are placeholders and must not be compared.
        if (expected[i].separator)
            continue;
        EXPECT_EQ(node.label(), expected[i].label);
        EXPECT_EQ(node.isEnabled(), expected[i].enabled);
        EXPECT_EQ(node.toggleType(), expected[i].toggleType);
        EXPECT_EQ(node.shortcut(), expected[i].shortcut);
        EXPECT_EQ(node.isVisible(), expected[i].visible);
    }
}

// Tells two moments apart: the client's count changing, and the host announcing that it will open
// the menu. The text may follow only at the second.
TEST_F(ShellTest, StatusLineTakesTheLiveCountOnlyWhenTheMenuOpens)
{
    const QString item = launch();
    ASSERT_FALSE(item.isEmpty());
    DBusMenuReader reader(item);
    const QString status = ConnectionStatus::unconfigured().menuTitle();

    ASSERT_TRUE(reader.aboutToShow()) << reader.lastError().toStdString();
    EXPECT_EQ(statusLabel(reader), status);

    ingestVisitors(1, 1);
    // The client must already count the visitor here; otherwise the unchanged label on the next
    // check could just mean that the count was late.
    ASSERT_EQ(m_delegate->client()->activeUserCount(), 1);
    EXPECT_EQ(statusLabel(reader), status) << "refreshed before the menu opened";
    ASSERT_TRUE(reader.aboutToShow());
    EXPECT_EQ(statusLabel(reader), status + QStringLiteral(" \u00B7 1 live"));

    // Visitors 2 to 12 join visitor 1, who is still live because the clock has not moved: 1 + 11 =
    // 12.
    ingestVisitors(2, 11);
    ASSERT_TRUE(reader.aboutToShow());
    EXPECT_EQ(statusLabel(reader), status + QStringLiteral(" \u00B7 12 live"));
}

TEST_F(ShellTest, CheckMarkMirrorsThePreviewPinWhenTheMenuOpens)
{
    const QString item = launch();
    ASSERT_FALSE(item.isEmpty());
    DBusMenuReader reader(item);
    // Announces the opening first, because the check mark is brought up to date then, and reads
    // the layout after. Without a menu it gives -1, which matches neither 0 (unchecked) nor 1
    // (checked).
    const auto previewState = [&] {
        EXPECT_TRUE(reader.aboutToShow()) << reader.lastError().toStdString();
        const auto menu = reader.layout();
        return menu ? itemLabelled(*menu, QStringLiteral("Toggle Notch Preview")).toggleState() : -1;
    };

    EXPECT_EQ(previewState(), 0);

    // A pin set elsewhere (the panel itself) shows the next time the menu opens.
    m_delegate->client()->togglePreview();
    EXPECT_EQ(previewState(), 1);

    // This one layout supplies the id for both clicks below, so the item has to keep its id while
    // its check mark changes.
    const auto menu = reader.layout();
    ASSERT_TRUE(menu);
    // The bus answers a click before the item's action has run on a loaded machine.
    ASSERT_TRUE(reader.click(itemLabelled(*menu, QStringLiteral("Toggle Notch Preview")).id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_delegate->client()->isPreviewPinned(); }, kIoTimeoutMs));
    EXPECT_EQ(previewState(), 0);

    ASSERT_TRUE(reader.click(itemLabelled(*menu, QStringLiteral("Toggle Notch Preview")).id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_delegate->client()->isPreviewPinned(); }, kIoTimeoutMs));
    // The second click pins the preview again, and a pinned preview holds the notch expanded.
    EXPECT_EQ(m_delegate->client()->notchState(), NotchState::expanded);
    EXPECT_EQ(previewState(), 1);
}

TEST_F(ShellTest, PollNowAndSettingsItemsActWhenClicked)
{
    // Has to come before launch(), whose first poll is the request counted below.
    configureIsland();
    const QString item = launch();
    ASSERT_FALSE(item.isEmpty());
    // Launch polls at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_delegate->client()->connectionStatus().kind() == ConnectionStatus::Kind::connected; },
        kIoTimeoutMs));
    // Exactly one request so far. The test does not advance the manual scheduler, so no timed poll
    // can slip in, and a second request can only come from the click.
    ASSERT_EQ(m_simulator->requests().size(), 1u);

    DBusMenuReader reader(item);
    const auto menu = reader.layout();
    ASSERT_TRUE(menu) << reader.lastError().toStdString();
    ASSERT_TRUE(reader.click(itemLabelled(*menu, QStringLiteral("Poll PostHog Now")).id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_simulator->requests().size() == 2; }, kIoTimeoutMs));

    // The status line now names the connection, as the client reports it.
    ASSERT_TRUE(reader.aboutToShow());
    // Compared with the client's own title and not a fixed text. The project has no events, so no
    // live count follows it.
    EXPECT_EQ(statusLabel(reader), m_delegate->client()->connectionStatus().menuTitle());

    ASSERT_TRUE(reader.click(itemLabelled(*menu, QStringLiteral("Settings\u2026")).id));
    // The bus answers the click before the item's action has run on a loaded machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_delegate->settingsWindow() != nullptr; }, kIoTimeoutMs));
    EXPECT_TRUE(m_delegate->settingsWindow()->isVisible());
}

// Goes round once: hide from the menu, see the way back appear, take it, and see it disappear. The
// client's state is awaited after each click, since the action may run after the bus has answered.
TEST_F(ShellTest, AHidingChosenInTheMenuOffersTheWayBack)
{
    const QString item = launch();
    ASSERT_FALSE(item.isEmpty());
    PostHogClient* client = m_delegate->client();
    DBusMenuReader reader(item);
    const auto menu = reader.layout();
    ASSERT_TRUE(menu) << reader.lastError().toStdString();
    ASSERT_TRUE(reader.click(itemLabelled(*menu, QStringLiteral("Hide for 30 minutes")).id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->isPanelHidden(); }, kIoTimeoutMs));

    // A host reads the menu again before it shows it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Reads a new layout on each try. The item has to be present in all of them, hidden or
            // not: itemLabelled records a failure for a missing label even if the wait succeeds
            // later.
            const auto again = reader.layout();
            return again && itemLabelled(*again, QStringLiteral("Show Notch Panel")).isVisible();
        },
        kIoTimeoutMs));
    // The click below uses an id from a layout in which the item is visible, not from the one read
    // before the hiding.
    const auto shown = reader.layout();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(reader.click(itemLabelled(*shown, QStringLiteral("Show Notch Panel")).id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->isPanelHidden(); }, kIoTimeoutMs));
    const auto after = reader.layout();
    ASSERT_TRUE(after);
    EXPECT_FALSE(itemLabelled(*after, QStringLiteral("Show Notch Panel")).isVisible());
}

// Follows one window through opening, opening again, moving, closing and reopening. The same
// pointer is used to the end, which relies on closing not deleting the window.
TEST_F(ShellTest, SettingsWindowIsMadeOnceCentredOnceAndKept)
{
    ASSERT_FALSE(launch().isEmpty());
    m_delegate->handleOpenSettings();
    QWidget* window = m_delegate->settingsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tidewick Settings"));
    EXPECT_EQ(window->minimumSize(), QSize(480, 390));
    EXPECT_EQ(window->maximumSize(), QSize(480, 390));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The available geometry leaves out space reserved by desktop panels, so this is the centre of
    // the usable area.
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    const QPoint offCentre = window->frameGeometry().center() - screenCentre;
    // The tolerance is the sum of both offsets: 25 across and 10 down makes 35 and passes, 30 and
    // 15 makes 45 and fails.
    EXPECT_LE(offCentre.manhattanLength(), 40) << offCentre.x() << ", " << offCentre.y();

    // Opening it again while it shows brings the same window forward.
    m_delegate->handleOpenSettings();
    EXPECT_EQ(m_delegate->settingsWindow(), window);

    // Closing only hides it, and gives back its native window and pixels; reopening shows it where the
    // user left it, not centred again.
    const QPoint moved = window->pos() + QPoint(120, 60);
    window->move(moved);
    // The window system applies a move in its own time; closing before it has done so could leave
    // the old position to be restored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->pos() == moved; }, kIoTimeoutMs));
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible() && !window->windowHandle(); }, kIoTimeoutMs))
        << "the closed window keeps its native window";
    m_delegate->handleOpenSettings();
    EXPECT_EQ(m_delegate->settingsWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->pos() == moved; }, kIoTimeoutMs))
        << window->pos().x() << ", " << window->pos().y();
    // The same window pointer does not show whether its content was rebuilt. The factory's counter
    // does: one call for three openings.
    EXPECT_EQ(m_settingsContentsMade, 1);
}

// The desktop's keyring answers on a thread of its own, after the launch: whether Settings opens is
// decided once it has, so a configured program with a tray opens none, and one without a key does.
TEST_F(ShellTest, SettingsOpensAtLaunchOnlyWhenTheKeyringHoldsNoKey)
{
    // Saying that it may block is the one difference from the plain memory backend, and it makes
    // the store start in its reading state instead of holding the key when the launch returns.
    struct AnswersLater : MemorySecretBackend
    {
        bool mayBlock() const override { return true; }
    };
    // Seeds the island only. The secrets go to a throwaway backend, so both rounds share the
    // project while the key differs.
    SettingsStore seed(m_preferences,
        KeychainHelper(Logger::subsystem(), QString::fromLatin1(AppDelegate::keychainAccount),
            std::make_shared<MemorySecretBackend>()),
        nullptr);
    seed.addApp(QStringLiteral("Harbor Shop"), QStringLiteral("10001"));
    for (const bool withKey : {true, false}) {
        SCOPED_TRACE(withKey ? "a key in the keyring" : "no key");
        // A new backend each round keeps the key of the first round out of the second. It must be
        // set before services() copies the pointer.
        m_secrets = std::make_shared<AnswersLater>();
        if (withKey)
            m_secrets->plant(Logger::subsystem(), QStringLiteral("posthog-personal-api-key"), kApiKey.toUtf8());
        m_delegate = std::make_unique<AppDelegate>(services());
        m_delegate->setSettingsContentFactory(
            [this](SettingsStore&, PostHogClient&) { return makeSettingsContent(&m_settingsContentsMade); });
        m_delegate->applicationDidFinishLaunching();
        SettingsStore* settings = m_delegate->settings();
        // If the answer were already in, the check that no window has opened yet would prove
        // nothing.
        ASSERT_EQ(settings->keychainState(), SettingsStore::KeychainState::reading);
        LaunchGate::afterLaunch(CommandLine {}, *m_delegate, true);
        EXPECT_EQ(m_delegate->settingsWindow(), nullptr) << "decided before the keyring answered";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return settings->keychainState() != SettingsStore::KeychainState::reading; }, kIoTimeoutMs));
        EXPECT_EQ(settings->isConfigured(), withKey);
        // With a key both sides are false, without one both are true.
        EXPECT_EQ(m_delegate->settingsWindow() != nullptr, !withKey);
        // Released here because assigning a new delegate would build it while the old one still
        // exists.
        m_delegate.reset();
    }
}

// Launches without the tray wait and without running the event loop in between, so everything
// checked here has to be done by the time applicationDidFinishLaunching returns.
TEST_F(ShellTest, LaunchReadsTheKeychainItemLaysOutThePanelAndStartsPolling)
{
    m_secrets->plant(Logger::subsystem(), QStringLiteral("posthog-personal-api-key"), kApiKey.toUtf8());
    // The geometry line is a debug message, so its category is switched on before the launch and
    // the capture is set up before anything can be logged.
    QLoggingCategory::setFilterRules(Logger::subsystem() + QStringLiteral(".NotchWindow.debug=true"));
    LogCapture log;
    QWidget* content = nullptr;
    m_delegate = std::make_unique<AppDelegate>(services());
    m_delegate->setPanelContentFactory([&](PostHogClient& client, SettingsStore& settings, NotchWindowModel&) {
        // The client and the store exist by the time the panel gets its content.
        EXPECT_EQ(&client, m_delegate->client());
        EXPECT_EQ(&settings, m_delegate->settings());
        content = new QWidget;
        return content;
    });
    m_delegate->applicationDidFinishLaunching();
    // Filter rules hold for the whole process, so they are reset before the checks, some of which
    // can end the test early.
    QLoggingCategory::setFilterRules(QString());

    EXPECT_EQ(m_delegate->settings()->apiKey(), kApiKey);
    const PostHogClient* client = m_delegate->client();
    EXPECT_TRUE(client->isPolling());

    NotchPanel* panel = m_delegate->notchWindowController()->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->contentWidget(), content);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->acceptsMouseEvents());
    EXPECT_EQ(m_delegate->statusItem()->toolTip(), QStringLiteral("Tidewick \u2014 Live PostHog Activity"));
    EXPECT_TRUE(m_delegate->statusItem()->isVisible());

    // The geometry is measured again after the menus, and the launch line comes last.
    const QString appDelegate = Logger::subsystem() + QStringLiteral(".AppDelegate");
    const QString notchWindow = Logger::subsystem() + QStringLiteral(".NotchWindow");
    // -1 stands for not found. The loop has no break, so each index ends at the last matching
    // line.
    qsizetype geometryLine = -1;
    qsizetype launchLine = -1;
    for (qsizetype i = 0; i < qsizetype(log.lines().size()); ++i) {
        const LogLine& line = log.lines()[static_cast<std::size_t>(i)];
        if (line.category == notchWindow && line.message.startsWith(QStringLiteral("Updated notch geometry: ")))
            geometryLine = i;
        if (line.category == appDelegate && line.type == QtInfoMsg
            && line.message == QStringLiteral("Tidewick launched in accessory mode."))
            launchLine = i;
    }
    EXPECT_GE(geometryLine, 0) << log.all().toStdString();
    // As the last geometry line is the one compared, this also rules out another measurement after
    // the launch line.
    EXPECT_GT(launchLine, geometryLine) << log.all().toStdString();
    // With eight captured lines the launch line has to sit at index 7.
    EXPECT_EQ(launchLine, qsizetype(log.lines().size()) - 1) << log.all().toStdString();
}

// The parameter picks the way out: false triggers the tray menu's item, true presses Ctrl+Q in the
// settings window. Suite and test set-up are inherited, so this suite starts a tray host of its
// own.
class ShellQuitTest : public ShellTest, public ::testing::WithParamInterface<bool>
{ };

TEST_P(ShellQuitTest, QuittingStopsPolling)
{
    const bool fromSettingsWindow = GetParam();
    ASSERT_FALSE(launch().isEmpty());
    // Without this, a client that had not started polling would pass the final check.
    ASSERT_TRUE(m_delegate->client()->isPolling());
    if (fromSettingsWindow) {
        m_delegate->handleOpenSettings();
        // A shortcut fires only in the active window, so being visible is not enough.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_delegate->settingsWindow()));
    }

    bool timedOut = false;
    // Runs on the first turn of the event loop. Quitting before exec() has started would have no
    // effect, and the loop would then run until the safety net ends it.
    QTimer::singleShot(0, m_delegate.get(), [&] {
        if (fromSettingsWindow) {
            QTest::keyClick(m_delegate->settingsWindow(), Qt::Key_Q, Qt::ControlModifier);
        } else {
            const auto actions = m_delegate->statusMenu()->actions();
            for (QAction* action : actions) {
                if (action->text() == QStringLiteral("Quit Tidewick"))
                    action->trigger();
            }
        }
    });
    // Only a safety net: a quit that never comes must not hang the suite.
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    QObject::connect(&safetyNet, &QTimer::timeout, [&] {
        timedOut = true;
        // Code 1 differs from the 0 of a normal quit, so both checks after the loop fail when the
        // quit did not come.
        QCoreApplication::exit(1);
    });
    safetyNet.start(kIoTimeoutMs);
    const int result = QApplication::exec();

    EXPECT_FALSE(timedOut);
    EXPECT_EQ(result, 0);
    // The delegate still exists here, so it is the quitting that stopped the polling and not the
    // client's destruction.
    EXPECT_FALSE(m_delegate->client()->isPolling());
}

// The generator supplies readable suffixes, such as QuittingStopsPolling/MenuItem, in place of 0
// and 1.
INSTANTIATE_TEST_SUITE_P(FromMenuOrKey, ShellQuitTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "CtrlQInSettings" : "MenuItem"; });

} // namespace
