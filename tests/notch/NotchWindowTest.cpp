// The panel as a real window under Xvfb with a window manager and a compositor (scripts/test-env):
// frames, click-through, outside clicks, Escape, focus and screen changes. Clicks and keys are real
// X input sent with xdotool; waiting for them to arrive is I/O, the panel's own timing runs on the
// manual scheduler.

#include "client/PostHogClient.h"
#include "notch/NotchGeometryCalculator.h"
#include "notch/NotchPanel.h"
#include "notch/NotchWindowController.h"
#include "notch/NotchWindowModel.h"
#include "platform/FloatingPanel.h"
#include "platform/MemoryFullscreenWatcher.h"
#include "platform/OutsideClickMonitor.h"
#include "platform/QtScreenProvider.h"

#include "support/ClientRig.h"
#include "support/LogCapture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tidewick {

void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
}

void PrintTo(NotchState state, std::ostream* out)
{
    *out << (state == NotchState::idle ? "idle" : state == NotchState::compact ? "compact" : "expanded");
}

} // namespace tidewick

using namespace tidewick;

namespace {

// The test display is 1512 × 982 with nothing reserved at the top, so the panel hangs 6 points below
// the top edge: y-up 976.
// The panel's frames grown by the shadow's reach (33 compact, 53 expanded) left, right and below.
const Rect idleFrame {672, 942, 168, 34};
const Rect compactFrame {507, 901, 498, 75};
const Rect expandedFrame {498, 543, 516, 433};

constexpr int ioTimeoutMs = 5000;

// Counts what reaches a widget: presses of any button and wheel turns, and keys.
class Recorder : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;
    int wheels = 0;
    QList<int> keys;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void wheelEvent(QWheelEvent*) override { ++wheels; }
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

// The real screens, unless a test puts others in their place and announces the change.
class ReplaceableScreens : public QtScreenProvider
{
public:
    QList<ScreenInfo> screens() const override { return m_replacement ? *m_replacement : QtScreenProvider::screens(); }
    QPointF pointerLocation() const override { return pointer ? *pointer : QtScreenProvider::pointerLocation(); }
    std::optional<QPointF> pointer;
    // Qt tells of one reconfiguration in several signals (the new screen, the new primary, the old screen
    // gone, a work area redone), each of which the provider passes on.
    void replaceAndAnnounce(QList<ScreenInfo> screens, int signalCount = 3)
    {
        m_replacement = std::move(screens);
        for (int i = 0; i < signalCount; ++i)
            Q_EMIT screensChanged();
    }

private:
    std::optional<QList<ScreenInfo>> m_replacement;
};

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(u' ').toStdString();
}

void clickAt(QPoint qtPoint, int button = 1)
{
    xdotool({QStringLiteral("mousemove"), QString::number(qtPoint.x()), QString::number(qtPoint.y()),
        QStringLiteral("click"), QString::number(button)});
}

void pressKey(const QString& key)
{
    xdotool({QStringLiteral("key"), key});
}

// The X server's idea of who has the keyboard, independent of what Qt believes.
QString xInputFocus()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    process.waitForFinished();
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

QString activeWindowProperty()
{
    QProcess process;
    process.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    process.waitForFinished();
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// Lets queued deliveries that were posted while handling earlier input run.
void flushEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class NotchWindowTest : public testing::Test, public test::ClientRig
{
protected:
    NotchWindowTest()
        : m_controller(&m_client, &m_scheduler, &m_screens, m_clickMonitor.get(), &m_fullscreen)
    {
        m_content = new Recorder;
        m_controller.setContentWidget(m_content);
        // The recorder takes the pointer all over the panel, as a content without a container would.
        m_controller.windowModel()->setInputShape(QRegion(0, 0, 2000, 2000));
        // What the shell does at launch.
        m_controller.applyPanelLayout(m_client.notchState());
        m_controller.panel()->orderFront();
        m_scheduler.advanceBy(1);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_controller.panel()));
    }

    void SetUp() override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_EQ(screen->geometry(), QRect(0, 0, 1512, 982)) << "run inside scripts/test-env";
        ASSERT_EQ(screen->availableGeometry(), screen->geometry());
    }

    NotchPanel* panel() const { return m_controller.panel(); }

    /// Where a y-up point of the panel lies on the X screen.
    QPoint qtCentreOf(const Rect& frame) const
    {
        return m_screens.toQtGeometry(QRectF(frame.x, frame.y, frame.width, frame.height)).center();
    }

    /// A plain managed window covering the top of the screen, under the panel.
    std::unique_ptr<Recorder> showWindowBelow()
    {
        auto below = std::make_unique<Recorder>(nullptr, Qt::FramelessWindowHint);
        below->setGeometry(300, 0, 900, 500);
        below->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(below.get()));
        // Mapping a managed window stacks it on top; every layout raises the panel again.
        m_controller.applyPanelLayout(m_client.notchState());
        m_scheduler.advanceBy(1);
        return below;
    }

    void arriveOneVisitor()
    {
        PostHogEvent event;
        event.id = QStringLiteral("app-1:e1");
        event.appId = QStringLiteral("app-1");
        event.eventName = QStringLiteral("$pageview");
        event.timestamp = m_clock.now();
        event.distinctId = QStringLiteral("app-1:v1");
        m_client.ingest({event}, false);
        ASSERT_EQ(m_client.notchState(), NotchState::compact);
    }

    ReplaceableScreens m_screens;
    std::unique_ptr<OutsideClickMonitor> m_clickMonitor = createOutsideClickMonitor();
    MemoryFullscreenWatcher m_fullscreen;
    NotchWindowController m_controller;
    Recorder* m_content = nullptr;
};

