/*
 * Saves, reads and removes one secret string through a SecretBackend, turning its status numbers
 * into results and KeychainError values. The helper caches nothing, so each call asks the backend
 * again. A missing item is a normal outcome in all three operations, not an error.
 */
#include "settings/KeychainHelper.h"

#include <QStringDecoder>

#include <utility>

namespace tidewick {

KeychainHelper::KeychainHelper(QString service, QString account, std::shared_ptr<SecretBackend> backend)
    : m_service(std::move(service))
    , m_account(std::move(account))
    , m_backend(backend ? std::move(backend) : createSystemSecretBackend())
{ }

std::optional<KeychainError> KeychainHelper::save(const QString& value) const
{
    // QString::trimmed strips exactly the Unicode white-space and line-break characters.
    const QString key = value.trimmed();
    if (key.isEmpty())
        return remove();

    const QByteArray data = key.toUtf8();
    int32_t status = m_backend->update(m_service, m_account, data);
    // Updating first overwrites an existing item in place; add() runs only when there is none. The
    // check below then judges whichever call came last.
    if (status == SecretBackend::statusItemNotFound)
        status = m_backend->add(m_service, m_account, data);
    if (status != SecretBackend::statusSuccess)
        return unexpected(status);
    return std::nullopt;
}

Result<std::optional<QString>, KeychainError> KeychainHelper::read() const
{
    using ReadResult = Result<std::optional<QString>, KeychainError>;
    std::optional<QByteArray> data;
    const int32_t status = m_backend->copyMatching(m_service, m_account, &data);
    if (status == SecretBackend::statusItemNotFound)
        return ReadResult::success(std::nullopt);
    if (status != SecretBackend::statusSuccess)
        return ReadResult::failure(unexpected(status));
    // Success without data is reported as an error, so it cannot be confused with an absent item,
    // which is a success holding no string.
    if (!data)
        return ReadResult::failure(KeychainError::invalidData());

    // Stateless so a truncated sequence at the end counts as an error; a leading byte-order mark is
    // part of what was stored and stays.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(*data);
    if (decoder.hasError())
        return ReadResult::failure(KeychainError::invalidData());
    return ReadResult::success(std::move(text));
}

std::optional<KeychainError> KeychainHelper::remove() const
{
    const int32_t status = m_backend->remove(m_service, m_account);
    if (status == SecretBackend::statusSuccess || status == SecretBackend::statusItemNotFound)
        return std::nullopt;
    return unexpected(status);
}

KeychainError KeychainHelper::unexpected(int32_t status) const
{
    // The text is fetched now and kept in the error, so describing it later needs no backend.
    return KeychainError::unexpectedStatus(status, m_backend->messageForStatus(status));
}

} // namespace tidewick
