#pragma once

// Qt's own connection to the X server, for the services that only exist on X11. Under any other
// platform plugin (Wayland, offscreen, VNC…) there is none, and those services take their do-nothing
// form instead of talking to a connection that is not there.

#include <cstdint>

struct xcb_connection_t;

namespace tidewick {

/// Qt's xcb connection, or null when the application does not run on the xcb platform.
xcb_connection_t* qtX11Connection();

/// The root window of the screen named in DISPLAY, which Qt's connection talks to.
std::uint32_t qtX11Root(xcb_connection_t* connection);

/// Whether any screen's selection named `prefix` followed by the screen number has an owner: how the
/// X11 conventions announce a compositor (_NET_WM_CM_S) or an embedding tray (_NET_SYSTEM_TRAY_S).
bool anyScreenSelectionOwned(xcb_connection_t* connection, const char* prefix);

} // namespace tidewick
