#pragma once

// The window-system side of the notch panel: a frameless window above every other window and the
// desktop's top bar that never takes focus, shows on every workspace and takes the pointer only inside
// a region of its own choosing, letting clicks and hover elsewhere through to whatever lies below. It
// drives the QWindow of a top-level widget created with windowFlags(); showing, hiding and geometry stay
// with the widget (ScreenProvider converts frames for it), so the widget's own idea of its state stays
// right: QWidget re-applies what it believes when it is shown.
//
// On X11 the window is unmanaged (override-redirect), so it is on every workspace and never focused by
// the window manager, and no frame of the window manager catches the pointer around it. The region is
// the window's input shape (SHAPE extension): unlike switching input transparency, changing it under a
// resting pointer sends no leave and enter pair.

#include <QObject>
#include <QPointer>
#include <QRegion>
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

    /// Drives `window`, which must have been created with windowFlags(); it starts taking no pointer input.
    explicit FloatingPanel(QWindow* window, QObject* parent = nullptr);

    /// Where the window takes the pointer, in its own coordinates; empty lets everything through.
    void setInputRegion(const QRegion& region);

    /// Puts the window above all others again, without activating it.
    void orderFront();

private:
    void applyInputRegion();

    QPointer<QWindow> m_window;
    QRegion m_inputRegion;
};

} // namespace tidewick
