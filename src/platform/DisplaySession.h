#pragma once

// Choosing the display connection before the application object exists.

namespace tidewick {

/// On a Wayland session with XWayland, asks Qt for its X11 platform (the panel needs global window
/// positions, which Wayland gives no ordinary window); returns whether it did, so the caller can say
/// so once in the log. An explicit QT_QPA_PLATFORM is left alone. Call before QApplication exists.
bool preferX11OnWayland();

} // namespace tidewick
