/*
 * Gives each hide choice its menu wording; a value outside the enum yields a null string.
 */
#include "core/HideChoice.h"

namespace tidewick {

QString hideChoiceTitle(HideChoice choice)
{
    switch (choice) {
    case HideChoice::forThirtyMinutes:
        return QStringLiteral("Hide for 30 minutes");
    case HideChoice::untilQuiet:
        return QStringLiteral("Hide until quiet");
    }
    return {};
}

} // namespace tidewick
