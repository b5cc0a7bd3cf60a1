#pragma once

// A secret store that lives in memory: the demo's keychain, and the stand-in that lets the layers
// above the keychain be tested without a Secret Service. Tests can plant raw bytes and make the
// next operations fail with a chosen status and message.

#include "platform/SecretBackend.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tidewick {

class MemorySecretBackend : public SecretBackend
{
public:
    enum class Operation
    {
        any,
        update,
        add,
        copyMatching,
        remove,
    };

    int32_t update(const QString& service, const QString& account, const QByteArray& data) override;
    int32_t add(const QString& service, const QString& account, const QByteArray& data) override;
    int32_t copyMatching(const QString& service, const QString& account, std::optional<QByteArray>* data) override;
    int32_t remove(const QString& service, const QString& account) override;
    QString messageForStatus(int32_t status) const override;
    QString displayName() const override;
    void watchAvailability(QObject* context, std::function<void()> listener) override;

    /// Tells the watchers that the store may have become usable, as an unlocked collection would.
    void announceAvailable();

    /// Queues a one-shot failure: the next call of `operation` (or of any operation) returns `status`.
    void failNext(int32_t status, const QString& message = {}, Operation operation = Operation::any);
    /// Drops the failures that have not struck yet.
    void clearFailures();

    /// Stores `data` as the item's bytes as they are, bypassing every check (e.g. invalid UTF-8).
    void plant(const QString& service, const QString& account, const QByteArray& data);
    /// The bytes stored for service and account, if there is an item.
    std::optional<QByteArray> storedData(const QString& service, const QString& account) const;
    /// How many items the store holds.
    int itemCount() const;
    /// How many operations have been called, failed ones included.
    int operationCount() const { return m_operationCount; }

private:
    struct Failure
    {
        int32_t status;
        QString message;
        Operation operation;
    };

    std::optional<int32_t> takeFailure(Operation operation);

    struct Watcher
    {
        QPointer<QObject> context;
        std::function<void()> listener;
    };

    std::map<std::pair<QString, QString>, QByteArray> m_items;
    std::vector<Watcher> m_watchers;
    std::deque<Failure> m_failures;
    QHash<int32_t, QString> m_messages;
    int m_operationCount = 0;
};

} // namespace tidewick
