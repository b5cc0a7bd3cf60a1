#pragma once

// Watches the session bus for the moments a Secret Service operation that failed may now succeed: the
// service took its name (started late, or restarted), or one of its collections changed (GNOME Keyring
// and KWallet announce an unlock this way). Only signals are watched; nothing is ever asked of the
// service, so a service that hangs cannot hold the main thread.

#include <QObject>

class QDBusObjectPath;

namespace tidewick {

class SecretServiceWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SecretServiceWatcher(QObject* parent = nullptr);

Q_SIGNALS:
    /// The service appeared or a collection changed.
    void mayHaveBecomeAvailable();

private Q_SLOTS:
    void onCollectionChanged(const QDBusObjectPath& collection);
};

} // namespace tidewick
