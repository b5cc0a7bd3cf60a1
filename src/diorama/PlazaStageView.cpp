#include "diorama/PlazaStageView.h"

#include "diorama/OverlayArrangement.h"
#include "diorama/PlazaFramePainter.h"
#include "diorama/PlazaStageLayout.h"
#include "platform/Clock.h"
#include "platform/MemoryRelease.h"
#include "platform/Scheduler.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstring>

namespace tidewick {

PlazaStageView::PlazaStageView(Clock* clock, Scheduler* scheduler, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_epoch(clock->now())
    , m_frames(clock, scheduler, [this] { onFrame(); })
{
    // The corners outside the rounded stage show whatever lies behind it.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // The pointer's rest on a figure or tag shows its details.
    setMouseTracking(true);
    setMinimumHeight(stageHeight);
    layOut();
}

PlazaStageView::~PlazaStageView()
{
    m_release.cancel();
    m_rest.cancel();
}

void PlazaStageView::setTheme(PlazaTheme theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    m_standingMayChange = true;
    m_playMoments = isVisible();
    layOut();
    Q_EMIT themeChanged(m_theme);
}

void PlazaStageView::setApps(const QList<MonitoredApp>& apps)
{
    if (apps == m_apps)
        return;
    m_apps = apps;
    m_standingMayChange = true;
    m_playMoments = isVisible();
    layOut();
    Q_EMIT appsChanged(m_apps);
}

void PlazaStageView::setVisitors(const QList<PlazaVisitor>& visitors)
{
    if (visitors == m_visitors)
        return;
    m_visitors = visitors;
    m_standingMayChange = true;
    m_playMoments = isVisible();
    layOut();
    Q_EMIT visitorsChanged(m_visitors);
}

void PlazaStageView::setIslandVisitorCounts(const QHash<QString, int>& counts)
{
    if (counts == m_islandVisitorCounts)
        return;
    m_islandVisitorCounts = counts;
    layOut();
    Q_EMIT islandVisitorCountsChanged(m_islandVisitorCounts);
}

void PlazaStageView::setSelectedVisitorID(const std::optional<QString>& id)
{
    if (id == m_selectedVisitorID)
        return;
    m_selectedVisitorID = id;
    m_standingMayChange = true;
    m_playMoments = isVisible();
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
    m_underlay = color.isValid() && color.alpha() == 255 ? color : QColor();
    setAttribute(Qt::WA_OpaquePaintEvent, m_underlay.isValid());
    m_bufferCurrent = false;
    update();
}

void PlazaStageView::handleTap(QPointF point)
{
    setSelectedVisitorID(PlazaStageLayout::selectionAfterTap(point, currentFrame().poses, m_selectedVisitorID));
}

double PlazaStageView::frameInterval() const
{
    const QScreen* current = screen();
    const double rate = current && current->refreshRate() > 1 ? current->refreshRate() : fallbackRefreshRate;
    return 1.0 / rate;
}

QImage PlazaStageView::renderFrame(double deviceScale)
{
    // One image for every call: while the panel moves this runs each frame, and a new 1 MB image each
    // time costs more than painting into the last one. A hidden stage lays out no new frames, so while
    // the panel moves the same frame is asked for again and again: it is painted once.
    if (m_snapshot.isNull() || m_snapshotLayout != m_layouts || m_snapshot.devicePixelRatio() != deviceScale) {
        m_snapshot.setDevicePixelRatio(1);
        m_cache.paint(m_snapshot, currentFrame(), deviceScale);
        m_snapshot.setDevicePixelRatio(deviceScale);
        m_snapshotLayout = m_layouts;
    }
    if (!isVisible())
        releaseLater();
    return m_snapshot;
}

qsizetype PlazaStageView::cachedBytes() const
{
    return m_cache.bytes() + m_buffer.sizeInBytes() + m_snapshot.sizeInBytes();
}

// The cache is megabytes of sprites and the buffers a megabyte each at twice the density, all of it
// rebuilt within a frame or two: a panel that stays collapsed need not hold them, nor the toolkit's
// pixmaps of what it rendered meanwhile.
void PlazaStageView::releaseLater()
{
    m_release.cancel();
    if (cachedBytes() == 0)
        return;
    m_release = m_scheduler->schedule(releaseAfterSeconds, [this] {
        m_release = TaskHandle();
        if (isVisible())
            return;
        m_cache.clear();
        m_buffer = QImage();
        m_snapshot = QImage();
        m_bufferCurrent = false;
        m_surface.release();
        Q_EMIT releasingPixels();
        dropRenderedPixmaps();
        endIdleWorkerThreads();
        returnFreedMemory();
    });
}

QSize PlazaStageView::sizeHint() const
{
    return QSize(372, stageHeight);
}

const PlazaFrame& PlazaStageView::currentFrame()
{
    if (m_frameStale) {
        const TimePoint now = m_clock->now();
        const double scale = devicePixelRatioF();
        if (m_standingMayChange) {
            // Who comes and who goes is known only when the inputs change; between changes a frame costs
            // nothing more for it. What changed out of sight is taken as it is.
            m_standingMayChange = false;
            const PlazaFrame next = PlazaStageLayout::frame(m_theme, m_apps, m_visitors, m_selectedVisitorID,
                QSizeF(size()), now, m_metrics, m_islandVisitorCounts, scale, nullptr, m_epoch);
            m_moments.observe(m_frame, next, now, m_playMoments);
        }
        m_frame = PlazaStageLayout::frame(m_theme, m_apps, m_visitors, m_selectedVisitorID, QSizeF(size()), now,
            m_metrics, m_islandVisitorCounts, scale, &m_moments, m_epoch);
        if (m_hover) {
            if (const auto detail = PlazaStageLayout::detailFor(m_frame, *m_hover))
                OverlayArrangement::placeDetail(m_frame, *detail, m_metrics);
        }
        m_frameStale = false;
    }
    return m_frame;
}

void PlazaStageView::layOut()
{
    ++m_layouts;
    m_frameStale = true;
    // A hidden stage lays out when it is next asked for a frame: it may not be shown for a long while,
    // and laying out measures text, which at start-up would load the fonts the idle panel never needs.
    if (!isVisible()) {
        m_bufferCurrent = false;
        update();
        return;
    }
    currentFrame();
    // Painted now rather than in the paint event, so that only what changed is asked for and sent on.
    const double scale = devicePixelRatioF();
    const QRegion changed = m_cache.paintChanges(m_buffer, m_frame, scale, m_underlay);
    m_bufferCurrent = true;
    QRegion points;
    for (const QRect& pixels : changed) {
        const QPoint topLeft(
            static_cast<int>(std::floor(pixels.left() / scale)), static_cast<int>(std::floor(pixels.top() / scale)));
        const QPoint end(static_cast<int>(std::ceil((pixels.right() + 1) / scale)),
            static_cast<int>(std::ceil((pixels.bottom() + 1) / scale)));
        points += QRect(topLeft, end - QPoint(1, 1));
    }
    if (!sendStraight(changed, points))
        update(points);
}

namespace {

// Whether an opaque pixel is the same 32 bits in an image of `format` as in the buffer.
bool takesOpaquePixels(QImage::Format format)
{
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32
        || format == QImage::Format_RGB32;
}

} // namespace

// A running frame's changed pixels go from the buffer into the window's pixels and on to the screen at
// once, without a paint event, which for a translucent window would first clear them and wait for the
// display server. Only over an opaque underlay (the buffer is opaque then, corners included), where the
// buffer lies on whole pixels of the window and the window's pixels are of its present size; anything
// else takes the paint event.
bool PlazaStageView::sendStraight(const QRegion& pixels, const QRegion& points)
{
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    if (!m_underlay.isValid() || pixels.isEmpty() || !handle || !top->updatesEnabled())
        return false;
    QImage* image = m_surface.pixels(top->backingStore());
    if (!image || !takesOpaquePixels(image->format())
        || image->size() != (QSizeF(top->size()) * image->devicePixelRatio()).toSize())
        return false;
    const QPoint origin = mapTo(top, QPoint(0, 0));
    const QPointF exact = QPointF(origin) * devicePixelRatioF();
    const QPoint offset(qRound(exact.x()), qRound(exact.y()));
    if (QPointF(offset) != exact)
        return false;
    for (const QRect& rect : pixels)
        copyRows(*image, offset, rect);
    // What else of the window waits to be painted (the header or the list, changed with this frame) is
    // painted and sent now, just before these pixels, so the display server and the compositor take
    // both in one round. The bar's figure takes its own straight way and waits for no paint.
    QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
    m_surface.send(top->backingStore(), handle, points.translated(origin));
    Q_EMIT frameSent();
    return true;
}

// Copies the buffer's `pixels` into `target`, `offset` pixels further, row by row.
void PlazaStageView::copyRows(QImage& target, QPoint offset, const QRect& pixels) const
{
    const QRect area = pixels & m_buffer.rect() & target.rect().translated(-offset);
    if (area.isEmpty())
        return;
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const auto bytes = static_cast<std::size_t>(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::memcpy(bits + (y + offset.y()) * stride + (area.left() + offset.x()) * 4,
            m_buffer.constScanLine(y) + area.left() * 4, bytes);
    }
}

void PlazaStageView::scheduleFrame()
{
    m_frames.setInterval(frameInterval());
    m_frames.request();
}

void PlazaStageView::onFrame()
{
    if (!isVisible())
        return;
    layOut();
    scheduleFrame();
}

void PlazaStageView::paintEvent(QPaintEvent* event)
{
    if (currentFrame().size.isEmpty())
        return;
    const double scale = devicePixelRatioF();
    if (!m_bufferCurrent || m_buffer.size() != PlazaFramePainter::pixelSize(m_frame.size, scale)) {
        m_cache.paintChanges(m_buffer, m_frame, scale, m_underlay);
        m_bufferCurrent = true;
    }
    QPainter painter(this);
    // The buffer is in device pixels and keeps no pixel ratio of its own (setting one would count as a
    // change of its pixels), so it goes down without the widget's scale.
    painter.scale(1 / scale, 1 / scale);
    if (m_underlay.isValid() && copyToDevice(painter, event->region(), scale))
        return;
    // One rectangle of the update at a time: under a clip of many rectangles the raster engine blends span
    // by span and hands tall images to worker threads, whose wake-ups cost more than the copy.
    if (m_underlay.isValid())
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& points : event->region()) {
        const QRect area = QRectF(QPointF(points.topLeft()) * scale, QSizeF(points.size()) * scale).toAlignedRect();
        painter.setClipRect(area);
        painter.drawImage(area.topLeft(), m_buffer, area);
    }
}

// Over an opaque underlay the buffer holds it in its corners and is opaque itself, so where the painter
// draws straight into an image of 32-bit pixels, shifted by whole pixels, the changed rows are copied
// into it: the painter's clip and blend cost more than the copy, once for every rectangle of a frame.
bool PlazaStageView::copyToDevice(QPainter& painter, const QRegion& region, double scale)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(device);
    if (!takesOpaquePixels(image->format()))
        return false;
    const QTransform shift = painter.deviceTransform();
    if (shift.type() > QTransform::TxTranslate || shift.dx() != std::round(shift.dx())
        || shift.dy() != std::round(shift.dy()))
        return false;
    const QPoint offset(static_cast<int>(shift.dx()), static_cast<int>(shift.dy()));
    for (const QRect& points : region)
        copyRows(
            *image, offset, QRectF(QPointF(points.topLeft()) * scale, QSizeF(points.size()) * scale).toAlignedRect());
    return true;
}

void PlazaStageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_release.cancel();
    m_release = TaskHandle();
    layOut();
    scheduleFrame();
}

void PlazaStageView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frames.cancel();
    m_rest.cancel();
    m_rest = TaskHandle();
    m_hover.reset();
    releaseLater();
}

void PlazaStageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_standingMayChange = true;
    m_playMoments = isVisible();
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

// The details show once the pointer rests, and go as soon as it moves off what they are about.
void PlazaStageView::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer = event->position();
    if (m_hover && PlazaStageLayout::hoverTargetAt(currentFrame(), m_pointer) != m_hover) {
        m_hover.reset();
        layOut();
    }
    m_rest.cancel();
    m_rest = m_scheduler->schedule(restSeconds, [this] {
        m_rest = TaskHandle();
        const auto under = PlazaStageLayout::hoverTargetAt(currentFrame(), m_pointer);
        if (under != m_hover) {
            m_hover = under;
            layOut();
        }
    });
    // The panel around the stage follows the pointer too.
    event->ignore();
}

void PlazaStageView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_rest.cancel();
    m_rest = TaskHandle();
    if (m_hover) {
        m_hover.reset();
        layOut();
    }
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
