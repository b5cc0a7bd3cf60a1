#pragma once

// The fullscreen watcher on X11, from the window manager's hints: _NET_ACTIVE_WINDOW on the root
// window names the active window, and _NET_WM_STATE_FULLSCREEN in that window's _NET_WM_STATE says it
// is fullscreen. Property changes on the root and on the active window, and the active window's moves,
// are selected on Qt's own connection, adding to the event masks Qt set rather than replacing them.

#include "platform/FullscreenWatcher.h"

#include <QAbstractNativeEventFilter>
#include <QRect>

#include <cstdint>

struct xcb_connection_t;

namespace tidewick {

class X11FullscreenWatcher : public FullscreenWatcher, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    /// Needs a QGuiApplication on the xcb platform (see qtX11Connection()); starts watching at once.
    explicit X11FullscreenWatcher(xcb_connection_t* connection, QObject* parent = nullptr);
    ~X11FullscreenWatcher() override;

    bool isFullscreenOver(const QWindow* window) const override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void refreshSoon();
    void refresh();
    void follow(std::uint32_t window);
    std::uint32_t readActiveWindow() const;
    bool isFullscreen(std::uint32_t window) const;
    /// The window's frame in root coordinates, in the display's own pixels; empty when it is gone.
    QRect rootFrame(std::uint32_t window) const;
    /// Adds `bits` to this client's event mask on `window`; returns the bits it had to add.
    std::uint32_t addEvents(std::uint32_t window, std::uint32_t bits) const;

    xcb_connection_t* m_connection;
    std::uint32_t m_root = 0;
    std::uint32_t m_activeWindowAtom = 0;
    std::uint32_t m_stateAtom = 0;
    std::uint32_t m_fullscreenAtom = 0;
    std::uint32_t m_active = 0;
    // What was added to the active window's mask, to take off again when another window is active.
    std::uint32_t m_addedToActive = 0;
    // The fullscreen active window's frame; empty while the active window is not fullscreen.
    QRect m_fullscreenFrame;
    bool m_refreshPending = false;
};

} // namespace tidewick
