// The settings window in a person's hands: the real program's window, opened as "Settings…" opens it, on
// the test display with its window manager, against the local PostHog stand-in; keys typed and the pointer
// clicked with xdotool. The program's own timers run on virtual time; waiting is only for the window
// system's and the stand-in's answers, and is bounded.

#include "client/PostHogClient.h"
#include "platform/HttpSession.h"
#include "platform/Logger.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "platform/MemoryPreferenceDomain.h"
#include "platform/MemorySecretBackend.h"
#include "platform/QtScreenProvider.h"
#include "platform/UrlOpener.h"
#include "settings/KeychainHelper.h"
#include "settings/SettingsStore.h"
#include "settings_ui/BannerRow.h"
#include "settings_ui/GeneralTab.h"
#include "settings_ui/IslandRow.h"
#include "settings_ui/IslandsTab.h"
#include "settings_ui/SettingsView.h"
#include "shell/AppDelegate.h"
#include "sim/PostHogSimulator.h"
#include "sim/SimFault.h"
#include "sim/SimResponse.h"

#include "ShellRig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tidewick;

namespace {

constexpr int kIoTimeoutMs = 5000;
const QString kApiKey = QStringLiteral("phx_settings_journey_key");

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(u' ').toStdString();
}

std::string nameOf(const QWidget* widget)
{
    if (!widget)
        return "nothing";
    const QString name = widget->objectName().isEmpty() ? widget->accessibleName() : widget->objectName();
    return std::string(widget->metaObject()->className()) + " " + name.toStdString();
}

// Whether `a` comes before `b` as a person reads the window: the higher first, and on one line the one
// further left.
bool readsBefore(const QRect& a, const QRect& b)
{
    const bool sameLine = a.top() < b.bottom() && b.top() < a.bottom();
    return sameLine ? a.left() < b.left() : a.center().y() < b.center().y();
}

