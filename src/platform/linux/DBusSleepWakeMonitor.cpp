#include "platform/linux/DBusSleepWakeMonitor.h"

#include "platform/Logger.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <iterator>
#include <memory>

namespace tidewick {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindInterface = QStringLiteral("org.freedesktop.login1.Manager");

struct ScreenSaverEndpoint
{
    QString service;
    QString path;
};

// KDE and others publish the freedesktop interface on both paths; GNOME Shell has its own name.
const ScreenSaverEndpoint screenSavers[] = {
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver")},
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver")},
    {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver")},
};

// A screen saver answers at once; one that does not is not waited for long.
constexpr int screenSaverAnswerMs = 500;

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

QString busProblem(const QString& what, const QDBusConnection& bus)
{
    const QString detail = bus.lastError().message();
    return detail.isEmpty() ? QStringLiteral("no %1").arg(what) : QStringLiteral("no %1 (%2)").arg(what, detail);
}

} // namespace

DBusSleepWakeMonitor::DBusSleepWakeMonitor(
    const QDBusConnection& systemBus, const QDBusConnection& sessionBus, QObject* parent)
    : SleepWakeMonitor(parent)
    , m_systemBus(systemBus)
    , m_sessionBus(sessionBus)
{
    // Subscribing by name waits for the bus to tell each name's owner: done in the event loop's first
    // turn, not during the launch. Nothing is missed meanwhile: the screen's state is asked after it.
    QTimer::singleShot(0, this, &DBusSleepWakeMonitor::start);
}

void DBusSleepWakeMonitor::start()
{
    // This call's own share of the answers: where nothing is asked, the log says so at once.
    m_unanswered = 1;
    m_systemProblem = subscribeToLogind();
    m_screenProblem = subscribeToScreenSaver();
    if (m_systemProblem.isEmpty())
        askWhetherAnyExists(
            m_systemBus, {logindService}, &m_systemProblem, QStringLiteral("logind is not on the system bus"));
    if (m_screenProblem.isEmpty())
        askWhetherAnyExists(m_sessionBus, {screenSavers[0].service, screenSavers[2].service}, &m_screenProblem,
            QStringLiteral("no screen saver on the session bus"));
    answered();
    askScreenSaverState(0);
}

// A service counts when it runs now or the bus would start it on demand, as it does for logind.
void DBusSleepWakeMonitor::askWhetherAnyExists(
    const QDBusConnection& bus, const QStringList& services, QString* problem, const QString& problemWhenNone)
{
    struct Asking
    {
        int unanswered = 0;
        bool found = false;
    };
    ++m_unanswered;
    const auto asking = std::make_shared<Asking>();
    const auto ask = [&](const QString& method, const QVariantList& arguments, auto isFound) {
        ++asking->unanswered;
        QDBusMessage call = QDBusMessage::createMethodCall(busService, busPath, busService, method);
        call.setArguments(arguments);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, asking, isFound, problem, problemWhenNone](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                if (!reply->isError() && isFound(reply->reply().arguments().value(0)))
                    asking->found = true;
                if (--asking->unanswered > 0)
                    return;
                if (!asking->found)
                    *problem = problemWhenNone;
                answered();
            });
    };
    for (const QString& service : services)
        ask(QStringLiteral("NameHasOwner"), {service}, [](const QVariant& owned) { return owned.toBool(); });
    ask(QStringLiteral("ListActivatableNames"), {}, [services](const QVariant& names) {
        const QStringList activatable = names.toStringList();
        return std::any_of(
            services.begin(), services.end(), [&](const QString& service) { return activatable.contains(service); });
    });
}

void DBusSleepWakeMonitor::answered()
{
    if (--m_unanswered > 0)
        return;
    m_hearsSystem = m_systemProblem.isEmpty();
    m_hearsScreens = m_screenProblem.isEmpty();
    reportAvailability(m_systemProblem, m_screenProblem);
    Q_EMIT availabilityKnown();
}

