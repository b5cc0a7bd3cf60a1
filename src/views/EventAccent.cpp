/*
 * Maps an event's name to a fixed colour by exact, case-sensitive comparison; a name that matches
 * nothing, even an empty one, falls through to green.
 */
#include "views/EventAccent.h"

namespace tidewick {

QColor accentColor(const PostHogEvent& event)
{
    const QString& name = event.eventName;
    if (name == QLatin1String("$pageview"))
        return QColor::fromRgbF(0.36f, 0.72f, 1.0f);
    if (name == QLatin1String("$rageclick") || name == QLatin1String("$exception"))
        return QColor::fromRgbF(1.0f, 0.42f, 0.42f);
    if (name == QLatin1String("$autocapture"))
        return QColor::fromRgbF(0.68f, 0.56f, 1.0f);
    return QColor::fromRgbF(0.32f, 0.88f, 0.56f);
}

} // namespace tidewick
