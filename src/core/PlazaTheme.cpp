/*
 * Maps each theme to its stored name and its display name, and a stored name back to its theme.
 * The way back has no table of its own: it walks allPlazaThemes and compares rawValue, so a new
 * theme needs a case in both switches and a place in that list.
 */
#include "core/PlazaTheme.h"

#include <QDebug>

namespace tidewick {

QString rawValue(PlazaTheme theme)
{
    switch (theme) {
    case PlazaTheme::shopStreet:
        return QStringLiteral("street");
    case PlazaTheme::floatingIslands:
        return QStringLiteral("islands");
    case PlazaTheme::cozyCafe:
        return QStringLiteral("cafe");
    }
    return {};
}

QString displayName(PlazaTheme theme)
{
    switch (theme) {
    case PlazaTheme::shopStreet:
        return QStringLiteral("Shop Street");
    case PlazaTheme::floatingIslands:
        return QStringLiteral("Floating Islands");
    case PlazaTheme::cozyCafe:
        return QStringLiteral("Cozy Café");
    }
    return {};
}

std::optional<PlazaTheme> plazaThemeFromRawValue(const QString& raw)
{
    // The comparison is exact, so "Street" with a capital finds nothing.
    for (PlazaTheme theme : allPlazaThemes()) {
        if (rawValue(theme) == raw)
            return theme;
    }
    return std::nullopt;
}

QList<PlazaTheme> allPlazaThemes()
{
    return {PlazaTheme::shopStreet, PlazaTheme::floatingIslands, PlazaTheme::cozyCafe};
}

QDebug operator<<(QDebug debug, PlazaTheme theme)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "PlazaTheme(" << rawValue(theme) << ')';
    return debug;
}

} // namespace tidewick
