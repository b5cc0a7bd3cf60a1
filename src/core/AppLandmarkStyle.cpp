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
    return {AppLandmarkStyle::bookshop, AppLandmarkStyle::observatory, AppLandmarkStyle::studio,
        AppLandmarkStyle::arcade, AppLandmarkStyle::rocket};
}

QDebug operator<<(QDebug debug, AppLandmarkStyle landmark)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "AppLandmarkStyle(" << rawValue(landmark) << ')';
    return debug;
}

} // namespace tidewick
