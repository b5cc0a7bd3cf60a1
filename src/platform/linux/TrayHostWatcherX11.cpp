// The X11 half of TrayHostWatcher: an embedding tray owns the selection _NET_SYSTEM_TRAY_S<screen>.

#include "platform/TrayHostWatcher.h"

#include "platform/linux/X11Connection.h"

namespace tidewick {

bool TrayHostWatcher::isEmbeddingTrayRunning()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return false;
    return anyScreenSelectionOwned(connection, "_NET_SYSTEM_TRAY_S");
}

} // namespace tidewick
