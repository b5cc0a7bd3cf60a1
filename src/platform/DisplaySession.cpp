/*
 * Selects Qt's xcb platform through the environment when both display variables are non-empty.
 */
#include "platform/DisplaySession.h"

#include <QByteArray>
#include <QtGlobal>

namespace tidewick {

bool preferX11OnWayland()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // A second call also stops here, since the first one's setting counts.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    return qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
}

bool prepareDisplayConnection()
{
    return preferX11OnWayland();
}

} // namespace tidewick
