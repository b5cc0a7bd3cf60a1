// The X11 half of DisplaySession: whether the X server Qt is about to use answers.

#include "platform/DisplaySession.h"

#include <QByteArray>
#include <QtGlobal>

#include <xcb/xcb.h>

namespace tidewick {

QString missingDisplayReason()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return {};
    // Only the connection is tried: the answer costs one round trip, and Qt opens its own afterwards.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reachable)
        return {};
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString what = display.isEmpty() ? QStringLiteral("DISPLAY is not set")
                                           : QStringLiteral("the X display %1 does not answer").arg(display);
    return QStringLiteral("Tidewick needs an X11 display (%1); in a Wayland session it runs through XWayland.")
        .arg(what);
}

} // namespace tidewick
