// The panel in a person's hands: the real program (shell, window controller and notch view) on the
// test display with its window manager and compositor, the real pointer moved and clicked with
// xdotool, and the real window's frame read back. The program's own timers run on virtual time, moved
// on in small steps with the window system's answers let in between, as they would interleave on a
// desktop; waiting for those answers is bounded, never a measure.

#include "client/PostHogClient.h"
#include "core/PostHogEvent.h"
#include "notch/NotchPanel.h"
#include "notch/NotchWindowController.h"
#include "platform/HttpSession.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "platform/MemoryPreferenceDomain.h"
#include "platform/MemorySecretBackend.h"
#include "platform/OutsideClickMonitor.h"
#include "platform/QtScreenProvider.h"
#include "platform/UrlOpener.h"
#include "shell/AppDelegate.h"
#include "views/NotchView.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace tidewick;

namespace {

constexpr int kIoTimeoutMs = 5000;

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
};

enum class Action
{
    arrive, // a first visitor arrives: the panel turns compact
    pointAt, // the pointer moves to the place and rests
    click, // a left click at the place
    advance, // virtual time moves on by `seconds`
    expectState, // the panel is in `state`
    expectBelowPressed, // the window under the panel has had `count` presses
};

struct Step
{
    Action action;
    Place place = Place::bar;
    double seconds = 0;
    NotchState state = NotchState::idle;
    int count = 0;
};

struct Journey
{
    const char* name;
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

QPoint qtPoint(Place place)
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
    }
    return {};
}

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(u' ').toStdString();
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

const char* stateName(NotchState state)
{
    return state == NotchState::idle ? "idle" : state == NotchState::compact ? "compact" : "expanded";
}

class PanelJourneyTest : public ::testing::TestWithParam<Journey>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1512, 982))
            << "run inside scripts/test-env";
        AppServices services;
        services.preferences = m_preferences;
        services.secrets = m_secrets;
        services.session = &m_session;
        services.clock = &m_clock;
        services.scheduler = &m_scheduler;
        services.screens = &m_screens;
        services.clickMonitor = m_clickMonitor.get();
        m_delegate = std::make_unique<AppDelegate>(services);
        m_delegate->setPanelContentFactory(
            [this](PostHogClient& client, SettingsStore& settings, NotchWindowModel& model) {
                return new NotchView(&client, &settings, &model, &m_clock, &m_scheduler, &m_urlOpener);
            });
        // Rest the pointer where no journey looks before the panel exists.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("150"), QStringLiteral("700")});
        m_delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel()));
    }

    void TearDown() override { m_delegate.reset(); }

    NotchPanel* panel() const { return m_delegate->notchWindowController()->panel(); }
    PostHogClient& client() const { return *m_delegate->client(); }

    void showWindowBelow()
    {
        m_below = std::make_unique<Recorder>(nullptr, Qt::FramelessWindowHint);
        m_below->setGeometry(300, 0, 900, 500);
        m_below->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_below.get()));
        // Mapping a managed window stacks it on top; every layout raises the panel again.
        m_delegate->notchWindowController()->applyPanelLayout(client().notchState());
    }

    void arriveOneVisitor()
    {
        PostHogEvent event;
        event.id = QStringLiteral("island:e1");
        event.appId = QStringLiteral("island");
        event.eventName = QStringLiteral("$pageview");
        event.timestamp = m_clock.now();
        event.distinctId = QStringLiteral("island:v1");
        client().ingest({event}, false);
    }

    // Moves virtual time on in steps of a frame or so, letting the window system answer between them.
    void advance(double seconds)
    {
        constexpr double step = 0.05;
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
            const bool over = step.place == Place::bar && client().notchState() != NotchState::idle;
            EXPECT_TRUE(QTest::qWaitFor([&] { return client().isPointerInsideNotch() == over; }, kIoTimeoutMs))
                << "hover flag stayed " << client().isPointerInsideNotch();
            return;
        }
        case Action::click: {
            const QPoint at = qtPoint(step.place);
            const int pressesBefore = m_presses.presses;
            xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")});
            // Every place a journey clicks lies on a window of this process.
            EXPECT_TRUE(QTest::qWaitFor([&] { return m_presses.presses > pressesBefore; }, kIoTimeoutMs))
                << "the press reached no window";
            letWindowSystemAnswer();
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

    ManualClock m_clock;
    ManualScheduler m_scheduler {m_clock};
    std::shared_ptr<MemoryPreferenceDomain> m_preferences = std::make_shared<MemoryPreferenceDomain>();
    std::shared_ptr<MemorySecretBackend> m_secrets = std::make_shared<MemorySecretBackend>();
    HttpSession m_session;
    QtScreenProvider m_screens;
    std::unique_ptr<OutsideClickMonitor> m_clickMonitor = createOutsideClickMonitor();
    UrlOpener m_urlOpener;
    PressCounter m_presses;
    std::unique_ptr<Recorder> m_below;
    std::unique_ptr<AppDelegate> m_delegate;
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
    {"RestOnTheBarKeepsItExpanded", false,
        {arrive(), pointAt(Place::bar), advance(1.5), expect(NotchState::expanded), pointAt(Place::away), advance(0.3),
            expect(NotchState::expanded), advance(0.2), expect(NotchState::compact)}},
    {"ABarThatAppearsUnderTheRestingPointerOpens", false,
        {pointAt(Place::bar), arrive(), advance(1.5), expect(NotchState::expanded)}},
    {"AClickInTheMarginReachesTheWindowBelow", true,
        {arrive(), click(Place::marginBelowBar), expectBelowPressed(1), expect(NotchState::compact),
            pointAt(Place::bar), advance(0.5), expect(NotchState::expanded), click(Place::marginBelowPanel),
            expectBelowPressed(2)}},
};

INSTANTIATE_TEST_SUITE_P(Pointer, PanelJourneyTest, ::testing::ValuesIn(kJourneys),
    [](const ::testing::TestParamInfo<Journey>& info) { return std::string(info.param.name); });

} // namespace
