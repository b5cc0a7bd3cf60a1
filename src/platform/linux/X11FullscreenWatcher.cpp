/*
 * Keeps the frame, in root coordinates, of the active window while that window is fullscreen, and
 * emits changed() when the frame becomes a different one. X events only trigger work:
 * nativeEventFilter() picks the relevant ones, refreshSoon() queues a single pass, and refresh()
 * reads the whole state from the server again. follow() moves the event selection along with the
 * active window. All of it runs on Qt's connection, so event masks are extended and later
 * restored, not simply set.
 */
#include "platform/linux/X11FullscreenWatcher.h"

#include "platform/MemoryFullscreenWatcher.h"
#include "platform/linux/X11Connection.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tidewick {

namespace {

// Creates the atom if it does not exist yet, so it can be compared even when no window manager has
// used the name so far. A failed request gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const QByteArray bytes(name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(bytes.size()), bytes.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

std::unique_ptr<FullscreenWatcher> createFullscreenWatcher()
{
    if (xcb_connection_t* connection = qtX11Connection())
        return std::make_unique<X11FullscreenWatcher>(connection);
    return std::make_unique<MemoryFullscreenWatcher>();
}

X11FullscreenWatcher::X11FullscreenWatcher(xcb_connection_t* connection, QObject* parent)
    : FullscreenWatcher(parent)
    , m_connection(connection)
    , m_root(qtX11Root(connection))
    , m_activeWindowAtom(internAtom(connection, "_NET_ACTIVE_WINDOW"))
    , m_stateAtom(internAtom(connection, "_NET_WM_STATE"))
    , m_fullscreenAtom(internAtom(connection, "_NET_WM_STATE_FULLSCREEN"))
{
    // Selected before the first refresh(), so that a switch of the active window just after the
    // read still arrives as an event.
    addEvents(m_root, XCB_EVENT_MASK_PROPERTY_CHANGE);
    QCoreApplication::instance()->installNativeEventFilter(this);
    refresh();
}

X11FullscreenWatcher::~X11FullscreenWatcher()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    // With no window to follow next, this only takes the added event bits off the active one.
    follow(XCB_WINDOW_NONE);
    xcb_flush(m_connection);
}

bool X11FullscreenWatcher::isFullscreenOver(const QWindow* window) const
{
    // The handle is tested because winId() would otherwise create the native window as a side
    // effect.
    if (m_fullscreenFrame.isEmpty() || !window || !window->handle())
        return false;
    // The panel's window is unmanaged, so its geometry is already in root coordinates and the display's
    // pixels, like the frame; it need not be showing.
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
        m_connection, xcb_get_geometry(m_connection, static_cast<xcb_window_t>(window->winId())), nullptr);
    if (!geometry)
        return false;
    // One point decides which monitor counts: a window at x 860 and 200 wide gives 960, inside a
    // frame of 1920 by 1080 at the origin but outside one that starts at x 1920.
    const QPoint topCentre(geometry->x + geometry->width / 2, geometry->y);
    std::free(geometry);
    return m_fullscreenFrame.contains(topCentre);
}

bool X11FullscreenWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask drops the top bit, which marks events another client sent with SendEvent, so those
    // count as well.
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // The atom is interned once and compared by number; the test against XCB_WINDOW_NONE keeps
        // "no active window" from matching anything.
        if ((property->window == m_root && property->atom == m_activeWindowAtom)
            || (property->window == m_active && m_active != XCB_WINDOW_NONE && property->atom == m_stateAtom))
            refreshSoon();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        // A window going fullscreen may take its new frame after its new state.
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window == m_active && m_active != XCB_WINDOW_NONE)
            refreshSoon();
        break;
    }
    // If the root still names the destroyed window, the reads in refresh() get no reply and the
    // frame becomes empty.
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_active)
            refreshSoon();
        break;
    default:
        break;
    }
    return false; // the events are Qt's as much as ours
}

