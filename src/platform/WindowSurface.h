#pragma once

// Writing a window's pixels straight into its backing store and sending them, outside a paint event,
// for a view that keeps its own picture and knows which of its pixels changed. A paint event costs a
// translucent window more than the copy: Qt clears the repainted area to transparent first, and with
// shared memory it waits for a round trip to the display server before every paint that touches the
// pixels sent last. Here the round trip's question goes out with the pixels themselves, in the same
// batch, and the next write waits only if its answer has not come yet, which at 60 frames a second it
// always has: one wake-up of the server a frame fewer, and no wait in the program.

#include <QImage>
#include <QRegion>

#include <cstdint>

class QBackingStore;
class QWindow;

namespace tidewick {

class WindowSurface
{
public:
    /// The pixels of `store` (in device pixels), safe to write once the display server has read every
    /// pixel sent through this surface before; null when `store` holds no image to write into.
    QImage* pixels(QBackingStore* store);

    /// Sends `region` (in the window's coordinates) of the pixels of `store` to `window`'s screen.
    void send(QBackingStore* store, QWindow* window, const QRegion& region);

private:
    std::uint32_t m_marker = 0; // the round trip sent after the last pixels
    bool m_markerPending = false;
};

/// Asks the display server a question that it answers once it has handled everything sent before;
/// returns its sequence number, or nothing where the pixels sent need no waiting for (no X11).
bool sendDisplayMarker(std::uint32_t* sequence);

/// Waits for the answer to the question sent with sendDisplayMarker() (at once if it has come).
void awaitDisplayMarker(std::uint32_t sequence);

} // namespace tidewick
