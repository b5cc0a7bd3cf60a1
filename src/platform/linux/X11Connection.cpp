/*
 * Finds the xcb connection Qt itself uses and answers two questions over such a connection: which
 * root window belongs to the screen in DISPLAY, and whether a selection that exists once per
 * screen has an owner. Both helpers use the connection without a null check, so a caller tests the
 * result of qtX11Connection() first. Nothing is cached, and the selection lookup waits for up to
 * two replies per screen.
 */
#include "platform/linux/X11Connection.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tidewick {

xcb_connection_t* qtX11Connection()
{
    // The native interface alone is no proof: the offscreen plugin offers it too, with no connection.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t qtX11Root(xcb_connection_t* connection)
{
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // A null name makes xcb read DISPLAY, and 0 means it could not be parsed. ":0.1" gives screen
    // 1.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Stops at the last root if the number is too high: with two screens, screen 5 ends at the
    // second.
    for (int i = 0; i < screen && roots.rem > 1; ++i)
        xcb_screen_next(&roots);
    return roots.data->root;
}

bool anyScreenSelectionOwned(xcb_connection_t* connection, const char* prefix)
{
    const int screenCount = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screenCount; ++screen) {
        const QByteArray name = prefix + QByteArray::number(screen);
        // The 1 is only_if_exists: asking must not create the atom.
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
