#pragma once

// The freedesktop Secret Service (GNOME Keyring, KWallet), spoken directly over D-Bus. Each operation
// runs on a bus thread of this backend while the caller, off the main thread, waits for it: a service
// that hangs holds each call for D-Bus's 25 s unless interrupt() gives up on it. An item carries the
// attributes "service" and "account" (and the generic schema's name, as the desktop's tools write it),
// so the desktop's keyring tools find it too (`secret-tool lookup service S account A`). It never
// unlocks a collection: a locked collection is reported as statusLocked instead of raising a prompt,
// and never mistaken for a missing item.

#include "platform/SecretBackend.h"

#include <QHash>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>

class QThread;

namespace tidewick {

class SecretServiceClient;

class SecretServiceBackend : public SecretBackend
{
public:
    /// What one operation ended with; the message is only kept for failures.
    struct Outcome
    {
        int32_t status = statusSuccess;
        QString message;

        bool ok() const { return status == statusSuccess; }
    };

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
    /// Runs one operation on the bus thread, waits for it, and records its outcome.
    int32_t run(const std::function<Outcome(SecretServiceClient&)>& operation);
    /// Remembers the message of a failure status and passes the status on.
    int32_t record(int32_t status, const QString& message);

    QString m_itemLabel;
    QHash<int32_t, QString> m_messages;
    // Started at the first operation; its event loop carries the replies the operations wait for.
    QThread* m_busThread = nullptr;
    QObject* m_busContext = nullptr;

    // The one operation in progress, which interrupt() gives up on from the main thread.
    std::mutex m_callMutex;
    std::condition_variable m_callDone;
    bool m_inProgress = false;
    bool m_interrupted = false;
    SecretServiceClient* m_client = nullptr;
};

} // namespace tidewick
