/*
 * Builds the settings window's sentences from plain values: enumerations, counts, keychain states
 * and errors. The functions are static and keep nothing between calls, so a caller asks again
 * whenever a value changes. Several answer with an empty string when there is nothing to say.
 */
#include "settings_ui/SettingsLabels.h"

#include "client/QueryBudget.h"

#include <algorithm>

namespace tidewick {

QString SettingsLabels::hostLabel(PostHogHost host)
{
    switch (host) {
    case PostHogHost::us:
        return QStringLiteral("US Cloud");
    case PostHogHost::eu:
        return QStringLiteral("EU Cloud");
    }
    // Reached only by a value outside the enumeration, since both regions return above.
    return {};
}

QString SettingsLabels::landmarkName(AppLandmarkStyle landmark)
{
    switch (landmark) {
    case AppLandmarkStyle::bookshop:
        return QStringLiteral("Bookshop");
    case AppLandmarkStyle::observatory:
        return QStringLiteral("Observatory");
    case AppLandmarkStyle::studio:
        return QStringLiteral("Art Studio");
    case AppLandmarkStyle::arcade:
        return QStringLiteral("Arcade");
    case AppLandmarkStyle::rocket:
        return QStringLiteral("Launchpad");
    }
    return {};
}

QString SettingsLabels::islandCount(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" island") : QStringLiteral(" islands"));
}

QString SettingsLabels::keychainStateText(SettingsStore::KeychainState state, const std::optional<KeychainError>& error)
{
    using State = SettingsStore::KeychainState;
    // Stays false without an error, so a failed state then gets the general wording below.
    const bool locked = error && error->status() == SecretBackend::statusLocked;
    switch (state) {
    case State::ready:
        return {};
    case State::reading:
        return QStringLiteral("Reading the key from the keyring…");
    case State::readFailed:
        // The error's description joins only the second branch; a locked keyring gets a complete
        // sentence that says what to do.
        return locked
            ? QStringLiteral("The keyring is locked — unlock it to use the saved key")
            : QStringLiteral("The saved key could not be read: ") + (error ? error->description() : QString());
    case State::saveFailed:
        return locked ? QStringLiteral("The keyring is locked — unlock it to save the key")
                      : QStringLiteral("The key could not be saved: ") + (error ? error->description() : QString());
    }
    return {};
}

QString SettingsLabels::behaviorFooter()
{
    return QStringLiteral("Hide notch after: how long the notch stays on screen once no visitor is active.");
}

QString SettingsLabels::queryRate(int queriesPerHour, int islands, int budgetPerHour)
{
    // Also keeps the division below from meeting zero islands.
    if (islands <= 0 || queriesPerHour <= 0)
        return {};
    QString text = QStringLiteral("Checking sends up to \u2248 %1 queries an hour").arg(queriesPerHour);
    // Adding half the divisor rounds to the nearest whole number: 200 queries over 3 islands give
    // (200 + 1) / 3 = 67, where plain division gives 66. One query over 3 islands would round to
    // 0, so the share is raised to 1.
    if (islands > 1)
        text += QStringLiteral(" (\u2248 %1 per island)").arg(std::max(1, (queriesPerHour + islands / 2) / islands));
    text += QStringLiteral(". PostHog allows %1 an hour for one key, so Tidewick checks less often with more "
                           "islands")
                .arg(QueryBudget::publishedQueriesPerHour);
    // A budget at or above the default adds no clause. The full stop comes last because either
    // optional part may be absent.
    if (budgetPerHour < QueryBudget::defaultQueriesPerHour)
        text += QStringLiteral(", and keeps under %1 an hour for now because PostHog refused some").arg(budgetPerHour);
    return text + QLatin1Char('.');
}

QString SettingsLabels::keyStorageFooter(const QString& storeName)
{
    return QStringLiteral("Stored in ") + storeName
        + QStringLiteral(". Use `query:read` + `project:read` scopes to auto-import projects.");
}

QString SettingsLabels::removedIsland(const QString& name)
{
    // The name goes in as it is: a "%1" typed into it is not replaced again.
    return QStringLiteral("Removed “%1”").arg(name);
}

std::optional<QUrl> SettingsLabels::apiKeysPage(const PostHogInstance& instance)
{
    return instance.url({QStringLiteral("settings"), QStringLiteral("user-api-keys")});
}

QString SettingsLabels::unreadableIslands(const SettingsStore::UnreadableApps& unreadable)
{
    const QString where = unreadable.location.isEmpty() ? QStringLiteral("the preference file") : unreadable.location;
    // One arg call with all three texts fills the places in a single pass. Chained calls would
    // search the inserted reason too, so a "%2" inside it would swallow the location.
    return QStringLiteral("Your islands could not be read (%1). What was stored stays in %2, and is copied to "
                          "“%3” there before the islands are saved again.")
        .arg(unreadable.reason, where, unreadable.backupKey);
}

} // namespace tidewick
