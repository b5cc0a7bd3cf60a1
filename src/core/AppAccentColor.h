#pragma once

// The colour of an island, with a darker companion for roof sides and glows. Persisted as its raw value.

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

class QDebug;

namespace tidewick {

enum class AppAccentColor
{
    coral,
    indigo,
    mint,
    amber,
    sky,
    rose
};

/// The persisted name of the colour, the same word as the case.
QString rawValue(AppAccentColor accent);

/// The colour whose raw value is exactly `raw`, or nothing for any other text.
std::optional<AppAccentColor> appAccentColorFromRawValue(const QString& raw);

/// Every colour in declaration order; new islands pick theirs by position in this list.
QList<AppAccentColor> allAppAccentColors();

/// The island's accent (sRGB, opaque) as shown in the compact bar, the diorama and the settings lists.
QColor color(AppAccentColor accent);

/// The darker companion of the accent (sRGB, opaque): shop roof sides and the landmark glow.
QColor roofShadow(AppAccentColor accent);

/// Writes the raw value, for readable debug output.
QDebug operator<<(QDebug debug, AppAccentColor accent);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::AppAccentColor)
