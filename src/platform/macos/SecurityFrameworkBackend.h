#pragma once

// The login keychain through the Security framework's generic-password items. Statuses are the
// framework's own, and messages come from SecCopyErrorMessageString when asked for.

#include "platform/SecretBackend.h"

namespace tidewick {

class SecurityFrameworkBackend : public SecretBackend
{
public:
    int32_t update(const QString& service, const QString& account, const QByteArray& data) override;
    int32_t add(const QString& service, const QString& account, const QByteArray& data) override;
    int32_t copyMatching(const QString& service, const QString& account, std::optional<QByteArray>* data) override;
    int32_t remove(const QString& service, const QString& account) override;
    QString messageForStatus(int32_t status) const override;
};

} // namespace tidewick
