#pragma once

// The notch panel itself: a transparent, frameless top-level widget that hosts the notch view and is
// placed by y-up frames. It never becomes the active window, so clicking it leaves the keyboard focus
// where it was; the window-system side (stacking, click-through) is FloatingPanel's. It takes the pointer
// only inside its input shape, and only while it accepts mouse events: the margin around the view's
// container lets clicks and hover through to the window below.

#include "core/Rect.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>

namespace tidewick {

class FloatingPanel;
class ScreenProvider;

class NotchPanel : public QWidget
{
    Q_OBJECT

public:
    /// Creates the native window at once, hidden and ignoring the mouse; `screens` must outlive it.
    explicit NotchPanel(const ScreenProvider* screens);
    ~NotchPanel() override;

    /// Shows `content` filling the whole panel; the panel takes ownership and drops the previous content.
    void setContentWidget(QWidget* content);

    /// The hosted content, if any.
    QWidget* contentWidget() const { return m_content; }

    /// Moves and resizes the panel to a y-up frame at once.
    void setFrame(const Rect& frame);

    /// The panel's current frame in y-up points.
    Rect frame() const;

    /// Whether the panel takes the pointer inside its input shape (true) or nowhere (false).
    void setAcceptsMouseEvents(bool accepts);

    /// Whether the panel currently takes the pointer inside its input shape.
    bool acceptsMouseEvents() const { return m_acceptsMouseEvents; }

    /// Where the panel takes the pointer while it accepts mouse events, in its own coordinates.
    void setInputShape(const QRegion& shape);

    /// Where the window system delivers the pointer to the panel right now: empty while it accepts none.
    QRegion effectiveInputRegion() const;

    /// While stepped aside (for a fullscreen window) the panel is not shown at all, whatever its frame
    /// and state, so everything under it gets the pointer; orderFront() shows it again once it is back.
    void setSteppedAside(bool aside);

    /// Whether the panel stands aside for a fullscreen window.
    bool isSteppedAside() const { return m_steppedAside; }

    /// Shows the panel if it is hidden and puts it above every other window but an open menu of the
    /// program, without activating it; nothing while it is stepped aside.
    void orderFront();

    /// Puts the panel above every other window (but an open menu) again if it is showing; never shows it.
    void raiseIfVisible();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void raiseBelowOpenMenu();

    const ScreenProvider* m_screens;
    std::unique_ptr<FloatingPanel> m_floating;
    QPointer<QWidget> m_content;
    QRegion m_inputShape;
    bool m_acceptsMouseEvents = false;
    bool m_steppedAside = false;
};

} // namespace tidewick
