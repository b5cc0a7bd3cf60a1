#pragma once

// Writing a window's pixels straight into its backing store and sending them, outside a paint event,
// for a view that keeps its own picture and knows which of its pixels changed. A paint event costs a
// translucent window more than the copy: Qt clears the repainted area to transparent first, and with
// shared memory it waits for a round trip to the display server before every paint that touches the
// pixels sent last.
//
// Where the display server takes pixels from shared memory, the surface sends them through memory of
// its own, a ring the changed rectangles are copied into one after another: the server reads a
// rectangle when it handles the request, not when it arrives, so a place in the ring is written again
// only once the server has answered a question sent after the pixels that were there. The ring holds
// several frames, so that question goes out every few frames, with the pixels, and its answer is
// there long before it is needed: no wait in the program and fewer wake-ups on both sides. A frame of
// a few thousand bytes goes inside its request instead, and needs neither ring nor question; so do all
// the frames of a view that sends only small ones, whatever their density makes of them. The pixels
// of the backing store stay those Qt sends itself (on an expose, or a repaint of the rest of the
// window), so they are written only once Qt's own sending since the last answer is known to be done.

#include <QImage>
#include <QRegion>

#include <memory>

class QBackingStore;
class QWindow;

namespace tidewick {

class WindowSurface
{
public:
    /// What a view sends: running frames over much of its window, which take the ring, or only small
    /// ones (a bar's figure a tenth of a second apart), which go inside their requests and never make
    /// the ring: a megabyte kept for a few kilobytes while the big frames are stopped.
    enum class Frames
    {
        large,
        small,
    };

    explicit WindowSurface(Frames frames = Frames::large);
    ~WindowSurface();
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    /// The pixels of `store` (in device pixels), safe to write once the display server has read every
    /// pixel sent from them before; null when `store` holds no image to write into.
    QImage* pixels(QBackingStore* store);

    /// Sends `region` (in the window's coordinates) of the pixels of `store` to `window`'s screen.
    void send(QBackingStore* store, QWindow* window, const QRegion& region);

    /// Gives back the memory the sending keeps (the view is hidden for a while); the next big frame
    /// makes it again.
    void release();

private:
    class Channel; // the display server's side, defined by the operating system's folder
    // One for every surface of the program: what one surface sends, another would otherwise take for
    // Qt's own sending, and wait for the server before every frame.
    std::shared_ptr<Channel> m_channel;
    Frames m_frames;
    static std::shared_ptr<Channel> sharedChannel();
};

} // namespace tidewick
