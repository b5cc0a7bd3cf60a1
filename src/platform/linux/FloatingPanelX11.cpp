// The X11 half of FloatingPanel: the window flags of an unmanaged panel, its input shape and the
// compositor check.

#include "platform/FloatingPanel.h"

#include "platform/linux/X11Connection.h"

#include <QVector>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>

namespace tidewick {

Qt::WindowFlags FloatingPanel::windowFlags()
{
    // Tool keeps the panel out of task bars and window cycling; DoesNotAcceptFocus makes Qt refuse any
    // activation request, which for an unmanaged window would otherwise grab the keyboard focus.
    // Transparent for input until the first input region is set, so it never catches a stray click.
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
        | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
}

void FloatingPanel::applyInputRegion()
{
    if (!m_window)
        return;
    xcb_connection_t* connection = qtX11Connection();
    const xcb_query_extension_reply_t* shape = connection ? xcb_get_extension_data(connection, &xcb_shape_id) : nullptr;
    if (!shape || !shape->present) {
        // Without the SHAPE extension all the window can do is take everything or nothing.
        m_window->setFlag(Qt::WindowTransparentForInput, m_inputRegion.isEmpty());
        return;
    }
    const double scale = m_window->devicePixelRatio();
    QVector<xcb_rectangle_t> rectangles;
    rectangles.reserve(m_inputRegion.rectCount());
    for (const QRect& rect : m_inputRegion) {
        const int left = static_cast<int>(std::floor(rect.left() * scale));
        const int top = static_cast<int>(std::floor(rect.top() * scale));
        const int right = static_cast<int>(std::ceil((rect.right() + 1) * scale));
        const int bottom = static_cast<int>(std::ceil((rect.bottom() + 1) * scale));
        rectangles.append({static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<uint16_t>(right - left),
            static_cast<uint16_t>(bottom - top)});
    }
    // Replaces the empty input shape Qt gave the window for WindowTransparentForInput; Qt never sets it
    // again, since the flag is never switched.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
        static_cast<xcb_window_t>(m_window->winId()), 0, 0, static_cast<uint32_t>(rectangles.size()),
        rectangles.constData());
    xcb_flush(connection);
}

bool FloatingPanel::canBeTransparent()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return true; // not X11: the platform composites on its own
    // A compositing manager owns the selection _NET_WM_CM_S<n> of the screen it composites.
    return anyScreenSelectionOwned(connection, "_NET_WM_CM_S");
}

} // namespace tidewick
