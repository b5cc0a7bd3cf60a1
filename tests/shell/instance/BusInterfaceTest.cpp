// The program's bus object as a status bar or a script sees it: published on a private bus, read and
// watched from a second connection while the live count changes. The client's timing runs on the
// manual scheduler; waiting here is for bus and stand-in answers only.

#include "client/PostHogClient.h"
#include "core/PostHogEvent.h"
#include "platform/HttpSession.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "platform/MemoryFullscreenWatcher.h"
#include "platform/MemoryPreferenceDomain.h"
#include "platform/MemorySecretBackend.h"
#include "platform/QtScreenProvider.h"
#include "settings/SettingsStore.h"
#include "shell/AppDelegate.h"
#include "shell/instance/BusInterface.h"
#include "sim/PostHogSimulator.h"
#include "support/QtPrinters.h"
#include "support/StandInOptions.h"

#include "PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace tidewick;
using namespace tidewick::test;

namespace {

constexpr int kTimeoutMs = 5000;

// Records the object's signals as they arrive on the watching connection.
class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    // One map per PropertiesChanged signal, in order of arrival, holding just the properties that
    // signal named.
    QList<QVariantMap> changes;
    QList<int> arrivals;

public Q_SLOTS:
    // The slots' parameter types must match the SLOT() signatures in SetUp, which are looked up by
    // text at run time. The interface name and the list of invalidated properties are not
    // recorded.
    void propertiesChanged(const QString&, const QVariantMap& changed, const QStringList&) { changes.append(changed); }
    void arrived(int liveCount) { arrivals.append(liveCount); }
};

// Publishes the interface on one connection and watches it from another, both in this process and
// on a private bus. The same event loop serves both ends, so a blocking call from the watcher
// would hold up its own answer.
class BusInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
        // Two named connections, so that signals and replies really cross the bus; TearDown closes
        // them by these names.
        m_server = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("bus-interface-server"));
        m_watcher = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("bus-interface-watcher"));
        ASSERT_TRUE(m_server.isConnected() && m_watcher.isConnected());

        AppServices services;
        services.preferences = std::make_shared<MemoryPreferenceDomain>();
        services.secrets = std::make_shared<MemorySecretBackend>();
        services.session = &m_session;
        services.clock = &m_clock;
        services.scheduler = &m_scheduler;
        services.screens = &m_screens;
        services.fullscreen = &m_fullscreen;
        m_delegate = std::make_unique<AppDelegate>(services);
        // The interface is built on the delegate after the launch, by which time the client it
        // reports on exists.
        m_delegate->applicationDidFinishLaunching();
        m_interface = std::make_unique<BusInterface>(m_delegate.get());
        ASSERT_TRUE(m_server.registerService(QString::fromLatin1(BusInterface::serviceName)));
        ASSERT_TRUE(m_interface->publish(m_server));

        const QString path = QString::fromLatin1(BusInterface::objectPath);
        // The empty service name accepts any sender, so path and interface do the filtering. Both
        // subscriptions are made before a test acts, so the first change is already recorded.
        ASSERT_TRUE(m_watcher.connect(QString(), path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), &m_recorder,
            SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        ASSERT_TRUE(m_watcher.connect(QString(), path, QString::fromLatin1(BusInterface::interfaceName),
            QStringLiteral("Arrived"), &m_recorder, SLOT(arrived(int))));
    }

    void TearDown() override
    {
        // The interface was given a raw pointer to the delegate, so it goes first; the connections
        // are closed once nothing publishes on them.
        m_interface.reset();
        m_delegate.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("bus-interface-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("bus-interface-watcher"));
    }

    // Every property, read over the bus without blocking the event loop that answers.
    QVariantMap properties()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(BusInterface::serviceName),
            QString::fromLatin1(BusInterface::objectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("GetAll"));
        call << QString::fromLatin1(BusInterface::interfaceName);
        // Sent asynchronously and awaited with qWaitFor, which keeps processing events, so the
        // server side of this process can answer meanwhile.
        QDBusPendingReply<QVariantMap> reply = m_watcher.asyncCall(call);
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.isFinished(); }, kTimeoutMs));
        return reply.value();
    }

    // The name serves as the visitor's identity, so a new name adds a person to the live count.
    // The manual clock's time keeps the event fresh until a test moves the clock.
    void ingestVisitor(const QString& name)
    {
        PostHogEvent event;
        event.id = QStringLiteral("island:") + name;
        event.appId = QStringLiteral("island");
        event.eventName = QStringLiteral("$pageview");
        event.timestamp = m_clock.now();
        event.distinctId = name;
        m_delegate->client()->ingest({event}, false);
    }

    PrivateBus m_bus;
    // QDBusConnection has no default constructor; SetUp replaces both placeholders with real
    // connections.
    QDBusConnection m_server {QString()};
    QDBusConnection m_watcher {QString()};
    HttpSession m_session;
    // Declared before the scheduler, which is constructed from it.
    ManualClock m_clock;
    ManualScheduler m_scheduler {m_clock};
    QtScreenProvider m_screens;
    MemoryFullscreenWatcher m_fullscreen;
    // The delegate comes after the services it points to and before the interface that points to
    // it, so destruction runs in the right order even without TearDown.
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<BusInterface> m_interface;
    SignalRecorder m_recorder;
};

