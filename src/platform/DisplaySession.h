#pragma once

// Choosing the display connection before the application object exists.

#include <QString>

namespace tidewick {

/// On a Wayland session with XWayland, asks Qt for its X11 platform (the panel needs global window
/// positions, which Wayland gives no ordinary window); returns whether it did, so the caller can say
/// so once in the log. An explicit QT_QPA_PLATFORM is left alone. Call before QApplication exists.
bool preferX11OnWayland();

/// Asks Qt's X11 backend to send window pixels with its requests instead of through shared memory.
/// The panel's resting frames are a few thousand pixels each, and handing each over in shared memory
/// (then waiting for the server to take it) costs more than the pixels themselves: about a quarter of
/// such a frame, measured. An explicit QT_XCB_NO_MITSHM is left alone. Call before QApplication exists.
void preferDirectImageTransfer();

/// Both of the above, as the programs start; returns whether the program runs through XWayland.
bool prepareDisplayConnection();

/// Returns once the display server has handled every request the program sent before the call (the
/// pixels of the last flushed frame included). A round trip: for measurements, not for painting.
void waitForDisplayServer();

/// Why Qt's X11 platform, which the program will use, cannot start: a sentence for the user, or an
/// empty text when an X server answers or another platform was asked for (QT_QPA_PLATFORM). Qt's own
/// answer to a missing display is an abort with a page about plugins. Call after the two above.
QString missingDisplayReason();

} // namespace tidewick
