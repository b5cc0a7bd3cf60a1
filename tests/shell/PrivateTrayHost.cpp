/*
 * Registration, its undoing and the watcher's deletion run as lambdas queued to the worker thread,
 * while the caller blocks until each returns; results come back through captured variables. The
 * constructor opens the connection and starts the thread, start() exports the object and claims
 * the name, and the destructor withdraws both if that succeeded. Neither start() nor the
 * destructor may run on the worker thread, where the blocking call would deadlock.
 */
#include "PrivateTrayHost.h"

#include <QDBusConnectionInterface>
#include <QDBusError>

namespace tidewick::test {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// Connection names are process-wide, so two hosts alive at once would share one connection.
const QString kConnectionName = QStringLiteral("tidewick-test-tray-host");

} // namespace

PrivateTrayHost::PrivateTrayHost()
    : m_watcher(new StatusNotifierWatcher)
    , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName))
{
    m_watcher->moveToThread(&m_thread);
    m_thread.start();
}

PrivateTrayHost::~PrivateTrayHost()
{
    // Taken down in its own thread, like everything QtDBus attached to it.
    QMetaObject::invokeMethod(
        m_watcher,
        [this] {
            if (m_started) {
                m_connection.unregisterService(kWatcherService);
                m_connection.unregisterObject(kWatcherPath);
            }
            delete m_watcher;
        },
        Qt::BlockingQueuedConnection);
    QDBusConnection::disconnectFromBus(kConnectionName);
    m_thread.quit();
    // Destroying a QThread that is still running aborts the process.
    m_thread.wait();
}

// `error` must point to a string; it is written only on failure.
bool PrivateTrayHost::start(QString* error)
{
    // Exported from the watcher's own thread, where Qt then delivers the calls to it.
    bool started = false;
    QMetaObject::invokeMethod(
        m_watcher,
        [&] {
            if (!m_connection.isConnected()) {
                *error = QStringLiteral("no session bus: ") + m_connection.lastError().message();
                return;
            }
            if (!m_connection.registerObject(kWatcherPath, m_watcher,
                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                        | QDBusConnection::ExportAllProperties)) {
                *error = QStringLiteral("cannot export the watcher: ") + m_connection.lastError().message();
                return;
            }
            // Claimed last, so a client that sees the name appear finds the object already
            // exported.
            if (!m_connection.registerService(kWatcherService)) {
                *error = QStringLiteral("cannot own ") + kWatcherService + QStringLiteral(": ")
                    + m_connection.lastError().message();
                // After a failure m_started stays false and the destructor skips unregistering, so
                // the export is undone here.
                m_connection.unregisterObject(kWatcherPath);
                return;
            }
            started = true;
        },
        Qt::BlockingQueuedConnection);
    m_started = started;
    return started;
}

QStringList PrivateTrayHost::registeredItems() const
{
    return m_watcher->registeredStatusNotifierItems();
}

} // namespace tidewick::test