// Follows the count from 0 to 1 to 2 and checks that both steps are announced as property changes,
// while only the first visitor is announced as an arrival.
TEST_F(BusInterfaceTest, CountChangesAreAnnouncedOnceWithTheArrival)
{
    EXPECT_EQ(properties().value(QStringLiteral("LiveCount")).toInt(), 0);
    EXPECT_EQ(properties().value(QStringLiteral("NotchState")).toString(), QStringLiteral("idle"));

    ingestVisitor(QStringLiteral("visitor-1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_recorder.arrivals.isEmpty(); }, kTimeoutMs));
    EXPECT_EQ(m_recorder.arrivals, QList<int>({1}));
    EXPECT_EQ(properties().value(QStringLiteral("LiveCount")).toInt(), 1);
    EXPECT_EQ(properties().value(QStringLiteral("NotchState")).toString(), QStringLiteral("compact"));

    ingestVisitor(QStringLiteral("visitor-2"));
    // Waits for the change to 2 to arrive, because the claims below about what was not sent mean
    // something only after that.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !m_recorder.changes.isEmpty()
                && m_recorder.changes.constLast().value(QStringLiteral("LiveCount")).toInt() == 2;
        },
        kTimeoutMs));
    EXPECT_EQ(m_recorder.arrivals, QList<int>({1})) << "a second visitor is no arrival";

    // Each change went out once, and only the figures that changed.
    int countAnnouncements = 0;
    for (const QVariantMap& change : std::as_const(m_recorder.changes)) {
        // Changes to other properties, such as the notch state, add 0. The steps 0 to 1 and 1 to 2
        // have to give exactly two.
        countAnnouncements += change.contains(QStringLiteral("LiveCount")) ? 1 : 0;
        EXPECT_FALSE(change.contains(QStringLiteral("Version")));
    }
    EXPECT_EQ(countAnnouncements, 2);

    m_delegate->client()->togglePreview();
    // A change without this property yields an invalid value, which reads as false, so such
    // changes are passed over.
    const auto pinAnnounced = [&] {
        for (const QVariantMap& change : std::as_const(m_recorder.changes))
            if (change.value(QStringLiteral("PreviewPinned")).toBool())
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(pinAnnounced, kTimeoutMs));
    EXPECT_EQ(properties().value(QStringLiteral("NotchState")).toString(), QStringLiteral("expanded"));
}

