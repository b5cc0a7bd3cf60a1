#include "platform/linux/X11Connection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace tidewick {

xcb_connection_t* qtX11Connection()
{
    // The native interface alone is no proof: the offscreen plugin offers it too, with no connection.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace tidewick
