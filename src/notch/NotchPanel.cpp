#include "notch/NotchPanel.h"

#include "platform/FloatingPanel.h"
#include "platform/ScreenProvider.h"

#include <QApplication>
#include <QResizeEvent>

namespace tidewick {

NotchPanel::NotchPanel(const ScreenProvider* screens)
    : QWidget(nullptr, FloatingPanel::windowFlags())
    , m_screens(screens)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // The panel never becomes the active window, and its content's tooltips must show all the same; Qt
    // asks the top-level window, not the widget with the tip.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Tidewick"));
    // The native window has to exist before FloatingPanel can drive it.
    winId();
    m_floating = std::make_unique<FloatingPanel>(windowHandle());
}

NotchPanel::~NotchPanel() = default;

void NotchPanel::setContentWidget(QWidget* content)
{
    if (content == m_content)
        return;
    delete m_content;
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

void NotchPanel::setFrame(const Rect& frame)
{
    setGeometry(m_screens->toQtGeometry(QRectF(frame.x, frame.y, frame.width, frame.height)));
}

Rect NotchPanel::frame() const
{
    const QRectF yUp = m_screens->fromQtGeometry(geometry());
    return Rect {yUp.x(), yUp.y(), yUp.width(), yUp.height()};
}

void NotchPanel::setAcceptsMouseEvents(bool accepts)
{
    m_acceptsMouseEvents = accepts;
    m_floating->setInputRegion(effectiveInputRegion());
}

void NotchPanel::setInputShape(const QRegion& shape)
{
    m_inputShape = shape;
    m_floating->setInputRegion(effectiveInputRegion());
}

QRegion NotchPanel::effectiveInputRegion() const
{
    return m_acceptsMouseEvents && !m_steppedAside ? m_inputShape : QRegion();
}

void NotchPanel::setSteppedAside(bool aside)
{
    m_steppedAside = aside;
    m_floating->setInputRegion(effectiveInputRegion());
    if (aside)
        hide();
}

void NotchPanel::orderFront()
{
    if (m_steppedAside)
        return;
    if (!isVisible())
        show();
    raiseBelowOpenMenu();
}

void NotchPanel::raiseIfVisible()
{
    if (isVisible())
        raiseBelowOpenMenu();
}

void NotchPanel::raiseBelowOpenMenu()
{
    m_floating->orderFront();
    // A menu of the program (the panel's own right-click menu, say) was mapped before the panel changed
    // its state; above it, the panel would hide the menu the person is choosing from.
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->raise();
}

void NotchPanel::resizeEvent(QResizeEvent* event)
{
    // Filled by hand rather than by a layout: a layout would impose the content's minimum size on the
    // window, and the idle panel is smaller than any content wants to be.
    if (m_content)
        m_content->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}

} // namespace tidewick
