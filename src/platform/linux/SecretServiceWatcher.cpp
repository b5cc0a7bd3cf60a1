/*
 * Turns three session bus announcements into the one signal mayHaveBecomeAvailable(): the
 * registration of the service's name is connected to it directly, the two collection signals pass
 * through onCollectionChanged(). The subscriptions are made once, in the constructor; without a
 * bus connection there are none and the object stays silent.
 */
#include "platform/linux/SecretServiceWatcher.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

namespace tidewick {

namespace {

const QString kServiceName = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");

} // namespace

SecretServiceWatcher::SecretServiceWatcher(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Only registration is watched: the service leaving the bus cannot make a failed operation
    // succeed.
    auto* names = new QDBusServiceWatcher(kServiceName, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(names, &QDBusServiceWatcher::serviceRegistered, this, &SecretServiceWatcher::mayHaveBecomeAvailable);
    // A new collection can become the default one, so its arrival counts as a change too.
    for (const char* signal : {"CollectionChanged", "CollectionCreated"}) {
        // The slot is matched by its text, so its name and argument type must stay as the header
        // declares them; a mismatch fails only at run time.
        bus.connect(kServiceName, kServicePath, kServiceInterface, QString::fromLatin1(signal), this,
            SLOT(onCollectionChanged(QDBusObjectPath)));
    }
}

void SecretServiceWatcher::onCollectionChanged(const QDBusObjectPath& collection)
{
    Q_UNUSED(collection);
    Q_EMIT mayHaveBecomeAvailable();
}

} // namespace tidewick