TEST_F(NotchWindowTest, FramesFollowTheStateGrowingAtOnceAndShrinkingLate)
{
    EXPECT_TRUE(FloatingPanel::canBeTransparent()) << "the test display runs xcompmgr";
    EXPECT_EQ(panel()->frame(), idleFrame);
    EXPECT_FALSE(panel()->acceptsMouseEvents());

    m_client.setNotchState(NotchState::compact);
    EXPECT_EQ(panel()->frame(), compactFrame);
    EXPECT_TRUE(panel()->acceptsMouseEvents());
    EXPECT_FALSE(m_controller.hasDismissMonitors());

    m_client.setNotchState(NotchState::expanded);
    EXPECT_EQ(panel()->frame(), expandedFrame);
    EXPECT_TRUE(m_controller.hasDismissMonitors());

    // Collapsing keeps the large frame for 0.36 s so the view's animation plays inside it.
    m_client.setNotchState(NotchState::compact);
    EXPECT_FALSE(m_controller.hasDismissMonitors());
    m_scheduler.advanceBy(0.359);
    EXPECT_EQ(panel()->frame(), expandedFrame);
    m_scheduler.advanceBy(0.001);
    EXPECT_EQ(panel()->frame(), compactFrame);

    // Re-expanding within the 0.36 s cancels the pending shrink.
    m_client.setNotchState(NotchState::expanded);
    m_client.setNotchState(NotchState::compact);
    m_scheduler.advanceBy(0.2);
    m_client.setNotchState(NotchState::expanded);
    m_scheduler.advanceBy(1);
    EXPECT_EQ(panel()->frame(), expandedFrame);

    // Going idle ignores the mouse at once and shrinks late.
    m_client.setNotchState(NotchState::idle);
    EXPECT_FALSE(panel()->acceptsMouseEvents());
    EXPECT_FALSE(m_controller.hasDismissMonitors());
    m_scheduler.advanceBy(0.3);
    EXPECT_EQ(panel()->frame(), expandedFrame);
    // Back to compact before the idle shrink ran: that shrink is void, the compact one wins.
    m_client.setNotchState(NotchState::compact);
    EXPECT_TRUE(panel()->acceptsMouseEvents());
    m_scheduler.advanceBy(1);
    EXPECT_EQ(panel()->frame(), compactFrame);
    m_client.setNotchState(NotchState::idle);
    m_scheduler.advanceBy(0.36);
    EXPECT_EQ(panel()->frame(), idleFrame);
    EXPECT_TRUE(panel()->isVisible()) << "an idle panel stays ordered in";

    // The pointer on the compact bar gives the window the open panel's size at once, ahead of the
    // opening; leaving shrinks it late, as a collapse does.
    m_client.setNotchState(NotchState::compact);
    m_client.setPointerInsideNotch(true);
    EXPECT_EQ(panel()->frame(), expandedFrame);
    m_client.setPointerInsideNotch(false);
    m_scheduler.advanceBy(0.359);
    EXPECT_EQ(panel()->frame(), expandedFrame);
    m_scheduler.advanceBy(0.001);
    EXPECT_EQ(panel()->frame(), compactFrame);
    // Closed under the resting pointer, the panel keeps the size for the next opening.
    m_client.setNotchState(NotchState::expanded);
    m_client.setPointerInsideNotch(true);
    m_client.setNotchState(NotchState::compact);
    m_scheduler.advanceBy(1);
    EXPECT_EQ(panel()->frame(), expandedFrame);
    m_client.setPointerInsideNotch(false);
    m_scheduler.advanceBy(0.36);
    EXPECT_EQ(panel()->frame(), compactFrame);
}

