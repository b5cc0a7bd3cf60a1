#include "settings_ui/SettingsLabels.h"

namespace tidewick {

QString SettingsLabels::hostLabel(PostHogHost host)
{
    switch (host) {
    case PostHogHost::us:
        return QStringLiteral("US Cloud");
    case PostHogHost::eu:
        return QStringLiteral("EU Cloud");
    }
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

QString SettingsLabels::keyStorageFooter()
{
    // The key goes wherever KeychainHelper puts it; the footer names that place in the desktop's words.
#ifdef Q_OS_MACOS
    const QString place = QStringLiteral("macOS Keychain");
#else
    const QString place = QStringLiteral("the system keyring");
#endif
    return QStringLiteral("Stored in ") + place
        + QStringLiteral(". Use `query:read` + `project:read` scopes to auto-import projects.");
}

QString SettingsLabels::apiKeysPageAddress(PostHogHost host)
{
    return QStringLiteral("https://") + rawValue(host) + QStringLiteral("/settings/user-api-keys");
}

} // namespace tidewick
