// The X11 half of WindowSurface: the round trip sent after the pixels. Qt sends a window's pixels
// through shared memory, which the X server reads when it handles the request, not when it arrives.

#include "platform/WindowSurface.h"

#include "platform/linux/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace tidewick {

bool sendDisplayMarker(std::uint32_t* sequence)
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return false;
    *sequence = xcb_get_input_focus(connection).sequence;
    xcb_flush(connection);
    return true;
}

void awaitDisplayMarker(std::uint32_t sequence)
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus_cookie_t {sequence}, nullptr));
}

} // namespace tidewick
