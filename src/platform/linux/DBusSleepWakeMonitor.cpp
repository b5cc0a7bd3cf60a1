#include "platform/linux/DBusSleepWakeMonitor.h"

#include "platform/Logger.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>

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

// A screen saver answers at once; one that does not is not waited for long at start.
constexpr int screenSaverAnswerMs = 500;

QString busProblem(const QString& what, const QDBusConnection& bus)
{
    const QString detail = bus.lastError().message();
    return detail.isEmpty() ? QStringLiteral("no %1").arg(what) : QStringLiteral("no %1 (%2)").arg(what, detail);
}

// A service counts when it runs now or the bus would start it on demand, as it does for logind.
bool serviceExists(const QDBusConnection& bus, const QString& service)
{
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return false;
    if (daemon->isServiceRegistered(service).value())
        return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

} // namespace

DBusSleepWakeMonitor::DBusSleepWakeMonitor(
    const QDBusConnection& systemBus, const QDBusConnection& sessionBus, QObject* parent)
    : SleepWakeMonitor(parent)
    , m_systemBus(systemBus)
    , m_sessionBus(sessionBus)
{
    const QString systemProblem = subscribeToLogind();
    const QString screenProblem = subscribeToScreenSaver();
    m_hearsSystem = systemProblem.isEmpty();
    m_hearsScreens = screenProblem.isEmpty();
    reportAvailability(systemProblem, screenProblem);
    if (m_hearsScreens)
        askScreenSaverState();
}

void DBusSleepWakeMonitor::askScreenSaverState()
{
    // ActiveChanged reports changes only: a screen locked before the program started would otherwise
    // read as awake until it next changed. The first screen saver that answers counts.
    for (const auto& endpoint : screenSavers) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            endpoint.service, endpoint.path, endpoint.service, QStringLiteral("GetActive"));
        const QDBusReply<bool> active = m_sessionBus.call(call, QDBus::Block, screenSaverAnswerMs);
        if (active.isValid()) {
            m_screensAsleep = active.value();
            return;
        }
    }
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
    if (!serviceExists(m_systemBus, logindService))
        return QStringLiteral("logind is not on the system bus");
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
    for (const auto& endpoint : screenSavers)
        if (serviceExists(m_sessionBus, endpoint.service))
            return {};
    return QStringLiteral("no screen saver on the session bus");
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