void DBusSleepWakeMonitor::askScreenSaverState(std::size_t endpoint)
{
    // ActiveChanged reports changes only: a screen locked before the program started would otherwise
    // read as awake until it next changed. The first screen saver that answers counts; its answer comes
    // after every change it announced before it, so a change heard meanwhile is not overturned.
    if (endpoint == std::size(screenSavers) || !m_sessionBus.isConnected()) {
        m_askingScreenState = false;
        Q_EMIT screenStateAnswered();
        return;
    }
    const ScreenSaverEndpoint& saver = screenSavers[endpoint];
    const QDBusMessage call
        = QDBusMessage::createMethodCall(saver.service, saver.path, saver.service, QStringLiteral("GetActive"));
    auto* watcher = new QDBusPendingCallWatcher(m_sessionBus.asyncCall(call, screenSaverAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, endpoint](QDBusPendingCallWatcher* reply) {
        reply->deleteLater();
        const QDBusPendingReply<bool> active = *reply;
        if (!active.isValid()) {
            askScreenSaverState(endpoint + 1);
            return;
        }
        m_askingScreenState = false;
        handleScreenSaverActiveChanged(active.value());
        Q_EMIT screenStateAnswered();
    });
}

QString DBusSleepWakeMonitor::subscribeToLogind()
{
    if (!m_systemBus.isConnected())
        return busProblem(QStringLiteral("system bus"), m_systemBus);
    // Subscribing by well-known name makes QtDBus (and the bus's match rule) accept the signal only
    // from the name's current owner, so no other peer can pause polling.
    if (!m_systemBus.connect(logindService, logindPath, logindInterface, QStringLiteral("PrepareForSleep"),
            QStringLiteral("b"), this, SLOT(handlePrepareForSleep(bool))))
        return QStringLiteral("cannot follow logind (%1)").arg(m_systemBus.lastError().message());
    return {};
}

QString DBusSleepWakeMonitor::subscribeToScreenSaver()
{
    if (!m_sessionBus.isConnected())
        return busProblem(QStringLiteral("session bus"), m_sessionBus);
    // Subscribed even when no screen saver runs yet: the desktop may claim the name after we start.
    bool subscribed = false;
    for (const auto& endpoint : screenSavers)
        subscribed |= m_sessionBus.connect(endpoint.service, endpoint.path, endpoint.service,
            QStringLiteral("ActiveChanged"), QStringLiteral("b"), this, SLOT(handleScreenSaverActiveChanged(bool)));
    if (!subscribed)
        return QStringLiteral("cannot follow the screen saver (%1)").arg(m_sessionBus.lastError().message());
    return {};
}

void DBusSleepWakeMonitor::reportAvailability(const QString& systemProblem, const QString& screenProblem) const
{
    const Logger log(QStringLiteral("PostHogClient"));
    if (!systemProblem.isEmpty() && !screenProblem.isEmpty())
        log.info(QStringLiteral("Sleep and wake notifications unavailable: %1, %2; polling never pauses.")
                     .arg(systemProblem, screenProblem));
    else if (!systemProblem.isEmpty())
        log.info(QStringLiteral("System sleep notifications unavailable: %1; polling pauses only while the "
                                "screens sleep.")
                     .arg(systemProblem));
    else if (!screenProblem.isEmpty())
        log.info(QStringLiteral("Screen sleep notifications unavailable: %1; polling pauses only while the "
                                "system sleeps.")
                     .arg(screenProblem));
}

void DBusSleepWakeMonitor::handlePrepareForSleep(bool sleeping)
{
    if (sleeping)
        Q_EMIT systemWillSleep();
    else
        Q_EMIT systemDidWake();
}

void DBusSleepWakeMonitor::handleScreenSaverActiveChanged(bool active)
{
    // Several names and paths may report the same change; pass on each change once.
    if (active == m_screensAsleep)
        return;
    m_screensAsleep = active;
    if (active)
        Q_EMIT screensDidSleep();
    else
        Q_EMIT screensDidWake();
}

std::unique_ptr<SleepWakeMonitor> createSystemSleepWakeMonitor()
{
    return std::make_unique<DBusSleepWakeMonitor>(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
}

} // namespace tidewick
