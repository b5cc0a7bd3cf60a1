/*
 * Stores secrets in a map keyed by service and account and answers with status codes. The four
 * store operations first ask takeFailure() whether a queued failure applies, and return its status
 * before touching any item. plant() and storedData() reach the map directly, so they neither use
 * up failures nor count as operations.
 */
#include "platform/MemorySecretBackend.h"

namespace tidewick {

int32_t MemorySecretBackend::update(const QString& service, const QString& account, const QByteArray& data)
{
    if (auto failure = takeFailure(Operation::update))
        return *failure;
    auto it = m_items.find({service, account});
    if (it == m_items.end())
        return statusItemNotFound;
    it->second = data;
    return statusSuccess;
}

int32_t MemorySecretBackend::add(const QString& service, const QString& account, const QByteArray& data)
{
    if (auto failure = takeFailure(Operation::add))
        return *failure;
    // Like the Security framework, adding never overwrites: a caller that skips update gets caught here.
    if (!m_items.emplace(std::pair {service, account}, data).second) {
        // Replaces whatever message an earlier failure left for this status.
        m_messages.insert(statusDuplicateItem, QStringLiteral("An item with this service and account already exists"));
        return statusDuplicateItem;
    }
    return statusSuccess;
}

int32_t MemorySecretBackend::copyMatching(
    const QString& service, const QString& account, std::optional<QByteArray>* data)
{
    // Cleared before anything can fail, so the caller never mistakes an old value for a result.
    if (data)
        data->reset();
    if (auto failure = takeFailure(Operation::copyMatching))
        return *failure;
    auto it = m_items.find({service, account});
    if (it == m_items.end())
        return statusItemNotFound;
    if (data)
        *data = it->second;
    return statusSuccess;
}

int32_t MemorySecretBackend::remove(const QString& service, const QString& account)
{
    if (auto failure = takeFailure(Operation::remove))
        return *failure;
    return m_items.erase({service, account}) ? statusSuccess : statusItemNotFound;
}

void MemorySecretBackend::watchAvailability(QObject* context, std::function<void()> listener)
{
    m_watchers.push_back({context, std::move(listener)});
}

void MemorySecretBackend::announceAvailable()
{
    // A copy: a listener may add watchers of its own.
    const std::vector<Watcher> watchers = m_watchers;
    for (const Watcher& watcher : watchers) {
        // Checked right before each call, because an earlier listener may have destroyed this
        // context; a watcher registered with a null context is never called.
        if (watcher.context)
            watcher.listener();
    }
}

QString MemorySecretBackend::messageForStatus(int32_t status) const
{
    // The latest message recorded for the status, or an empty text if there is none.
    return m_messages.value(status);
}

QString MemorySecretBackend::displayName() const
{
    return QStringLiteral("memory for this run only");
}

void MemorySecretBackend::failNext(int32_t status, const QString& message, Operation operation)
{
    m_failures.push_back({status, message, operation});
}

void MemorySecretBackend::clearFailures()
{
    m_failures.clear();
}

void MemorySecretBackend::plant(const QString& service, const QString& account, const QByteArray& data)
{
    m_items[{service, account}] = data;
}

std::optional<QByteArray> MemorySecretBackend::storedData(const QString& service, const QString& account) const
{
    auto it = m_items.find({service, account});
    if (it == m_items.end())
        return std::nullopt;
    return it->second;
}

int MemorySecretBackend::itemCount() const
{
    return static_cast<int>(m_items.size());
}

// Counts the call, then uses up the oldest failure that fits the operation. With failures queued
// for remove and then for any, add() skips the first and takes the second, while the first waits
// for a remove().
std::optional<int32_t> MemorySecretBackend::takeFailure(Operation operation)
{
    ++m_operationCount;
    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if (it->operation != Operation::any && it->operation != operation)
            continue;
        // Copied out because erasing the entry invalidates the iterator.
        const int32_t status = it->status;
        // The message belongs to the failure that just struck, as a real store's would.
        m_messages.insert(status, it->message);
        m_failures.erase(it);
        return status;
    }
    return std::nullopt;
}

} // namespace tidewick
