#pragma once

// Choosing the display connection before the application object exists.

#include <QString>

namespace tidewick {

/// On a Wayland session with XWayland, asks Qt for its X11 platform (the panel needs global window
/// positions, which Wayland gives no ordinary window); returns whether it did, so the caller can say
/// so once in the log. An explicit QT_QPA_PLATFORM is left alone. Call before QApplication exists.
bool preferX11OnWayland();

// Window pixels reach the X server through shared memory (Qt's default) where the server offers it. Qt
// makes that choice once for the whole connection. Measured side by side with the panel in every
// state, shared memory costs the resting bar nothing noticeable (it sends a few thousand pixels ten
// times a second) and saves an open diorama at twice the density two thirds of the X server's work.

/// The above, as the programs start; returns whether the program runs through XWayland.
bool prepareDisplayConnection();

/// Returns once the display server has handled every request the program sent before the call (the
/// pixels of the last flushed frame included). A round trip: for measurements, not for painting.
void waitForDisplayServer();

/// Why Qt's X11 platform, which the program will use, cannot start: a sentence for the user, or an
/// empty text when an X server answers or another platform was asked for (QT_QPA_PLATFORM). Qt's own
/// answer to a missing display is an abort with a page about plugins. Call after the two above.
QString missingDisplayReason();

} // namespace tidewick
