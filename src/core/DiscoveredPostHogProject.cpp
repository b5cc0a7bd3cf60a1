/*
 * Formats a project for debug output and puts the caller's stream settings back afterwards.
 */
#include "core/DiscoveredPostHogProject.h"

#include <QDebug>

namespace tidewick {

QDebug operator<<(QDebug debug, const DiscoveredPostHogProject& project)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "DiscoveredPostHogProject(" << project.id << ", " << project.name << ')';
    return debug;
}

} // namespace tidewick
