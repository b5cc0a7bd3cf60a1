// What the feed tab costs while it is held open: the expanded panel on the feed tab with a full list
// (25 events, twelve rows listed, flags, long names and paths), shown on the offscreen platform on
// virtual time and painted once; then a minute of the list's five-second ticks, each with the repaint it
// asks for, and the resting frames of the bar's dot and figure between two ticks.
//
//   bench_feed                 print, for each tick, what it repainted
//   bench_feed --pictures DIR  the same, and save the window's pixels after each tick (tick-N.png) and
//                              a whole new paint of it (tick-N-whole.png): two builds' pictures compare
//                              pixel for pixel, and each tick's against a whole paint
//   callgrind-tick.sh BUILD    the same under callgrind: the instructions of each tick and its repaint,
//                              and of one second between ticks
//
// Under callgrind the program collects only around each measured stretch and dumps the counts after
// it, one dump per stretch, named by what it measured.

#include "client/PostHogClient.h"
#include "core/MonitoredApp.h"
#include "core/NotchGeometry.h"
#include "core/PostHogEvent.h"
#include "notch/NotchWindowModel.h"
#include "platform/HttpSession.h"
#include "platform/LoginItem.h"
#include "platform/ManualClock.h"
#include "platform/ManualNetworkMonitor.h"
#include "platform/ManualScheduler.h"
#include "platform/MemoryPreferenceDomain.h"
#include "platform/MemorySecretBackend.h"
#include "platform/NullSleepWakeMonitor.h"
#include "platform/UrlOpener.h"
#include "settings/KeychainHelper.h"
#include "settings/SettingsStore.h"
#include "views/NotchView.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QBackingStore>
#include <QPixmap>

#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace tidewick::bench {
namespace {

class NoLoginItem : public LoginItem
{
public:
    bool runsFromInstalledLocation() const override { return false; }
    bool isEnabled() const override { return false; }
    std::optional<QString> setEnabled(bool) override { return std::nullopt; }
};

class NoUrlOpener : public UrlOpener
{
public:
    void open(const QUrl&) override { }
};

// Counts the view's paint events and the area they cover, so each measured stretch says what it drew.
class PaintWatch : public QObject
{
public:
    int paints = 0;
    long long pixels = 0;

    void reset()
    {
        paints = 0;
        pixels = 0;
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += static_cast<long long>(r.width()) * r.height();
        }
        return false;
    }
};

// A laptop screen with a notch, as the panel is laid out for most.
NotchGeometry screenGeometry()
{
    NotchGeometry geometry;
    geometry.screenFrame = Rect {0, 0, 1512, 982};
    geometry.visibleFrame = Rect {0, 0, 1512, 950};
    geometry.notchWidth = 200;
    geometry.notchHeight = 32;
    geometry.hasHardwareNotch = true;
    return geometry;
}

QList<MonitoredApp> islands()
{
    const QStringList names {QStringLiteral("Harbor Shop Storefront (production)"), QStringLiteral("Marketing Site"),
        QStringLiteral("Developer Documentation Portal")};
    QList<MonitoredApp> apps;
    for (int i = 0; i < names.size(); ++i) {
        MonitoredApp app;
        app.id = QStringLiteral("app-%1").arg(i);
        app.name = names[i];
        app.projectId = QString::number(100 + i);
        app.accent = static_cast<AppAccentColor>(i);
        apps << app;
    }
    return apps;
}

// 25 events over the last twenty minutes, newest first: seconds-old rows whose times change at every
// tick above minutes-old ones that change once a minute, in several countries, on long paths.
QList<PostHogEvent> events(TimePoint now, const QList<MonitoredApp>& apps)
{
    const QStringList countries {QStringLiteral("us"), QStringLiteral("de"), QStringLiteral("jp"), QStringLiteral("br"),
        QStringLiteral("fr"), QStringLiteral("gb"), QStringLiteral("in"), QStringLiteral("ca")};
    const QStringList names {QStringLiteral("$pageview"), QStringLiteral("checkout_started_with_saved_card"),
        QStringLiteral("$autocapture"), QStringLiteral("newsletter_subscription_confirmed")};
    const QStringList paths {QStringLiteral("/pricing"),
        QStringLiteral("/blog/2025/how-we-rebuilt-the-checkout-from-scratch-in-six-weeks"),
        QStringLiteral("/docs/api/reference/authentication/personal-api-keys"), QStringLiteral("/")};
    const QStringList systems {
        QStringLiteral("Mac OS X"), QStringLiteral("Windows"), QStringLiteral("Android"), QStringLiteral("iOS")};
    QList<PostHogEvent> list;
    for (int i = 0; i < 25; ++i) {
        const MonitoredApp& app = apps[i % apps.size()];
        PostHogEvent e;
        e.id = app.id + QStringLiteral(":e%1").arg(i);
        e.appId = app.id;
        e.appName = app.name;
        e.projectId = app.projectId;
        e.eventName = names[i % names.size()];
        // 2, 9, 16 … 58 s, then minutes apart.
        const double age = i < 9 ? 2 + 7 * i : 60 * (i - 8) + 13;
        e.timestamp = now - secondsToDuration(age);
        e.distinctId = app.id + QStringLiteral(":visitor-%1").arg(i);
        e.personId = QStringLiteral("person-%1").arg(i);
        e.pathname = paths[i % paths.size()];
        e.countryCode = countries[i % countries.size()];
        e.os = systems[i % systems.size()];
        list << e;
    }
    return list;
}

