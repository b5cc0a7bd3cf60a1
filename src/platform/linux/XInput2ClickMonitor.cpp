#include "platform/linux/XInput2ClickMonitor.h"

#include "platform/NullOutsideClickMonitor.h"
#include "platform/linux/X11Connection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace tidewick {

namespace {

// The two buttons that mean "a click"; 2 is the middle button, 4 to 7 are wheel steps.
constexpr quint32 leftButton = 1;
constexpr quint32 rightButton = 3;

} // namespace

std::unique_ptr<OutsideClickMonitor> createOutsideClickMonitor()
{
    if (!qtX11Connection())
        return std::make_unique<NullOutsideClickMonitor>();
    return std::make_unique<XInput2ClickMonitor>();
}

XInput2ClickMonitor::XInput2ClickMonitor(QObject* parent)
    : OutsideClickMonitor(parent)
    , m_connection(qtX11Connection())
{
    if (!m_connection)
        return;
    // Raw events are selected on the root of the screen Qt's connection talks to.
    m_root = qtX11Root(m_connection);
}

XInput2ClickMonitor::~XInput2ClickMonitor()
{
    stop();
}

bool XInput2ClickMonitor::negotiateVersion()
{
    if (m_negotiated)
        return true;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (!extension || !extension->present)
        return false;
    m_opcode = extension->major_opcode;
    // 2.2 is the first version whose raw events still arrive while another client grabs the pointer.
    xcb_generic_error_t* error = nullptr;
    xcb_input_xi_query_version_reply_t* reply
        = xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 2), &error);
    const bool supported
        = reply && (reply->major_version > 2 || (reply->major_version == 2 && reply->minor_version >= 2));
    std::free(reply);
    std::free(error);
    m_negotiated = supported;
    return supported;
}

void XInput2ClickMonitor::selectRawPresses(bool enabled)
{
    struct
    {
        xcb_input_event_mask_t header;
        quint32 bits;
    } mask {};
    // Master devices only: a press then arrives once, not once more for the physical device behind it,
    // and Qt's own selection on the root window (made for all devices) stays untouched.
    mask.header.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.header.mask_len = 1;
    mask.bits = enabled ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0;
    xcb_input_xi_select_events(m_connection, m_root, 1, &mask.header);
    xcb_flush(m_connection);
}

bool XInput2ClickMonitor::start()
{
    if (m_running)
        return true;
    if (!m_connection || !negotiateVersion())
        return false;
    selectRawPresses(true);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_running = true;
    return true;
}

void XInput2ClickMonitor::stop()
{
    if (!m_running)
        return;
    m_running = false;
    selectRawPresses(false);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool XInput2ClickMonitor::isRunning() const
{
    return m_running;
}

// Raw events carry no window, so the press is placed by where the pointer is: the chain of windows under
// it, from the root down, as the server delivers input (input shapes included). The press was a moment
// ago and a click does not travel; any of our windows in the chain, a tray's embedded icon among them,
// makes it ours.
bool XInput2ClickMonitor::isPointerOverOwnWindow() const
{
    QSet<xcb_window_t> own;
    for (const QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle())
            own.insert(static_cast<xcb_window_t>(window->winId()));
    }
    xcb_window_t window = m_root;
    // Bounded: a window tree is seldom more than a handful deep, and a broken answer must not loop.
    for (int depth = 0; depth < 32 && window != XCB_WINDOW_NONE; ++depth) {
        if (own.contains(window))
            return true;
        xcb_query_pointer_reply_t* reply
            = xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, window), nullptr);
        window = reply ? reply->child : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
    }
    return false;
}

bool XInput2ClickMonitor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_running || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != m_opcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    const auto* press = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
    if (press->detail != leftButton && press->detail != rightButton)
        return false;
    // Never act inside Qt's event dispatch: the listener may re-lay out windows or stop this monitor.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_running && !isPointerOverOwnWindow())
                Q_EMIT buttonPressed();
        },
        Qt::QueuedConnection);
    return false; // Qt ignores raw events anyway; leave them to it
}

} // namespace tidewick
