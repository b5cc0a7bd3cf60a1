/*
 * Builds the error values of the keychain store and renders them as text; the private constructor
 * leaves the two factories as the way to make a new one.
 */
#include "settings/KeychainError.h"

#include <utility>

namespace tidewick {

KeychainError::KeychainError(Kind kind, int32_t status, QString message)
    : m_kind(kind)
    , m_status(status)
    , m_message(std::move(message))
{ }

KeychainError KeychainError::unexpectedStatus(int32_t status, QString message)
{
    return KeychainError(Kind::unexpectedStatus, status, std::move(message));
}

KeychainError KeychainError::invalidData()
{
    return KeychainError(Kind::invalidData, 0, {});
}

QString KeychainError::description() const
{
    // Comes first because this kind carries only a filler status of 0, which must not show up as
    // "Keychain error (0)".
    if (m_kind == Kind::invalidData)
        return QStringLiteral("Keychain returned invalid UTF-8 data.");
    QString text = QStringLiteral("Keychain error (") + QString::number(m_status) + QLatin1Char(')');
    if (!m_message.isEmpty())
        text += QStringLiteral(": ") + m_message;
    return text;
}

bool KeychainError::operator==(const KeychainError& other) const
{
    return m_kind == other.m_kind && m_status == other.m_status;
}

} // namespace tidewick
