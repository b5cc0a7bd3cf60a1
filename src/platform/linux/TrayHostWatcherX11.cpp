// The X11 half of TrayHostWatcher: an embedding tray owns the selection _NET_SYSTEM_TRAY_S<screen>.

#include "platform/TrayHostWatcher.h"

#include "platform/linux/SelectionOwnerWatcher.h"
#include "platform/linux/X11Connection.h"

namespace tidewick {

namespace {

constexpr const char* kSelectionPrefix = "_NET_SYSTEM_TRAY_S";

} // namespace

bool TrayHostWatcher::isEmbeddingTrayRunning()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return false;
    return anyScreenSelectionOwned(connection, kSelectionPrefix);
}

void TrayHostWatcher::watchEmbeddingTrays()
{
    auto* watcher = new SelectionOwnerWatcher(kSelectionPrefix, this);
    connect(watcher, &SelectionOwnerWatcher::ownerChanged, this, &TrayHostWatcher::embeddingTrayMayHaveChanged);
}

} // namespace tidewick
