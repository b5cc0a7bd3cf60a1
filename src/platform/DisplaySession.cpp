#include "platform/DisplaySession.h"

#include <QByteArray>
#include <QtGlobal>

namespace tidewick {

bool preferX11OnWayland()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    return qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
}

void preferDirectImageTransfer()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}

bool prepareDisplayConnection()
{
    preferDirectImageTransfer();
    return preferX11OnWayland();
}

} // namespace tidewick