// Runs a chain of actions in which each starts from the state the one before it left, so the order
// of the cases matters. After each it compares the properties as read with the expected ones, and
// the signals with the difference from the step before.
TEST_F(BusInterfaceTest, WhatHidesThePanelIsAnnouncedAsItChanges)
{
    ingestVisitor(QStringLiteral("visitor-1"));
    const auto hiding = [](const QVariantMap& properties) {
        return QVariantMap {{QStringLiteral("PanelHidden"), properties.value(QStringLiteral("PanelHidden"))},
            {QStringLiteral("PanelHiddenUntil"), properties.value(QStringLiteral("PanelHiddenUntil"))}};
    };
    // Merges the signals of one step into the latest value per property, so it does not matter
    // whether two properties came in one signal or in two.
    const auto announced = [this] {
        QVariantMap latest;
        for (const QVariantMap& change : std::as_const(m_recorder.changes))
            for (const QString& name : {QStringLiteral("PanelHidden"), QStringLiteral("PanelHiddenUntil")})
                if (change.contains(name))
                    latest.insert(name, change.value(name));
        return latest;
    };
    struct Case
    {
        const char* name;
        std::function<void()> act;
        const char* hidden;
        bool timed;
    };
    const Case cases[] = {
        {"until quiet", [this] { m_delegate->client()->hidePanel(HideChoice::untilQuiet); }, "untilQuiet", false},
        {"for 30 minutes instead", [this] { m_delegate->client()->hidePanel(HideChoice::forThirtyMinutes); },
            "forThirtyMinutes", true},
        {"for 30 minutes again, ten minutes on",
            [this] {
                // Ten minutes on, the deadline moves from 1800 to 2400 seconds after the first
                // hiding. PanelHidden keeps its value, so only PanelHiddenUntil may be announced.
                m_scheduler.advanceBy(600);
                m_delegate->client()->hidePanel(HideChoice::forThirtyMinutes);
            },
            "forThirtyMinutes", true},
        // The person's hiding outlasts the fullscreen window, so it is the one to tell.
        {"a fullscreen window while hidden", [this] { m_fullscreen.setFullscreen(true); }, "forThirtyMinutes", true},
        {"Show Notch Panel under the fullscreen window", [this] { m_delegate->client()->showPanel(); }, "fullscreen",
            false},
        {"the fullscreen window gone", [this] { m_fullscreen.setFullscreen(false); }, "", false},
    };
    // The starting point for the first difference; later steps carry it forward.
    QVariantMap before = hiding(properties());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the action, so that only this step's signals are merged.
        m_recorder.changes.clear();
        c.act();
        // Worked out after the action, since one case advances the clock itself. In the fullscreen
        // case after it the clock stands still, so the same deadline is expected again and nothing
        // counts as changed.
        const qlonglong halfAnHourOn
            = std::chrono::floor<std::chrono::seconds>(m_clock.now().time_since_epoch()).count() + 30 * 60;
        const QVariantMap now = hiding(properties());
        EXPECT_EQ(now,
            QVariantMap({{QStringLiteral("PanelHidden"), QString::fromLatin1(c.hidden)},
                {QStringLiteral("PanelHiddenUntil"), c.timed ? halfAnHourOn : qlonglong(0)}}));
        // Exactly what changed is announced.
        QVariantMap changed;
        // Keeps just the properties whose value differs from the previous step; for the window
        // that goes fullscreen while the panel is hidden this stays empty, and no announcement is
        // allowed.
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (before.value(it.key()) != it.value())
                changed.insert(it.key(), it.value());
        EXPECT_TRUE(QTest::qWaitFor([&] { return announced() == changed; }, kTimeoutMs));
        EXPECT_EQ(announced(), changed);
        before = now;
    }
}

TEST_F(BusInterfaceTest, AnIslandBusierThanOneAnswerCountsAsTheServiceCountsIt)
{
    // 40 visitors in 200 events: the answer holds 25 rows, so only the service's count is true.
    sim::PostHogSimulator standIn(standInOptions(m_clock));
    ASSERT_TRUE(standIn.start(0));
    standIn.addProject(sim::SimProject(101, "Shop"));
    standIn.addKey(sim::PersonalApiKey("phx_bus_interface_key"));
    // The remainder of i by 40 gives 40 visitors with five events each, aged 1 to 200 seconds and
    // so within five minutes. The newest 25 rows, i from 0 to 24, name just 25 different visitors,
    // so counting rows would give 25 and not 40.
    for (int i = 0; i < 200; ++i) {
        sim::SimEvent e;
        e.projectId = 101;
        // Padding to twelve digits gives each event its own well-formed id: 7 ends in
        // 000000000007.
        e.uuid = "00000000-0000-4000-8000-" + QString::number(i).rightJustified(12, QLatin1Char('0')).toStdString();
        e.event = "$pageview";
        e.timestamp = m_clock.now() - std::chrono::seconds(1 + i);
        e.distinctId = "visitor-" + std::to_string(i % 40);
        standIn.events().add(e);
    }
    // Route, island and key are all in place before the poll below is asked for.
    m_session.addRoute(QStringLiteral("us.posthog.com"), QUrl(QString::fromStdString(standIn.baseUrl())));
    MonitoredApp shop;
    shop.id = QStringLiteral("shop");
    shop.name = QStringLiteral("Shop");
    shop.projectId = QStringLiteral("101");
    shop.isEnabled = true;
    m_delegate->settings()->setApps({shop});
    m_delegate->settings()->setApiKey(QStringLiteral("phx_bus_interface_key"));

    bool polled = false;
    m_delegate->client()->pollOnce([&polled] { polled = true; });
    // The callback writes to a local variable, so the test waits for it before reading anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return polled; }, kTimeoutMs));
    const QVariantMap shown = properties();
    EXPECT_EQ(shown.value(QStringLiteral("LiveCount")).toInt(), 40);
    // A map nested in a property arrives as a D-Bus argument and has to be unpacked by the cast.
    // Its keys are the island's id, "shop", not its name or project number.
    EXPECT_EQ(qdbus_cast<QVariantMap>(shown.value(QStringLiteral("LiveCountByIsland"))),
        QVariantMap({{QStringLiteral("shop"), 40}}));
    m_delegate->client()->stopPolling();
    standIn.stop();
}

} // namespace

#include "BusInterfaceTest.moc"
