#pragma once

// Keeps one secret string (the personal API key) as a generic-password item of the system's secret
// store, identified by service and account. A plain value: copies share the same store.

#include "core/Result.h"
#include "platform/SecretBackend.h"
#include "settings/KeychainError.h"

#include <QString>

#include <memory>
#include <optional>

namespace tidewick {

class KeychainHelper
{
public:
    /// A helper for the item of `service` and `account` in `backend` (the system store when null).
    KeychainHelper(QString service, QString account, std::shared_ptr<SecretBackend> backend);

    /// The item's service attribute.
    const QString& service() const { return m_service; }
    /// The item's account attribute.
    const QString& account() const { return m_account; }
    /// Where the store keeps the item, in the desktop's words.
    QString storeName() const { return m_backend->displayName(); }

    /// The store the item lives in.
    const std::shared_ptr<SecretBackend>& backend() const { return m_backend; }

    /// Stores `value` trimmed of white space and line breaks; an empty result removes the item.
    std::optional<KeychainError> save(const QString& value) const;
    /// The stored string exactly as stored, or none when there is no item.
    Result<std::optional<QString>, KeychainError> read() const;
    /// Removes the item; removing an absent item succeeds.
    std::optional<KeychainError> remove() const;

private:
    KeychainError unexpected(int32_t status) const;

    QString m_service;
    QString m_account;
    std::shared_ptr<SecretBackend> m_backend;
};

} // namespace tidewick
