#pragma once

// A look-alike of the desktop's StatusNotifierWatcher (org.kde.StatusNotifierWatcher): it claims a tray
// host is present, so Qt publishes its tray icons and their menus on the session bus, and it remembers
// which items registered. Lives in the thread of PrivateTrayHost; its readers may be on any thread.

#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tidewick::test {

class StatusNotifierWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    using QObject::QObject;

    /// Every item registered so far as "bus-name/object-path", oldest first; safe from any thread.
    QStringList registeredStatusNotifierItems() const;
    /// Always true: this watcher is its own host.
    bool isStatusNotifierHostRegistered() const { return true; }
    /// The protocol version tray hosts announce.
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    /// Takes a bus name (the item lives at /StatusNotifierItem) or an object path of the caller.
    void RegisterStatusNotifierItem(const QString& serviceOrPath);
    /// Accepted and ignored: there is only the one host.
    void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

} // namespace tidewick::test
