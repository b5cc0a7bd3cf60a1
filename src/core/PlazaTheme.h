#pragma once

// The look of the diorama. Persisted as its raw value ("street", "islands", "cafe").

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

class QDebug;

namespace tidewick {

enum class PlazaTheme
{
    shopStreet,
    floatingIslands,
    cozyCafe
};

/// The persisted name of the theme: "street", "islands" or "cafe".
QString rawValue(PlazaTheme theme);

/// The theme's name as people read it: "Floating Islands", "Shop Street" or "Cozy Café".
QString displayName(PlazaTheme theme);

/// The theme whose raw value is exactly `raw`, or nothing for any other text.
std::optional<PlazaTheme> plazaThemeFromRawValue(const QString& raw);

/// Every theme in declaration order.
QList<PlazaTheme> allPlazaThemes();

/// Writes the raw value, for readable debug output.
QDebug operator<<(QDebug debug, PlazaTheme theme);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::PlazaTheme)
