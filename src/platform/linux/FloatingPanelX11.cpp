// The X11 half of FloatingPanel: the window flags of an unmanaged panel and the compositor check.

#include "platform/FloatingPanel.h"

#include "platform/linux/X11Connection.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tidewick {

Qt::WindowFlags FloatingPanel::windowFlags()
{
    // Tool keeps the panel out of task bars and window cycling; DoesNotAcceptFocus makes Qt refuse any
    // activation request, which for an unmanaged window would otherwise grab the keyboard focus.
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
        | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
}

bool FloatingPanel::canBeTransparent()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return true; // not X11: the platform composites on its own
    // A compositing manager owns the selection _NET_WM_CM_S<n> of the screen it composites.
    const int screenCount = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screenCount; ++screen) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        if (!atom)
            continue;
        const xcb_atom_t selection = atom->atom;
        std::free(atom);
        if (selection == XCB_ATOM_NONE)
            continue; // nobody ever interned it, so nobody owns it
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
