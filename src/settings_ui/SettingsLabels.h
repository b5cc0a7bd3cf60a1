#pragma once

// The fixed words and addresses the settings window shows for regions, landmarks and counts, shared by the tabs and
// the island editor.

#include "core/AppLandmarkStyle.h"
#include "core/PostHogHost.h"
#include "core/PostHogInstance.h"
#include "settings/SettingsStore.h"

#include <QString>

namespace tidewick {

class SettingsLabels
{
public:
    /// "US Cloud" or "EU Cloud".
    static QString hostLabel(PostHogHost host);
    /// The landmark's name in the editor's picker ("Art Studio" for the studio).
    static QString landmarkName(AppLandmarkStyle landmark);
    /// "1 island", "3 islands".
    static QString islandCount(int count);
    /// The account section's footer: where the key is kept (`storeName`, in the store's own words) and the
    /// scopes that importing projects needs.
    static QString keyStorageFooter(const QString& storeName);
    /// What the key field says about the keychain in `state`, or an empty string when all is well.
    static QString keychainStateText(SettingsStore::KeychainState state, const std::optional<KeychainError>& error);
    /// The fine print under the behaviour settings.
    static QString behaviorFooter();
    /// What polling spends of the service's query limit: `queriesPerHour` in all over `islands`, within a
    /// budget of `budgetPerHour` (lower than the usual one after the service refused queries). Empty
    /// without islands.
    static QString queryRate(int queriesPerHour, int islands, int budgetPerHour);
    /// The notice over the general settings when the island list stored at launch could not be read: why,
    /// and where the person finds what was stored.
    static QString unreadableIslands(const SettingsStore::UnreadableApps& unreadable);
    /// The banner after the island shown as `name` was removed: "Removed “Shop”".
    static QString removedIsland(const QString& name);
    /// The service's page on `instance` that creates personal API keys.
    static std::optional<QUrl> apiKeysPage(const PostHogInstance& instance);
};

} // namespace tidewick