void X11FullscreenWatcher::refreshSoon()
{
    // Never inside Qt's event handling, and once for a burst: a window manager sets several properties
    // and frames in a row.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the pass, so that a change noticed from here on queues another one.
            m_refreshPending = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void X11FullscreenWatcher::refresh()
{
    const xcb_window_t active = readActiveWindow();
    // Events are selected before state and frame are read: a change after the reads then brings a
    // new pass, where the reverse order could miss it.
    if (active != m_active)
        follow(active);
    // An empty rectangle stands for "nothing fullscreen", which also covers a window that vanishes
    // between these requests.
    const QRect frame = active != XCB_WINDOW_NONE && isFullscreen(active) ? rootFrame(active) : QRect();
    // Switching between two fullscreen windows with the same frame emits nothing.
    if (frame == m_fullscreenFrame)
        return;
    m_fullscreenFrame = frame;
    Q_EMIT changed();
}

// Gives back exactly the bits addEvents() reported for the previous window, then selects events on
// the new one and remembers what was added there. Bits that Qt had already set are not in
// m_addedToActive and so survive.
void X11FullscreenWatcher::follow(std::uint32_t window)
{
    if (m_active != XCB_WINDOW_NONE && m_addedToActive != 0) {
        // Another program's window should keep no mask of ours; it may be gone already, which is fine.
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_active), nullptr);
        if (attributes) {
            const uint32_t mask = attributes->your_event_mask & ~m_addedToActive;
            std::free(attributes);
            // Checked, so that the error for a window destroyed since the last reply is collected
            // and freed here instead of reaching Qt's event queue.
            std::free(xcb_request_check(
                m_connection, xcb_change_window_attributes_checked(m_connection, m_active, XCB_CW_EVENT_MASK, &mask)));
        }
    }
    m_active = window;
    m_addedToActive = window == XCB_WINDOW_NONE
        ? 0
        : addEvents(window, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

// Returns the bits that are new on the window, for follow() to remove later; 0 when the window is
// gone, the server refuses or nothing was missing. If property changes were already selected and
// both kinds are asked for, only the structure bit is returned.
std::uint32_t X11FullscreenWatcher::addEvents(std::uint32_t window, std::uint32_t bits) const
{
    // Qt's connection may have its own mask on the window (the root, or a window of ours): add to it.
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
    if (!attributes)
        return 0;
    const uint32_t had = attributes->your_event_mask;
    std::free(attributes);
    const uint32_t added = bits & ~had;
    if (added == 0)
        return 0;
    // Setting the mask replaces this client's whole selection on the window, so the old bits must
    // be sent again.
    const uint32_t mask = had | added;
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &mask));
    const bool refused = error != nullptr;
    std::free(error);
    return refused ? 0 : added;
}

std::uint32_t X11FullscreenWatcher::readActiveWindow() const
{
    // The last two arguments are offset and length in 32-bit units: a single window id.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    // A missing property answers with format 0 and leaves the result at XCB_WINDOW_NONE.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

bool X11FullscreenWatcher::isFullscreen(std::uint32_t window) const
{
    // A window has a handful of states at most; 32 is far beyond any real list.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, m_stateAtom, XCB_ATOM_ATOM, 0, 32), nullptr);
    bool fullscreen = false;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes are 3 atoms. A property of another type comes with no
        // value, so the loop does not run.
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count && !fullscreen; ++i)
            fullscreen = atoms[i] == m_fullscreenAtom;
    }
    std::free(reply);
    return fullscreen;
}

// Size comes from the geometry, position from translating the window's own corner (0, 0) to the
// root: a window filling a second monitor to the right gives, say, (1920, 0) and 1920 by 1080. A
// failure of either request gives the empty rectangle.
QRect X11FullscreenWatcher::rootFrame(std::uint32_t window) const
{
    xcb_get_geometry_reply_t* geometry
        = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    if (!geometry)
        return {};
    const QSize size(geometry->width, geometry->height);
    std::free(geometry);
    // A managed window sits inside the window manager's frame: its own position is the frame's business.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
    if (!origin)
        return {};
    const QRect frame(QPoint(origin->dst_x, origin->dst_y), size);
    std::free(origin);
    return frame;
}

} // namespace tidewick
