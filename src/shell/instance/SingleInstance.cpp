/*
 * Decides whether this process is the session's one instance, by claiming the bus name when a bus
 * is connected and by locking a file when it is not. claim() takes one of the two paths and does
 * not fall through from the bus to the file. What was won is held in members, so it lasts as long
 * as the object: the destructor gives the name back, and the lock goes with its QLockFile.
 */
#include "shell/instance/SingleInstance.h"

#include "shell/instance/BusInterface.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QStandardPaths>

namespace tidewick {

SingleInstance::SingleInstance(QDBusConnection bus, QString lockPath)
    : m_bus(std::move(bus))
    , m_lockPath(std::move(lockPath))
{ }

SingleInstance::~SingleInstance()
{
    // Set only when claim() got the name, so a start that lost or that used the lock file has
    // nothing to release here.
    if (m_ownsName)
        m_bus.unregisterService(QString::fromLatin1(BusInterface::serviceName));
}

QString SingleInstance::defaultLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The temporary folder steps in when the platform names no runtime folder; an empty folder
    // would put the lock in the file system's root.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/" TIDEWICK_APP_ID ".lock");
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_bus.isConnected()) {
        // Asking for the name is the check: two starts at the same moment cannot both get it.
        QDBusConnectionInterface* bus = m_bus.interface();
        // DontQueueService makes a lost request end at once instead of waiting in line for the
        // name, and DontAllowReplacement keeps a later start from taking it over.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
            = bus->registerService(QString::fromLatin1(BusInterface::serviceName),
                QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_ownsName = true;
            return Claim::first;
        }
        m_explanation = QStringLiteral("Tidewick is already running in this session.");
        return Claim::runningOnBus;
    }

    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // A lock left by a process that died is taken over at once; a live one stays.
    m_lock->setStaleLockTime(0);
    // A timeout of 0 tries without waiting for a running instance to end.
    if (m_lock->tryLock(0))
        return Claim::first;
    qint64 pid = 0;
    QString host;
    QString application;
    m_lock->getLockInfo(&pid, &host, &application);
    m_explanation = QStringLiteral("Tidewick is already running (process %1), and without a session bus this start "
                                   "cannot pass anything on to it; exiting.")
                        .arg(pid);
    return Claim::runningWithoutBus;
}

} // namespace tidewick
