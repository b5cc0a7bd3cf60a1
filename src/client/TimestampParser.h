#pragma once

// Reads the service's event timestamps: RFC 3339 date-times with any number of fraction digits and
// "Z" or a ±hh:mm offset, and two zone-less patterns that older answers use, read as UTC.

#include "core/TimePoint.h"

#include <QString>

#include <optional>

namespace tidewick {

/// The instant a timestamp text names, trying RFC 3339 with and without fraction, then
/// "yyyy-MM-dd HH:mm:ss.SSSSSS" and "yyyy-MM-dd HH:mm:ss" in UTC; no value when none of them reads it.
/// Fraction digits beyond the sixth are cut off (the program keeps microseconds).
std::optional<TimePoint> parseTimestamp(const QString& text);

} // namespace tidewick
