#pragma once

// A failure of the keychain store, with the fixed text that callers log.

#include <QString>

#include <cstdint>

namespace tidewick {

class KeychainError
{
public:
    enum class Kind
    {
        unexpectedStatus,
        invalidData,
    };

    /// The store answered with a status other than success; `message` is the store's text for it.
    static KeychainError unexpectedStatus(int32_t status, QString message = {});
    /// The item's data is missing or is not UTF-8.
    static KeychainError invalidData();

    /// Which case this is.
    Kind kind() const { return m_kind; }
    /// The store's status (unexpectedStatus only; 0 otherwise).
    int32_t status() const { return m_status; }
    /// The store's message captured when the error was made; may be empty.
    const QString& message() const { return m_message; }

    /// "Keychain error (-N): message", "Keychain error (-N)" without a message, or the invalid-data text.
    QString description() const;

    /// Errors are equal when case and status agree; the message only renders the status.
    bool operator==(const KeychainError& other) const;

private:
    KeychainError(Kind kind, int32_t status, QString message);

    Kind m_kind;
    int32_t m_status;
    QString m_message;
};

} // namespace tidewick
