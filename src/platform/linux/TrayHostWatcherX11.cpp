// The X11 half of TrayHostWatcher: an embedding tray owns the selection _NET_SYSTEM_TRAY_S<screen>.

#include "platform/TrayHostWatcher.h"

#include "platform/linux/X11Connection.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tidewick {

bool TrayHostWatcher::isEmbeddingTrayRunning()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return false;
    const int screenCount = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screenCount; ++screen) {
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        if (!atom)
            continue;
        const xcb_atom_t selection = atom->atom;
        std::free(atom);
        if (selection == XCB_ATOM_NONE)
            continue;
        xcb_get_selection_owner_reply_t* owner
            = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
        const bool owned = owner && owner->owner != XCB_NONE;
        std::free(owner);
        if (owned)
            return true;
    }
    return false;
}

} // namespace tidewick
