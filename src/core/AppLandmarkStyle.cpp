/*
 * Maps each landmark to its saved word and its emoji with one switch apiece, and reads a word back
 * by trying the first mapping on each entry of the full list. A new landmark needs a branch in
 * both switches and an entry in the list; missing from the list, its word would be written but not
 * recognised when read.
 */
#include "core/AppLandmarkStyle.h"

#include <QDebug>

namespace tidewick {

QString rawValue(AppLandmarkStyle landmark)
{
    switch (landmark) {
    case AppLandmarkStyle::bookshop:
        return QStringLiteral("bookshop");
    case AppLandmarkStyle::observatory:
        return QStringLiteral("observatory");
    case AppLandmarkStyle::studio:
        return QStringLiteral("studio");
    case AppLandmarkStyle::arcade:
        return QStringLiteral("arcade");
    case AppLandmarkStyle::rocket:
        return QStringLiteral("rocket");
    }
    // Only a value outside the enum gets here. The switch has no default, so compilers that check
    // enum switches can warn about a forgotten case.
    return {};
}

std::optional<AppLandmarkStyle> appLandmarkStyleFromRawValue(const QString& raw)
{
    for (AppLandmarkStyle landmark : allAppLandmarkStyles()) {
        if (rawValue(landmark) == raw)
            return landmark;
    }
    return std::nullopt;
}

QList<AppLandmarkStyle> allAppLandmarkStyles()
{
    // Written by hand, so it has to be kept in step with the enum, order included.
    return {AppLandmarkStyle::bookshop, AppLandmarkStyle::observatory, AppLandmarkStyle::studio,
        AppLandmarkStyle::arcade, AppLandmarkStyle::rocket};
}

QDebug operator<<(QDebug debug, AppLandmarkStyle landmark)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "AppLandmarkStyle(" << rawValue(landmark) << ')';
    return debug;
}

QString landmarkEmoji(AppLandmarkStyle landmark)
{
    switch (landmark) {
    case AppLandmarkStyle::bookshop:
        return QStringLiteral("📖");
    case AppLandmarkStyle::observatory:
        return QStringLiteral("🔭");
    case AppLandmarkStyle::studio:
        return QStringLiteral("🎨");
    case AppLandmarkStyle::arcade:
        // With the emoji presentation selector, or some fonts draw a black-and-white joystick.
        return QStringLiteral("\U0001F579\uFE0F");
    case AppLandmarkStyle::rocket:
        return QStringLiteral("🚀");
    }
    return {};
}

} // namespace tidewick