class SettingsJourneyTest : public ::testing::Test, protected test::ShellRig
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1512, 982))
            << "run inside scripts/test-env";
        m_sim.addProject(sim::SimProject(101, "Harbor Shop"));
        m_sim.addProject(sim::SimProject(202, "Marketing website - staging environment (EU west)"));
        m_sim.addKey(sim::PersonalApiKey(kApiKey.toStdString()));
        ASSERT_TRUE(m_sim.start());
        m_session.addRoute(QStringLiteral("us.posthog.com"), QUrl(QString::fromStdString(m_sim.baseUrl())));
        {
            SettingsStore seed(m_preferences,
                KeychainHelper(Logger::subsystem(), QString::fromLatin1(AppDelegate::keychainAccount), m_secrets),
                nullptr);
            seed.addApp(QStringLiteral("Harbor Shop"), QStringLiteral("101"));
            seed.addApp(QStringLiteral("Marketing website - staging environment (EU west)"), QStringLiteral("202"));
            seed.setApiKey(kApiKey);
        }

        m_delegate = std::make_unique<AppDelegate>(services());
        m_delegate->setSettingsContentFactory([this](SettingsStore& settings, PostHogClient& client) {
            return new SettingsView(&settings, &client, &m_scheduler, &m_urlOpener, nullptr);
        });
        m_delegate->applicationDidFinishLaunching();
        // As the menu's "Settings…" does.
        m_delegate->handleOpenSettings();
        QWidget* window = m_delegate->settingsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, kIoTimeoutMs)) << "the window manager never focused it";
    }

    void TearDown() override
    {
        m_delegate.reset();
        m_sim.stop();
    }

    QWidget* window() const { return m_delegate->settingsWindow(); }
    SettingsView* view() const { return window()->findChild<SettingsView*>(); }
    QTabWidget* tabs() const { return view()->findChild<QTabWidget*>(QStringLiteral("settingsTabs")); }

    // A real Tab key, delivered to whatever has the keyboard focus; it always moves the focus on.
    void pressTab()
    {
        QWidget* before = QApplication::focusWidget();
        xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, kIoTimeoutMs))
            << "Tab left the focus on " << nameOf(before);
    }

    // A real key press and release, once the window system has delivered both.
    void pressKey(const QString& key)
    {
        int releases = 0;
        KeyReleaseCounter counter(&releases);
        xdotool({QStringLiteral("key"), key});
        EXPECT_TRUE(QTest::qWaitFor([&] { return releases > 0; }, kIoTimeoutMs))
            << "the key " << key.toStdString() << " never arrived";
    }

    // A real click in the middle of `widget`, once the press has reached it.
    void click(QWidget* widget)
    {
        ASSERT_TRUE(widget && widget->isVisible()) << nameOf(widget) << " is not on screen";
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        int presses = 0;
        PressCounter counter(widget, &presses);
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
            QStringLiteral("1")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return presses > 0; }, kIoTimeoutMs))
            << "the click missed " << nameOf(widget);
        // The release follows the press in the same burst of input.
        QCoreApplication::processEvents();
    }

    void showTab(int index)
    {
        QTabBar* bar = tabs()->tabBar();
        const QRect tab = bar->tabRect(index);
        const QPoint at = bar->mapToGlobal(tab.center());
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
            QStringLiteral("1")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return tabs()->currentIndex() == index; }, kIoTimeoutMs));
    }

    // The stops Tab makes from the tab bar until it comes back to it.
    std::vector<QWidget*> tabStops()
    {
        QTabBar* bar = tabs()->tabBar();
        if (QApplication::focusWidget() != bar)
            bar->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> stops;
        for (int i = 0; i < 40; ++i) {
            pressTab();
            QWidget* focused = QApplication::focusWidget();
            if (focused == bar || !focused)
                break;
            stops.push_back(focused);
        }
        return stops;
    }

    // Every stop of the visible tab is a control on screen, inside the window, in reading order.
    void expectNaturalTabOrder(const char* tab)
    {
        const std::vector<QWidget*> stops = tabStops();
        ASSERT_FALSE(stops.empty()) << tab;
        EXPECT_EQ(QApplication::focusWidget(), tabs()->tabBar()) << tab << ": Tab never came back round";
        const QRect inside = window()->rect();
        QRect previous;
        for (QWidget* stop : stops) {
            const QRect where(stop->mapTo(window(), QPoint(0, 0)), stop->size());
            EXPECT_TRUE(stop->isVisible() && inside.contains(where))
                << tab << ": a stop out of sight: " << nameOf(stop);
            EXPECT_TRUE(previous.isNull() || readsBefore(previous, where))
                << tab << ": " << nameOf(stop) << " comes out of reading order";
            previous = where;
        }
    }

    // Counts the key releases the window system delivers to this program.
    class KeyReleaseCounter : public QObject
    {
    public:
        explicit KeyReleaseCounter(int* releases)
            : m_releases(releases)
        {
            qApp->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* receiver, QEvent* event) override
        {
            if (event->type() == QEvent::KeyRelease && receiver->isWidgetType())
                ++*m_releases;
            return false;
        }

    private:
        int* m_releases;
    };

    class PressCounter : public QObject
    {
    public:
        PressCounter(QWidget* widget, int* presses)
            : m_presses(presses)
        {
            widget->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++*m_presses;
            return false;
        }

    private:
        int* m_presses;
    };

    UrlOpener m_urlOpener;
    sim::PostHogSimulator m_sim;
    std::unique_ptr<AppDelegate> m_delegate;
};

// A desktop font so large that the window the tabs need would be taller than the screen.
class SettingsJourneyWithALargeFontTest : public SettingsJourneyTest
{
protected:
    void SetUp() override
    {
        QFont large = m_font;
        large.setPointSizeF(m_font.pointSizeF() * 2.5);
        QApplication::setFont(large);
        SettingsJourneyTest::SetUp();
    }

    void TearDown() override
    {
        SettingsJourneyTest::TearDown();
        QApplication::setFont(m_font);
    }

    const QFont m_font = QApplication::font();
};

TEST_F(SettingsJourneyTest, TabWalksEachTabTopToBottomThroughVisibleControls)
{
    const QSize size = window()->size();
    expectNaturalTabOrder("General");
    showTab(1);
    expectNaturalTabOrder("Islands");
    showTab(2);
    expectNaturalTabOrder("Filters");
    EXPECT_EQ(window()->size(), size) << "the window changed size between tabs";
}