TEST_F(NotchWindowTest, IdlePanelLetsClicksThroughAndACompactOneTakesThem)
{
    const auto below = showWindowBelow();
    const QPoint point = qtCentreOf(idleFrame);
    ASSERT_TRUE(below->geometry().contains(point)) << "the window manager moved the window below";

    clickAt(point);
    ASSERT_TRUE(QTest::qWaitFor([&] { return below->presses == 1; }, ioTimeoutMs));
    EXPECT_EQ(m_content->presses, 0);

    m_client.setNotchState(NotchState::compact);
    clickAt(point);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_content->presses == 1; }, ioTimeoutMs));
    EXPECT_EQ(below->presses, 1);

    m_client.setNotchState(NotchState::idle);
    m_scheduler.advanceBy(1);
    clickAt(point);
    ASSERT_TRUE(QTest::qWaitFor([&] { return below->presses == 2; }, ioTimeoutMs));
    EXPECT_EQ(m_content->presses, 1);
}

TEST_F(NotchWindowTest, AFullscreenWindowKeepsThePanelOutOfItsWayUntilItEnds)
{
    const auto below = showWindowBelow();
    arriveOneVisitor();
    const QPoint point = qtCentreOf(compactFrame);
    ASSERT_TRUE(below->geometry().contains(point));

    m_fullscreen.setFullscreen(true);
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_TRUE(panel()->effectiveInputRegion().isEmpty());
    clickAt(point);
    ASSERT_TRUE(QTest::qWaitFor([&] { return below->presses == 1; }, ioTimeoutMs));
    EXPECT_EQ(m_content->presses, 0);
    // The state goes on changing underneath; no layout brings the panel back meanwhile.
    m_client.setNotchState(NotchState::expanded);
    m_scheduler.advanceBy(1);
    EXPECT_FALSE(panel()->isVisible());

    m_fullscreen.setFullscreen(false);
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_EQ(panel()->frame(), expandedFrame);
    EXPECT_TRUE(panel()->acceptsMouseEvents());
    clickAt(qtCentreOf(expandedFrame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_content->presses == 1; }, ioTimeoutMs));
    EXPECT_EQ(below->presses, 1);
}

TEST_F(NotchWindowTest, OnlyALeftOrRightClickOutsideTheExpandedPanelCollapsesIt)
{
    const auto below = showWindowBelow();
    QSignalSpy pressesSeen(m_clickMonitor.get(), &OutsideClickMonitor::buttonPressed);
    arriveOneVisitor();
    m_client.toggleExpandedFromNotch();
    ASSERT_EQ(m_client.notchState(), NotchState::expanded);
    const QPoint outside(400, 450); // on the window below, left of and under the expanded panel
    ASSERT_TRUE(below->geometry().contains(outside));
    ASSERT_FALSE(panel()->geometry().contains(outside));

    // Inside the panel: a press on our own window is no outside click.
    clickAt(qtCentreOf(expandedFrame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_content->presses == 1; }, ioTimeoutMs));
    flushEvents();
    m_scheduler.advanceBy(1);
    EXPECT_EQ(pressesSeen.count(), 0);
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);

    // A wheel step outside is no click.
    clickAt(outside, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return below->wheels == 1; }, ioTimeoutMs));
    flushEvents();
    EXPECT_EQ(pressesSeen.count(), 0);
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);

    // A click outside collapses after a moment, which a tray drawn by another program needs to take
    // back a click on our icon. The window below is this process's own, so the click goes to the bare
    // desktop, which is no window of ours.
    const QPoint desktop(100, 700);
    for (const int button : {3, 1}) {
        m_client.setNotchState(NotchState::expanded);
        const qsizetype seen = pressesSeen.count();
        clickAt(desktop, button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pressesSeen.count() == seen + 1; }, ioTimeoutMs))
            << "button " << button;
        m_scheduler.advanceBy(NotchWindowController::outsideClickGraceSeconds - 0.01);
        EXPECT_EQ(m_client.notchState(), NotchState::expanded);
        m_scheduler.advanceBy(0.01);
        EXPECT_EQ(m_client.notchState(), NotchState::compact) << "button " << button;
        EXPECT_FALSE(m_client.isPreviewPinned());
    }

    // The same click, taken back by our own tray icon's activation, changes nothing.
    m_client.toggleExpandedFromNotch();
    ASSERT_EQ(m_client.notchState(), NotchState::expanded);
    const qsizetype seen = pressesSeen.count();
    clickAt(desktop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressesSeen.count() == seen + 1; }, ioTimeoutMs));
    m_controller.keepOpenForOwnInteraction();
    m_scheduler.advanceBy(1);
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);
    EXPECT_TRUE(m_client.isPreviewPinned());

    // Compact: no monitor runs, so a click changes nothing.
    m_client.collapseFromOutsideInteraction();
    const int belowPresses = below->presses;
    clickAt(outside);
    ASSERT_TRUE(QTest::qWaitFor([&] { return below->presses == belowPresses + 1; }, ioTimeoutMs));
    flushEvents();
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
    EXPECT_FALSE(m_clickMonitor->isRunning());
}

