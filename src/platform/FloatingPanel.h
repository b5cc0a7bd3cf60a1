#pragma once

// The window-system side of the notch panel: a frameless window above every other window and the
// desktop's top bar that never takes focus, shows on every workspace and can let clicks through to
// whatever lies below it. It drives the QWindow of a top-level widget created with windowFlags();
// showing, hiding and geometry stay with the widget (ScreenProvider converts frames for it), so the
// widget's own idea of its state stays right: QWidget re-applies what it believes when it is shown.
//
// On X11 the window is unmanaged (override-redirect): only then does switching input transparency on
// a visible window take effect (a window manager's frame would keep catching the clicks), and an
// unmanaged window is on every workspace and never focused by the window manager by construction.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWindow>

namespace tidewick {

class FloatingPanel : public QObject
{
    Q_OBJECT

public:
    /// The flags the panel's window must be created with.
    static Qt::WindowFlags windowFlags();

    /// Whether the desktop composites windows, without which transparent parts of the panel show black.
    static bool canBeTransparent();

    /// Drives `window`, which must have been created with windowFlags().
    explicit FloatingPanel(QWindow* window, QObject* parent = nullptr);

    /// Whether clicks land on the panel (true) or pass through to what lies below (false).
    void setAcceptsMouseEvents(bool accepts);

    /// Whether clicks currently land on the panel.
    bool acceptsMouseEvents() const;

    /// Makes the clickable area match the window's size again; call after every resize and after showing.
    void fitInputRegion();

    /// Puts the window above all others again, without activating it.
    void orderFront();

private:
    QPointer<QWindow> m_window;
    QSize m_inputRegionSize;
};

} // namespace tidewick
