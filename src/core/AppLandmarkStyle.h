#pragma once

// The building drawn for an island in the diorama. Persisted as its raw value.

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

class QDebug;

namespace tidewick {

enum class AppLandmarkStyle
{
    bookshop,
    observatory,
    studio,
    arcade,
    rocket
};

/// The persisted name of the landmark, the same word as the case.
QString rawValue(AppLandmarkStyle landmark);

/// The landmark whose raw value is exactly `raw`, or nothing for any other text.
std::optional<AppLandmarkStyle> appLandmarkStyleFromRawValue(const QString& raw);

/// Every landmark in declaration order; new islands pick theirs by position in this list.
QList<AppLandmarkStyle> allAppLandmarkStyles();

/// The emoji that stands for the landmark on name tags and in the settings lists.
QString landmarkEmoji(AppLandmarkStyle landmark);

/// Writes the raw value, for readable debug output.
QDebug operator<<(QDebug debug, AppLandmarkStyle landmark);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::AppLandmarkStyle)
