#pragma once

// The compact bar's room for an event name: at most 14 user-perceived characters.

#include <QString>

namespace tidewick {

/// `displayName` whole when it has at most 14 grapheme clusters, otherwise its first 13 followed by
/// "…", so a flag or an accented letter is never cut in half.
QString shortName(const QString& displayName);

} // namespace tidewick
