/*
 * Turns each registration into one "bus-name/object-path" entry, appends it to a mutex-guarded
 * list and then announces it by signal.
 */
#include "StatusNotifierWatcher.h"

#include <QDBusMessage>
#include <QMutexLocker>

namespace tidewick::test {

QStringList StatusNotifierWatcher::registeredStatusNotifierItems() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& serviceOrPath)
{
    // From caller ":1.7", "/Tray" becomes ":1.7/Tray"; the bus name "org.example.Item" becomes
    // "org.example.Item/StatusNotifierItem".
    const bool isPath = serviceOrPath.startsWith(QLatin1Char('/'));
    const QString item
        = isPath ? message().service() + serviceOrPath : serviceOrPath + QStringLiteral("/StatusNotifierItem");
    {
        QMutexLocker lock(&m_mutex);
        m_items << item;
    }
    // Emitted after the lock is released, so a directly connected slot can read the list without
    // deadlock.
    Q_EMIT StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString& service)
{
    Q_UNUSED(service);
}

} // namespace tidewick::test
