#pragma once

// The system's store of secrets, reduced to the four operations on one generic-password item keyed by
// service and account, plus the message of a failure. Statuses keep the Security framework's meaning
// on every platform, so the settings layer reads them the same way everywhere:
//
//   0       success
//   -25300  no item matches the service and account
//   -25299  add found an item already there (the in-memory store; the Secret Service store replaces)
//   -25291  no secret store is reachable (no Secret Service on the session bus, no session bus), or
//           it did not answer before the caller gave up waiting
//   -25307  the store has no default collection to add an item to
//   -25308  the collection holding (or meant to hold) the item is locked; unlocking needs a prompt,
//           which this program never raises
//   -128    a prompt of the store was dismissed
//   -2070   any other failure of the store or of D-Bus

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace tidewick {

class SecretBackend
{
public:
    static constexpr int32_t statusSuccess = 0;
    static constexpr int32_t statusItemNotFound = -25300;
    static constexpr int32_t statusDuplicateItem = -25299;
    static constexpr int32_t statusNotAvailable = -25291;
    static constexpr int32_t statusNoDefaultCollection = -25307;
    static constexpr int32_t statusLocked = -25308;
    static constexpr int32_t statusCanceled = -128;
    static constexpr int32_t statusServiceError = -2070;

    virtual ~SecretBackend() = default;

    /// Replaces the data of the items matching service and account; statusItemNotFound when there is none.
    virtual int32_t update(const QString& service, const QString& account, const QByteArray& data) = 0;
    /// Creates the item with the given data, readable from the first unlock after boot where that applies.
    virtual int32_t add(const QString& service, const QString& account, const QByteArray& data) = 0;
    /// Reads the item's data into `*data` (left empty when the store gave no data) and returns the status.
    virtual int32_t copyMatching(const QString& service, const QString& account, std::optional<QByteArray>* data) = 0;
    /// Deletes the items matching service and account; statusItemNotFound when there is none.
    virtual int32_t remove(const QString& service, const QString& account) = 0;
    /// The store's own message for a failure status it returned, or an empty string when it has none.
    virtual QString messageForStatus(int32_t status) const = 0;

    /// Whether an operation may wait on another process. Such a store is only called off the main
    /// thread, one operation at a time; one that answers at once is called where it is needed.
    virtual bool mayBlock() const { return false; }
    /// Makes the operation in progress on another thread give up soon with statusNotAvailable; safe
    /// from any thread, and harmless when nothing is in progress.
    virtual void interrupt() { }
    /// Calls `listener` on the main thread, for as long as `context` lives, whenever an operation that
    /// failed may now succeed: the store appeared, or one of its collections was unlocked.
    virtual void watchAvailability(QObject* context, std::function<void()> listener)
    {
        (void)context;
        (void)listener;
    }
    /// Where the store keeps secrets, in the desktop's words, to follow "Stored in" where a key is typed.
    virtual QString displayName() const = 0;
};

/// The platform's secret store: the Secret Service on Linux.
std::shared_ptr<SecretBackend> createSystemSecretBackend();

} // namespace tidewick
