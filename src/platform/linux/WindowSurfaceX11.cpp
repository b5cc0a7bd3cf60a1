// The X11 side of WindowSurface. The ring is a memory file shared with the X server (MIT-SHM with file
// descriptors); the question whose answer says the server has handled everything sent before it is
// GetInputFocus, the cheapest request with a reply. Without shared memory files (or without X11) the
// pixels go through Qt's own flush, followed by the same question where there is a server to ask.

#include "platform/WindowSurface.h"

#include "platform/linux/X11Connection.h"

#include <QBackingStore>
#include <QPaintDevice>
#include <QWindow>

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace tidewick {

namespace {

// Bytes of the ring: several frames of the stage's changes at twice the density (about 200 kB each).
constexpr std::uint64_t ringBytes = std::uint64_t {1} << 20;
// A question goes out once this many bytes went into the ring since the last one: every few frames,
// and at least half a ring before those bytes are written again, by when its answer has long come.
constexpr std::uint64_t markerBytes = ringBytes / 2;
// Frames of up to this many bytes (the bar's figure, a few thousand) go inside the request: the server
// has them once it has the request, so there is nothing to wait for and no ring to keep.
constexpr std::uint64_t inlineBytes = 16 * 1024;
// The same for a view of small frames, whose pixels grow with the density (the bar's figure and dot are
// about 23 kB at twice it): well inside the smallest request a server must take, and far below what
// the ring would keep for them.
constexpr std::uint64_t smallFramesInlineBytes = 128 * 1024;

// Whether the server takes shared memory as file descriptors, and its pixels as this machine lays out
// 32-bit words (the backing store's pixels are copied as they are).
bool sharedMemoryFilesOffered(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    if (xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    xcb_shm_query_version_reply_t* version
        = xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    const bool files = version && (version->major_version > 1 || version->minor_version >= 2);
    std::free(version);
    return files;
}

} // namespace

class WindowSurface::Channel
{
public:
    Channel()
        : m_connection(qtX11Connection())
    { }

    ~Channel() { release(); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Before Qt's pixels are written: everything Qt sent from them has been read.
    void awaitQtPixels()
    {
        if (!m_connection)
            return;
        // A request that asks nothing, and goes out with this frame's: its number tells whether Qt sent
        // any of its own since ours.
        own(xcb_no_operation(m_connection).sequence);
        if (m_qtMaySend)
            ask();
        if (m_qtMarker > m_answered)
            awaitAnswer(m_qtMarker);
    }

    void send(QBackingStore* store, QWindow* window, const QRegion& region, Frames frames)
    {
        if (!sendThroughRing(store, window, region, frames)) {
            store->flush(region, window);
            m_qtMaySend = true;
        }
        if (!m_connection)
            return;
        // Qt's pixels sent just now (this call's, or a paint's just before it) are covered by a question
        // after them; the ring's by one every few frames.
        if (m_qtMaySend || m_written - m_markedAt >= markerBytes)
            ask(false);
        xcb_flush(m_connection);
    }

    void release()
    {
        if (!m_memory)
            return;
        if (m_connection) {
            awaitAnswer(m_asked);
            xcb_shm_detach(m_connection, m_segment);
            if (m_gc)
                xcb_free_gc(m_connection, m_gc);
            xcb_flush(m_connection);
        }
        munmap(m_memory, ringBytes);
        m_memory = nullptr;
        m_gc = 0;
        m_gcDepth = 0;
        m_drawable = 0;
        m_written = m_read = m_markedAt = 0;
    }

private:
    struct Marker
    {
        std::uint64_t number; // the how-manieth question
        unsigned int sequence; // its request's
        std::uint64_t written; // bytes of the ring sent before it
    };

    // Sends the rectangles inside the requests or through the ring; false where it cannot (no shared
    // memory files, pixels not of 32 bits, a frame too big for the ring), and then nothing was sent.
    bool sendThroughRing(QBackingStore* store, QWindow* window, const QRegion& region, Frames frames)
    {
        QPaintDevice* device = store->paintDevice();
        if (!device || device->devType() != QInternal::Image || !prepare(window))
            return false;
        const QImage& image = *static_cast<const QImage*>(device);
        if (image.depth() != 32)
            return false;
        const double scale = image.devicePixelRatio();
        QRegion pixels;
        for (const QRect& points : region)
            pixels += QRectF(QPointF(points.topLeft()) * scale, QSizeF(points.size()) * scale).toAlignedRect();
        pixels &= image.rect();
        std::uint64_t bytes = 0;
        for (const QRect& rect : pixels)
            bytes += static_cast<std::uint64_t>(rect.width()) * static_cast<std::uint64_t>(rect.height()) * 4;
        if (bytes <= (frames == Frames::small ? smallFramesInlineBytes : inlineBytes)) {
            for (const QRect& rect : pixels)
                putInline(image, rect);
            return true;
        }
        if (frames == Frames::small || bytes > ringBytes / 2 || (!m_memory && !makeRing()))
            return false;
        for (const QRect& rect : pixels)
            put(image, rect);
        return true;
    }

    // The ring and a graphics context of `window`'s depth, made when first needed.
    bool prepare(QWindow* window)
    {
        if (!m_connection)
            return false;
        const auto drawable = static_cast<xcb_window_t>(window->winId());
        if (drawable != m_drawable) {
            xcb_get_geometry_reply_t* geometry
                = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, drawable), nullptr);
            if (!geometry)
                return false;
            const std::uint8_t depth = geometry->depth;
            std::free(geometry);
            if (depth != m_gcDepth) {
                if (m_gc)
                    xcb_free_gc(m_connection, m_gc);
                m_gc = xcb_generate_id(m_connection);
                const std::uint32_t noExposures = 0;
                xcb_create_gc(m_connection, m_gc, drawable, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
                m_gcDepth = depth;
            }
            m_drawable = drawable;
        }
        return true;
    }

    bool makeRing()
    {
        if (m_unavailable || !sharedMemoryFilesOffered(m_connection)) {
            m_unavailable = true;
            return false;
        }
        const int file = memfd_create("tidewick-pixels", MFD_CLOEXEC);
        if (file < 0)
            return false;
        void* memory = MAP_FAILED;
        if (ftruncate(file, static_cast<off_t>(ringBytes)) == 0)
            memory = mmap(nullptr, ringBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (memory == MAP_FAILED) {
            close(file);
            return false;
        }
        const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
        // The request takes the descriptor and closes it once sent.
        xcb_generic_error_t* error
            = xcb_request_check(m_connection, xcb_shm_attach_fd_checked(m_connection, segment, file, 1));
        if (error) {
            std::free(error);
            munmap(memory, ringBytes);
            return false;
        }
        m_memory = static_cast<std::uint8_t*>(memory);
        m_segment = segment;
        return true;
    }

    void putInline(const QImage& image, const QRect& rect)
    {
        const auto rowBytes = static_cast<std::size_t>(rect.width()) * 4;
        m_scratch.resize(rowBytes * static_cast<std::size_t>(rect.height()));
        std::uint8_t* target = m_scratch.data();
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            std::memcpy(target, image.constScanLine(y) + static_cast<std::ptrdiff_t>(rect.left()) * 4, rowBytes);
            target += rowBytes;
        }
        own(xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_drawable, m_gc,
            static_cast<std::uint16_t>(rect.width()), static_cast<std::uint16_t>(rect.height()),
            static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()), 0, m_gcDepth,
            static_cast<std::uint32_t>(m_scratch.size()), m_scratch.data())
                .sequence);
    }

    void put(const QImage& image, const QRect& rect)
    {
        const auto rowBytes = static_cast<std::uint64_t>(rect.width()) * 4;
        const std::uint64_t bytes = rowBytes * static_cast<std::uint64_t>(rect.height());
        // A rectangle lies in one piece: one that would pass the ring's end starts at its beginning.
        if (m_written % ringBytes + bytes > ringBytes)
            m_written += ringBytes - m_written % ringBytes;
        if (m_written + bytes > ringBytes)
            awaitRead(m_written + bytes - ringBytes);
        const std::uint64_t offset = m_written % ringBytes;
        std::uint8_t* target = m_memory + offset;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            std::memcpy(target, image.constScanLine(y) + static_cast<std::ptrdiff_t>(rect.left()) * 4, rowBytes);
            target += rowBytes;
        }
        own(xcb_shm_put_image(m_connection, m_drawable, m_gc, static_cast<std::uint16_t>(rect.width()),
            static_cast<std::uint16_t>(rect.height()), 0, 0, static_cast<std::uint16_t>(rect.width()),
            static_cast<std::uint16_t>(rect.height()), static_cast<std::int16_t>(rect.x()),
            static_cast<std::int16_t>(rect.y()), m_gcDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment,
            static_cast<std::uint32_t>(offset))
                .sequence);
        m_written += bytes;
    }

    // Until the server has read the ring's first `bytes` sent (its write position counts them all).
    void awaitRead(std::uint64_t bytes)
    {
        collectAnswers();
        if (m_read >= bytes)
            return;
        if (m_markedAt < bytes)
            ask();
        while (m_read < bytes && !m_markers.empty())
            awaitAnswer(m_markers.front().number);
    }

    // Sends the question; with `flush`, at once.
    void ask(bool flush = true)
    {
        const unsigned int sequence = xcb_get_input_focus(m_connection).sequence;
        own(sequence);
        m_markers.push_back({++m_asked, sequence, m_written});
        m_markedAt = m_written;
        if (m_qtMaySend) {
            m_qtMarker = m_asked;
            m_qtMaySend = false;
        }
        if (flush)
            xcb_flush(m_connection);
    }

    // Notes a request sent here; one numbered past the one after the last was sent by Qt in between.
    void own(unsigned int sequence)
    {
        if (sequence != m_lastOwn + 1)
            m_qtMaySend = true;
        m_lastOwn = sequence;
    }

    // Takes the answers that have come, without waiting.
    void collectAnswers()
    {
        while (!m_markers.empty()) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (!xcb_poll_for_reply(m_connection, m_markers.front().sequence, &reply, &error))
                return;
            std::free(reply);
            std::free(error);
            answered(m_markers.front());
        }
    }

    // Waits for the answers up to question `number`.
    void awaitAnswer(std::uint64_t number)
    {
        while (!m_markers.empty() && m_markers.front().number <= number) {
            std::free(xcb_get_input_focus_reply(
                m_connection, xcb_get_input_focus_cookie_t {m_markers.front().sequence}, nullptr));
            answered(m_markers.front());
        }
    }

    void answered(const Marker& marker)
    {
        m_answered = marker.number;
        m_read = marker.written;
        m_markers.pop_front();
    }

    xcb_connection_t* m_connection;
    bool m_unavailable = false; // no shared memory files: Qt's flush it is, for all but small frames
    std::vector<std::uint8_t> m_scratch; // a small frame's rectangle, row after row
    std::uint8_t* m_memory = nullptr; // the ring
    xcb_shm_seg_t m_segment = 0;
    xcb_window_t m_drawable = 0;
    xcb_gcontext_t m_gc = 0;
    std::uint8_t m_gcDepth = 0;
    std::uint64_t m_written = 0; // bytes sent through the ring: its write position
    std::uint64_t m_read = 0; // of those, read by the server for certain
    std::uint64_t m_markedAt = 0; // bytes sent when the last question went out
    std::deque<Marker> m_markers; // questions not answered yet, oldest first
    std::uint64_t m_asked = 0; // questions sent
    std::uint64_t m_answered = 0; // the last of them answered
    std::uint64_t m_qtMarker = 0; // the question after Qt's last sending
    bool m_qtMaySend = true; // Qt may have sent its pixels since the last question: it sent requests
    unsigned int m_lastOwn = 0; // the number of the last request sent here
};

std::shared_ptr<WindowSurface::Channel> WindowSurface::sharedChannel()
{
    static std::weak_ptr<Channel> shared;
    std::shared_ptr<Channel> channel = shared.lock();
    if (!channel) {
        channel = std::make_shared<Channel>();
        shared = channel;
    }
    return channel;
}

WindowSurface::WindowSurface(Frames frames)
    : m_frames(frames)
{ }

WindowSurface::~WindowSurface() = default;

QImage* WindowSurface::pixels(QBackingStore* store)
{
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    if (!m_channel)
        m_channel = sharedChannel();
    m_channel->awaitQtPixels();
    return static_cast<QImage*>(device);
}

void WindowSurface::send(QBackingStore* store, QWindow* window, const QRegion& region)
{
    if (!m_channel)
        m_channel = sharedChannel();
    m_channel->send(store, window, region, m_frames);
}

void WindowSurface::release()
{
    if (m_channel)
        m_channel->release();
}

} // namespace tidewick
