#include "platform/FloatingPanel.h"

namespace tidewick {

FloatingPanel::FloatingPanel(QWindow* window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{ }

void FloatingPanel::setAcceptsMouseEvents(bool accepts)
{
    // Set on the QWindow, not the widget: QWidget::setWindowFlags would hide and re-create the window.
    if (!m_window)
        return;
    m_window->setFlag(Qt::WindowTransparentForInput, !accepts);
    m_inputRegionSize = accepts ? m_window->geometry().size() : QSize();
}

bool FloatingPanel::acceptsMouseEvents() const
{
    return m_window && !m_window->flags().testFlag(Qt::WindowTransparentForInput);
}

void FloatingPanel::fitInputRegion()
{
    if (!acceptsMouseEvents() || m_window->geometry().size() == m_inputRegionSize)
        return;
    // Qt's xcb backend gives a window that stops being transparent for input a clickable area of the
    // size it has at that moment and never updates it, so a panel that grew would let clicks through
    // its new part. Switching transparency off again re-measures the area.
    m_window->setFlag(Qt::WindowTransparentForInput, true);
    m_window->setFlag(Qt::WindowTransparentForInput, false);
    m_inputRegionSize = m_window->geometry().size();
}

void FloatingPanel::orderFront()
{
    // Never requestActivate(): for an unmanaged window Qt would move the keyboard focus to it.
    if (m_window)
        m_window->raise();
}

} // namespace tidewick
