#include "diorama/PlazaStageView.h"

#include "diorama/PlazaStageLayout.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace tidewick {

PlazaStageView::PlazaStageView(Clock* clock, Scheduler* scheduler, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
    // The corners outside the rounded stage show whatever lies behind it.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setMinimumHeight(stageHeight);
    layOut();
}

PlazaStageView::~PlazaStageView()
{
    m_nextFrame.cancel();
}

void PlazaStageView::setTheme(PlazaTheme theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    layOut();
    Q_EMIT themeChanged(m_theme);
}

void PlazaStageView::setApps(const QList<MonitoredApp>& apps)
{
    if (apps == m_apps)
        return;
    m_apps = apps;
    layOut();
    Q_EMIT appsChanged(m_apps);
}

void PlazaStageView::setVisitors(const QList<PlazaVisitor>& visitors)
{
    if (visitors == m_visitors)
        return;
    m_visitors = visitors;
    layOut();
    Q_EMIT visitorsChanged(m_visitors);
}

void PlazaStageView::setSelectedVisitorID(const std::optional<QString>& id)
{
    if (id == m_selectedVisitorID)
        return;
    m_selectedVisitorID = id;
    layOut();
    Q_EMIT selectedVisitorIDChanged(m_selectedVisitorID);
}

void PlazaStageView::setTypeface(const Typeface& typeface)
{
    m_cache.setTypeface(typeface);
    m_metrics.setTypeface(typeface);
    layOut();
}

void PlazaStageView::setUnderlayColor(const QColor& color)
{
    m_underlay = color;
    setAttribute(Qt::WA_OpaquePaintEvent, color.isValid() && color.alpha() == 255);
    update();
}

void PlazaStageView::handleTap(QPointF point)
{
    setSelectedVisitorID(PlazaStageLayout::selectionAfterTap(point, m_frame.poses, m_selectedVisitorID));
}

double PlazaStageView::frameInterval() const
{
    const QScreen* current = screen();
    const double rate = current && current->refreshRate() > 1 ? current->refreshRate() : fallbackRefreshRate;
    return 1.0 / rate;
}

QImage PlazaStageView::renderFrame(double deviceScale)
{
    QImage image;
    m_cache.paint(image, m_frame, deviceScale);
    image.setDevicePixelRatio(deviceScale);
    return image;
}

QSize PlazaStageView::sizeHint() const
{
    return QSize(372, stageHeight);
}

void PlazaStageView::layOut()
{
    m_frame = PlazaStageLayout::frame(
        m_theme, m_apps, m_visitors, m_selectedVisitorID, QSizeF(size()), m_clock->now(), m_metrics);
    update();
}

void PlazaStageView::scheduleFrame()
{
    if (m_nextFrame.isActive())
        return;
    m_nextFrame = m_scheduler->schedule(frameInterval(), [this] {
        m_nextFrame = TaskHandle();
        onFrame();
    });
}

void PlazaStageView::onFrame()
{
    if (!isVisible())
        return;
    layOut();
    scheduleFrame();
}

void PlazaStageView::paintEvent(QPaintEvent*)
{
    if (m_frame.size.isEmpty())
        return;
    const double scale = devicePixelRatioF();
    // The cache paints in device pixels, so the buffer carries no pixel ratio while it is painted.
    m_buffer.setDevicePixelRatio(1);
    m_cache.paint(m_buffer, m_frame, scale);
    m_buffer.setDevicePixelRatio(scale);
    QPainter painter(this);
    if (m_underlay.isValid())
        painter.fillRect(rect(), m_underlay);
    painter.drawImage(QPointF(0, 0), m_buffer);
}

void PlazaStageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layOut();
    scheduleFrame();
}

void PlazaStageView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_nextFrame.cancel();
    m_nextFrame = TaskHandle();
}

void PlazaStageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void PlazaStageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    event->accept();
}

void PlazaStageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    event->accept();
    handleTap(event->position());
}

} // namespace tidewick
