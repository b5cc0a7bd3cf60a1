#pragma once

// A full-precision text of an instant for debug output and test failures, where two instants that differ
// by microseconds must not print alike.

#include "core/TimePoint.h"

#include <QString>

namespace tidewick {

/// The instant in UTC as ISO 8601 with six fraction digits, e.g. "2024-05-01T12:00:00.000001Z".
QString isoTextWithMicroseconds(TimePoint t);

} // namespace tidewick
