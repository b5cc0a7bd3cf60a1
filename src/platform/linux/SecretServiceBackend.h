#pragma once

// The freedesktop Secret Service (GNOME Keyring, KWallet) through libsecret's synchronous calls, which the
// caller makes off the main thread: a service that hangs holds each call for D-Bus's 25 s. An item
// carries the attributes "service" and "account", so the desktop's keyring tools find it too
// (`secret-tool lookup service S account A`). It never unlocks a collection: a locked collection is
// reported as statusLocked instead of raising a prompt, and never mistaken for a missing item.

#include "platform/SecretBackend.h"

#include <QHash>
#include <QString>

#include <mutex>

typedef struct _GCancellable GCancellable;

namespace tidewick {

class SecretServiceBackend : public SecretBackend
{
public:
    /// A backend that labels the items it creates with `itemLabel` (what keyring tools show).
    explicit SecretServiceBackend(QString itemLabel);
    ~SecretServiceBackend() override;

    int32_t update(const QString& service, const QString& account, const QByteArray& data) override;
    int32_t add(const QString& service, const QString& account, const QByteArray& data) override;
    int32_t copyMatching(const QString& service, const QString& account, std::optional<QByteArray>* data) override;
    int32_t remove(const QString& service, const QString& account) override;
    QString messageForStatus(int32_t status) const override;
    bool mayBlock() const override { return true; }
    void interrupt() override;
    void watchAvailability(QObject* context, std::function<void()> listener) override;
    QString displayName() const override;

    /// The label given to items this backend creates.
    const QString& itemLabel() const { return m_itemLabel; }

private:
    /// Runs one operation with a cancellable that interrupt() cancels, and records its outcome.
    template <typename Operation>
    int32_t run(Operation operation);
    /// Remembers the message of a failure status and passes the status on.
    int32_t record(int32_t status, const QString& message);

    QString m_itemLabel;
    QHash<int32_t, QString> m_messages;

    // The one call in progress, which interrupt() cancels from the main thread.
    std::mutex m_callMutex;
    GCancellable* m_call = nullptr;
    bool m_interrupted = false;
};

} // namespace tidewick
