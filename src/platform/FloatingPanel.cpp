#include "platform/FloatingPanel.h"

namespace tidewick {

FloatingPanel::FloatingPanel(QWindow* window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{
    applyInputRegion();
    // Qt may give the window its own idea of input transparency again on the way to the screen.
    if (window)
        connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible)
                applyInputRegion();
        });
}

void FloatingPanel::setInputRegion(const QRegion& region)
{
    if (region == m_inputRegion)
        return;
    m_inputRegion = region;
    applyInputRegion();
}

void FloatingPanel::orderFront()
{
    // Never requestActivate(): for an unmanaged window Qt would move the keyboard focus to it.
    if (m_window)
        m_window->raise();
}

} // namespace tidewick
