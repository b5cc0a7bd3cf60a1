/*
 * Builds a client on in-memory parts, which newClient() hands to further clients too, so they all
 * share settings, session and clock.
 */
#include "support/ClientRig.h"

#include "settings/KeychainHelper.h"

namespace tidewick::test {

std::optional<QString> FakeLoginItem::setEnabled(bool value)
{
    // Recorded before the failure check, so refused requests count too; a refusal leaves enabled
    // as it was.
    requests.push_back(value);
    if (failure)
        return failure;
    enabled = value;
    return std::nullopt;
}

ClientRig::ClientRig()
    : m_settings(m_preferences,
        KeychainHelper(QStringLiteral("dev.tidewick.test"), QStringLiteral("posthog-personal-api-key"), m_secrets),
        m_loginItem)
    , m_client(&m_settings, &m_session, &m_clock, &m_scheduler, &m_sleepWake, &m_network)
{ }

ClientRig::~ClientRig() = default;

std::unique_ptr<PostHogClient> ClientRig::newClient()
{
    return std::make_unique<PostHogClient>(&m_settings, &m_session, &m_clock, &m_scheduler, &m_sleepWake, &m_network);
}

} // namespace tidewick::test