TEST_F(NotchWindowTest, EscapeCollapsesOnlyWhileExpandedAndTheActiveWindowNeverChanges)
{
    Recorder settingsWindow;
    settingsWindow.setGeometry(200, 500, 400, 300);
    int escapeShortcuts = 0;
    QShortcut escape(QKeySequence(Qt::Key_Escape), &settingsWindow);
    QObject::connect(&escape, &QShortcut::activated, [&] { ++escapeShortcuts; });
    settingsWindow.show();
    settingsWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settingsWindow));
    const QString focus = xInputFocus();
    const QString active = activeWindowProperty();
    const auto focusUnchanged = [&] {
        EXPECT_EQ(QGuiApplication::focusWindow(), settingsWindow.windowHandle());
        EXPECT_EQ(xInputFocus(), focus);
        EXPECT_EQ(activeWindowProperty(), active);
    };

    // Compact: Escape is the settings window's.
    arriveOneVisitor();
    pressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return escapeShortcuts == 1; }, ioTimeoutMs));
    EXPECT_EQ(m_client.notchState(), NotchState::compact);

    // Expanded by a click on the panel: clicking it takes no focus.
    clickAt(qtCentreOf(compactFrame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_content->presses == 1; }, ioTimeoutMs));
    m_client.toggleExpandedFromNotch();
    ASSERT_EQ(m_client.notchState(), NotchState::expanded);
    clickAt(qtCentreOf(expandedFrame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_content->presses == 2; }, ioTimeoutMs));
    flushEvents();
    focusUnchanged();

    // Other keys still reach the settings window; Escape collapses the panel and goes no further.
    pressKey(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsWindow.keys.contains(Qt::Key_A); }, ioTimeoutMs));
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);
    pressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_client.notchState() == NotchState::compact; }, ioTimeoutMs));
    pressKey(QStringLiteral("b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsWindow.keys.contains(Qt::Key_B); }, ioTimeoutMs));
    EXPECT_EQ(escapeShortcuts, 1);
    EXPECT_FALSE(settingsWindow.keys.contains(Qt::Key_Escape));

    // Collapsed again: Escape is the settings window's once more.
    pressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return escapeShortcuts == 2; }, ioTimeoutMs));
    focusUnchanged();
}