TEST_F(SettingsJourneyTest, ARemovedIslandComesBackWithUndo)
{
    showTab(1);
    IslandsTab* islands = view()->islandsTab();
    ASSERT_EQ(islands->rows().size(), 2);
    click(islands->rows().at(0)->findChild<QWidget*>(QStringLiteral("removeButton")));
    ASSERT_EQ(m_delegate->settings()->apps().size(), 1);
    BannerRow* banner = islands->banner();
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }, kIoTimeoutMs));
    EXPECT_EQ(banner->message(), QStringLiteral("Removed “Harbor Shop”"));
    const QRect where(banner->mapTo(window(), QPoint(0, 0)), banner->size());
    EXPECT_TRUE(window()->rect().contains(where)) << "the banner is cut off";

    click(banner->actionButton());
    ASSERT_EQ(m_delegate->settings()->apps().size(), 2);
    EXPECT_EQ(m_delegate->settings()->apps().at(0).name, QStringLiteral("Harbor Shop"));
    EXPECT_FALSE(banner->isVisible());

    // From the keyboard: Tab to the second row's trash button, Space removes it, the focus waits on Undo,
    // Space brings it back and the focus returns to the same trash button.
    QWidget* trash = islands->rows().at(1)->findChild<QWidget*>(QStringLiteral("removeButton"));
    tabs()->tabBar()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 12 && QApplication::focusWidget() != trash; ++i)
        pressTab();
    ASSERT_EQ(QApplication::focusWidget(), trash) << "Tab never reached the trash button";
    pressKey(QStringLiteral("space"));
    ASSERT_EQ(m_delegate->settings()->apps().size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), banner->actionButton());
    pressKey(QStringLiteral("space"));
    ASSERT_EQ(m_delegate->settings()->apps().size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), islands->rows().at(1)->findChild<QWidget*>(QStringLiteral("removeButton")));
}

TEST_F(SettingsJourneyTest, ASyncFromTheIslandsTabTellsItsOutcomeThere)
{
    showTab(1);
    click(view()->findChild<QWidget*>(QStringLiteral("syncButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view()->isBusy(); }, kIoTimeoutMs));
    BannerRow* banner = view()->islandsTab()->banner();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->message(), QStringLiteral("Connected to 2 islands (0 live)"));
    const QRect where(banner->mapTo(window(), QPoint(0, 0)), banner->size());
    EXPECT_TRUE(window()->rect().contains(where)) << "the banner is cut off";
}

TEST_F(SettingsJourneyTest, AFailureBannerOnGeneralGrowsTheWindowInsteadOfCuttingIt)
{
    const QSize before = window()->size();
    m_sim.queueFault(sim::SimFault::respond(sim::SimResponse::missingScope("query:read")), 101);
    click(view()->findChild<QWidget*>(QStringLiteral("connectButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view()->isBusy(); }, kIoTimeoutMs));
    auto* banner = view()->generalTab()->findChild<BannerRow*>(QStringLiteral("feedbackRow"));
    ASSERT_TRUE(banner && banner->isVisible());
    // The window answers the taller banner once the layouts have run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window()->height() > before.height(); }, kIoTimeoutMs))
        << "the window kept its height";
    for (const QWidget* shown : view()->generalTab()->findChildren<QWidget*>()) {
        if (!shown->isVisibleTo(window()))
            continue;
        const QRect where(shown->mapTo(window(), QPoint(0, 0)), shown->size());
        EXPECT_TRUE(window()->rect().contains(where)) << nameOf(shown) << " is cut off";
    }
}

TEST_F(SettingsJourneyWithALargeFontTest, TheWindowKeepsToTheScreenAndTheTabsScrollToTheFocus)
{
    const QRect available = window()->screen()->availableGeometry();
    // Once the window manager has framed it, title bar and all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return available.contains(window()->frameGeometry()); }, kIoTimeoutMs))
        << "the window runs off the screen: " << window()->frameGeometry().y() << " + "
        << window()->frameGeometry().height() << " px";
    const QSize size = window()->size();
    auto* general = qobject_cast<QScrollArea*>(tabs()->widget(0));
    ASSERT_TRUE(general);
    ASSERT_TRUE(QTest::qWaitFor([&] { return general->verticalScrollBar()->maximum() > 0; }, kIoTimeoutMs))
        << "the General tab fits: the font is not large enough";

    // Each stop comes into sight as Tab reaches it, down to the last row.
    QTabBar* bar = tabs()->tabBar();
    bar->setFocus(Qt::TabFocusReason);
    int stops = 0;
    for (; stops < 40; ++stops) {
        pressTab();
        QWidget* stop = QApplication::focusWidget();
        if (stop == bar || !stop)
            break;
        const QRect sight(general->viewport()->mapToGlobal(QPoint(0, 0)), general->viewport()->size());
        EXPECT_TRUE(sight.contains(QRect(stop->mapToGlobal(QPoint(0, 0)), stop->size())))
            << nameOf(stop) << " is out of sight";
    }
    EXPECT_EQ(QApplication::focusWidget(), bar) << "Tab never came back round";
    EXPECT_GT(general->verticalScrollBar()->value(), 0) << "the walk never scrolled";

    showTab(1);
    showTab(2);
    EXPECT_EQ(window()->size(), size) << "the window changed size between tabs";
}

} // namespace