class FeedRig
{
public:
    FeedRig()
        : m_settings(m_preferences,
            KeychainHelper(QStringLiteral("dev.tidewick.bench"), QStringLiteral("posthog-personal-api-key"), m_secrets),
            std::make_shared<NoLoginItem>())
        , m_client(&m_settings, &m_session, &m_clock, &m_scheduler, &m_sleepWake, &m_network)
    {
        m_settings.setApps(islands());
        m_windowModel.setGeometry(screenGeometry());
        m_viewEpoch = m_clock.now();
        m_view = std::make_unique<NotchView>(&m_client, &m_settings, &m_windowModel, &m_clock, &m_scheduler, &m_opener);
        m_view->resize(464, 380);
        m_view->show();
        settle(3);
        m_client.ingest(events(m_clock.now(), m_settings.apps()), false);
        settle(1);
        m_client.toggleExpandedFromNotch(); // pinned open, as a click on the bar does
        settle(3);
        // The list's timeline starts with the click on the pill. Clicked half-way between two of the
        // bar's resting frames (a tenth of a second apart on the view's clock), the ticks never share an
        // instant with one, so each measured tick is the tick alone.
        const double t = secondsBetween(m_viewEpoch, m_clock.now());
        advance(std::ceil(t * 10) / 10 + 0.05 - t);
        click(m_view->controlRect(NotchView::Control::feedPill).center());
        m_tickDue = m_clock.now() + secondsToDuration(NotchView::feedTimelineSeconds);
        settle(2); // the tabs' cross-fade comes to rest
        m_view->installEventFilter(&m_watch);
    }

    ~FeedRig() { m_view.reset(); }

    bool isOnFeed() const
    {
        return m_view->activeTab() == ExpandedTab::feed && m_client.notchState() == NotchState::expanded;
    }

    /// Moves virtual time to just before the next tick, frame by frame, painting as the window would.
    void runUpToTick() { runUntil(m_tickDue - secondsToDuration(0.01)); }

    /// Runs the tick and the repaint it asks for.
    void runTick()
    {
        runUntil(m_tickDue + secondsToDuration(0.01));
        m_tickDue += secondsToDuration(NotchView::feedTimelineSeconds);
    }

    /// Runs one second of resting frames starting just after a tick.
    void runSecondAfterTick() { runUntil(m_clock.now() + secondsToDuration(1)); }

    PaintWatch& watch() { return m_watch; }

    /// Saves the window's pixels as the ticks left them, and the same window painted whole anew.
    void savePictures(const QDir& dir, const QString& name) const
    {
        if (const auto* pixels = dynamic_cast<const QImage*>(m_view->backingStore()->paintDevice()))
            pixels->save(dir.filePath(name + QStringLiteral(".png")));
        m_view->grab().save(dir.filePath(name + QStringLiteral("-whole.png")));
    }

private:
    void settle(double seconds)
    {
        QCoreApplication::processEvents();
        advance(seconds);
    }

    // The view's frames come from the scheduler, its paints from the event loop: each due callback runs,
    // then the events it posted, as the real loop interleaves them.
    void runUntil(TimePoint end)
    {
        while (true) {
            const std::optional<double> next = m_scheduler.secondsUntilNext();
            const double left = secondsBetween(m_clock.now(), end);
            if (!next || *next > left) {
                m_scheduler.advanceBy(left);
                QCoreApplication::processEvents();
                return;
            }
            m_scheduler.advanceBy(*next);
            QCoreApplication::processEvents();
        }
    }

    void advance(double seconds) { runUntil(m_clock.now() + secondsToDuration(seconds)); }

    void click(QPointF point)
    {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, point, m_view->mapToGlobal(point), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_view.get(), &event);
        }
    }

    ManualClock m_clock;
    ManualScheduler m_scheduler {m_clock};
    std::shared_ptr<MemoryPreferenceDomain> m_preferences = std::make_shared<MemoryPreferenceDomain>();
    std::shared_ptr<MemorySecretBackend> m_secrets = std::make_shared<MemorySecretBackend>();
    SettingsStore m_settings;
    HttpSession m_session;
    NullSleepWakeMonitor m_sleepWake;
    ManualNetworkMonitor m_network;
    PostHogClient m_client;
    NotchWindowModel m_windowModel;
    NoUrlOpener m_opener;
    TimePoint m_viewEpoch;
    TimePoint m_tickDue;
    std::unique_ptr<NotchView> m_view;
    PaintWatch m_watch;
};

// Collects the instructions of `run` alone, and dumps them under `name`.
template <typename Run>
void measured(const std::string& name, Run run)
{
    CALLGRIND_TOGGLE_COLLECT;
    run();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
}

} // namespace
} // namespace tidewick::bench

int main(int argc, char** argv)
{
    using namespace tidewick::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::optional<QDir> pictures;
    if (argc == 3 && QByteArrayView(argv[1]) == "--pictures") {
        pictures = QDir(QString::fromLocal8Bit(argv[2]));
        pictures->mkpath(QStringLiteral("."));
    }

    FeedRig rig;
    if (!rig.isOnFeed()) {
        std::fprintf(stderr, "bench_feed: the panel did not open on the feed tab\n");
        return 1;
    }
    CALLGRIND_START_INSTRUMENTATION;
    // A minute of ticks: the seconds-old rows change at each, the minutes-old ones at one of them.
    for (int tick = 1; tick <= 12; ++tick) {
        rig.runUpToTick();
        rig.watch().reset();
        measured("tick " + std::to_string(tick), [&] { rig.runTick(); });
        std::printf("tick %2d: %d paint(s), %lld px\n", tick, rig.watch().paints, rig.watch().pixels);
        if (pictures)
            rig.savePictures(*pictures, QStringLiteral("tick-%1").arg(tick));
        if (tick == 1) {
            rig.watch().reset();
            measured("second between ticks", [&] { rig.runSecondAfterTick(); });
            std::printf("one second between ticks: %d paint(s), %lld px\n", rig.watch().paints, rig.watch().pixels);
        }
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
}
