#pragma once

// The parts a live client stands on, all in memory and on virtual time: a manual clock and scheduler,
// preferences and secrets that never touch the disk or the keyring, a settings store over them, an HTTP
// session (routed by the tests that reach the local stand-in), a silent sleep/wake monitor, a network
// that is up until a test says otherwise and a login item that is never installed; then the client. Fixtures inherit it
// so that their tests read the parts by name; a case that needs a client of its own asks newClient() for one on the
// same parts.

#include "client/PostHogClient.h"
#include "platform/HttpSession.h"
#include "platform/LoginItem.h"
#include "platform/ManualClock.h"
#include "platform/ManualNetworkMonitor.h"
#include "platform/ManualScheduler.h"
#include "platform/MemoryPreferenceDomain.h"
#include "platform/MemorySecretBackend.h"
#include "platform/NullSleepWakeMonitor.h"
#include "settings/SettingsStore.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tidewick::test {

/// A login item that records what was asked of it and answers what the test set.
class FakeLoginItem : public LoginItem
{
public:
    bool runsFromInstalledLocation() const override { return installed; }
    bool isEnabled() const override { return enabled; }
    std::optional<QString> setEnabled(bool value) override;

    bool installed = false;
    bool enabled = false;
    std::optional<QString> failure;
    std::vector<bool> requests;
};

class ClientRig
{
public:
    ClientRig();
    ClientRig(const ClientRig&) = delete;
    ClientRig& operator=(const ClientRig&) = delete;
    virtual ~ClientRig();

    /// Another client on the rig's parts, for a case that must start from a fresh one.
    std::unique_ptr<PostHogClient> newClient();

    ManualClock m_clock;
    ManualScheduler m_scheduler {m_clock};
    std::shared_ptr<MemoryPreferenceDomain> m_preferences = std::make_shared<MemoryPreferenceDomain>();
    std::shared_ptr<MemorySecretBackend> m_secrets = std::make_shared<MemorySecretBackend>();
    std::shared_ptr<FakeLoginItem> m_loginItem = std::make_shared<FakeLoginItem>();
    SettingsStore m_settings;
    HttpSession m_session;
    NullSleepWakeMonitor m_sleepWake;
    ManualNetworkMonitor m_network;
    PostHogClient m_client;
};

} // namespace tidewick::test