TEST_F(NotchWindowTest, AScreenChangeReMeasuresAndReLaysOutTheCurrentStateOnce)
{
    QLoggingCategory::setFilterRules(QStringLiteral(TIDEWICK_APP_ID ".NotchWindow.debug=true"));
    test::LogCapture log;
    QSignalSpy geometryChanged(m_controller.windowModel(), &NotchWindowModel::geometryChanged);
    QSignalSpy laidOut(&m_controller, &NotchWindowController::laidOut);
    m_client.setNotchState(NotchState::expanded);
    laidOut.clear();

    ScreenInfo builtIn;
    builtIn.name = QStringLiteral("built-in");
    builtIn.frame = QRectF(0, 0, 1512, 982);
    builtIn.visibleFrame = QRectF(0, 0, 1512, 950);
    builtIn.topInset = 32;
    builtIn.auxiliaryTopLeftArea = QRectF(0, 950, 656, 32);
    builtIn.auxiliaryTopRightArea = QRectF(856, 950, 656, 32);
    ScreenInfo external;
    external.name = QStringLiteral("external");
    external.frame = QRectF(1512, 0, 1920, 1080);
    external.visibleFrame = external.frame;
    m_screens.replaceAndAnnounce({external, builtIn});
    EXPECT_EQ(laidOut.count(), 0) << "laid out before the change settled";
    m_scheduler.advanceBy(NotchWindowController::screenSettleSeconds);

    EXPECT_EQ(laidOut.count(), 1);
    EXPECT_EQ(geometryChanged.count(), 1);
    EXPECT_TRUE(m_controller.windowModel()->geometry().hasHardwareNotch);
    EXPECT_EQ(panel()->frame(), (Rect {488, 549, 536, 433})) << "hugging the notch of the built-in display";
    EXPECT_TRUE(m_controller.hasDismissMonitors());
    EXPECT_TRUE(
        log.messages(QtDebugMsg)
            .contains(QStringLiteral("Updated notch geometry: hasNotch=true width=200.000000 height=32.000000")))
        << log.all().toStdString();

    // The lid closes while the panel is compact.
    m_client.setNotchState(NotchState::compact);
    m_scheduler.advanceBy(1);
    laidOut.clear();
    m_screens.replaceAndAnnounce({external});
    m_scheduler.advanceBy(NotchWindowController::screenSettleSeconds);
    EXPECT_EQ(laidOut.count(), 1);
    EXPECT_EQ(panel()->frame(), (Rect {2223, 999, 498, 75}));
    EXPECT_TRUE(
        log.messages(QtDebugMsg)
            .contains(QStringLiteral("Updated notch geometry: hasNotch=false width=168.000000 height=34.000000")));
    QLoggingCategory::setFilterRules(QString());
}

TEST_F(NotchWindowTest, ThePanelShowsOnTheChosenScreenWhileItIsConnected)
{
    ScreenInfo primary;
    primary.name = QStringLiteral("left");
    primary.frame = QRectF(0, 0, 1512, 982);
    primary.visibleFrame = primary.frame;
    ScreenInfo second = primary;
    second.name = QStringLiteral("right");
    second.frame.moveLeft(1512);
    second.visibleFrame = second.frame;
    const double onPrimary = compactFrame.x + compactFrame.width / 2;
    const double onSecond = onPrimary + 1512;
    const auto centreX = [this] { return panel()->frame().x + panel()->frame().width / 2; };
    m_screens.replaceAndAnnounce({primary, second});
    arriveOneVisitor();
    m_scheduler.advanceBy(1);
    QSignalSpy laidOut(&m_controller, &NotchWindowController::laidOut);

    m_controller.setScreenChoice(PanelScreenChoice::named(QStringLiteral("right")));
    EXPECT_EQ(laidOut.count(), 1);
    EXPECT_EQ(centreX(), onSecond);
    m_controller.setScreenChoice(PanelScreenChoice::named(QStringLiteral("right")));
    EXPECT_EQ(laidOut.count(), 1) << "the same choice again";

    m_screens.replaceAndAnnounce({primary});
    m_scheduler.advanceBy(NotchWindowController::screenSettleSeconds);
    EXPECT_EQ(centreX(), onPrimary) << "the chosen screen unplugged";
    m_screens.replaceAndAnnounce({primary, second});
    m_scheduler.advanceBy(NotchWindowController::screenSettleSeconds);
    EXPECT_EQ(centreX(), onSecond) << "and plugged in again";

    // Following the pointer: looked for now and then while the panel shows, never while it is idle.
    m_screens.pointer = QPointF(200.5, 500.5);
    m_controller.setScreenChoice(PanelScreenChoice::pointer());
    EXPECT_EQ(centreX(), onPrimary);
    m_screens.pointer = QPointF(1600.5, 500.5);
    laidOut.clear();
    m_scheduler.advanceBy(NotchWindowController::pointerFollowSeconds);
    EXPECT_EQ(centreX(), onSecond);
    m_scheduler.advanceBy(5 * NotchWindowController::pointerFollowSeconds);
    EXPECT_EQ(laidOut.count(), 1) << "a pointer that stays on the panel's screen moved it again";
    m_client.setNotchState(NotchState::idle);
    m_scheduler.advanceBy(1);
    laidOut.clear();
    m_screens.pointer = QPointF(200.5, 500.5);
    m_scheduler.advanceBy(5 * NotchWindowController::pointerFollowSeconds);
    EXPECT_EQ(laidOut.count(), 0) << "an idle panel followed the pointer";
}

} // namespace
