#include "views/NotchView.h"

#include "client/PostHogClient.h"
#include "core/HideChoice.h"
#include "diorama/PlazaStageView.h"
#include "notch/NotchWindowModel.h"
#include "paint/ContinuousCorners.h"
#include "paint/PaintLayer.h"
#include "paint/Shading.h"
#include "paint/TextStyle.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UrlOpener.h"
#include "settings/SettingsStore.h"
#include "views/ConnectionHealth.h"
#include "views/FeedEmptyState.h"
#include "views/NotchPose.h"
#include "views/PulseCurve.h"

#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tidewick {

namespace {

constexpr double kCaptionTopPadding = 12;
// A wheel notch scrolls about two rows' worth of text lines, as list views commonly do.
constexpr double kWheelStep = 40;
// How often the pointer's position is read while the window system has stopped reporting it over the
// container (see leaveEvent); a tenth of a second is well inside the hover collapse delay.
constexpr double kPointerWatchSeconds = 0.1;
// A region of more rectangles than this is painted in one pass over its bounds.
constexpr int kMostPaintPasses = 12;

// The lists exist while the panel is expanded and has events.
bool showsLists(NotchState state, const QList<PostHogEvent>& events)
{
    return state == NotchState::expanded && !events.isEmpty();
}

// Whether anything drawn inside `area` can be seen through `painter`'s clip. A list tick repaints a
// few relative times; the bar's and the header's texts, shaped again on every draw even where the clip
// then drops them, are skipped when the repaint lies elsewhere.
bool reachesClip(const QPainter& painter, const QRectF& area)
{
    return !painter.hasClipping() || painter.clipBoundingRect().intersects(area);
}

} // namespace

NotchView::NotchView(PostHogClient* client, SettingsStore* settings, NotchWindowModel* windowModel, Clock* clock,
    Scheduler* scheduler, UrlOpener* urlOpener, QWidget* parent)
    : QWidget(parent)
    , m_client(client)
    , m_settings(settings)
    , m_windowModel(windowModel)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_urlOpener(urlOpener)
    , m_epoch(clock->now())
    , m_listTimeline(clock, scheduler, feedTimelineSeconds, [this] { onListTick(); })
    , m_frames(clock, scheduler, [this] { onFrame(); })
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // The shell puts its menu (the tray's) under a right-click on the panel. Connected before the
    // shell's popup: a bar right-clicked as the pointer arrives drops its pending hover expansion, which
    // would open the panel over the menu, and an expanded panel stays so (see setPointerInside).
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
        [this] { setPointerInside(m_client->notchState() == NotchState::expanded); });
    setFocusPolicy(Qt::NoFocus);

    for (auto signal : {&PostHogClient::notchStateChanged, &PostHogClient::activeUserCountChanged,
             &PostHogClient::isArrivalAttentionActiveChanged, &PostHogClient::pulseTokenChanged,
             &PostHogClient::connectionStatusChanged, &PostHogClient::eventsChanged})
        connect(client, signal, this, &NotchView::scheduleSync);
    connect(settings, &SettingsStore::appsChanged, this, &NotchView::scheduleSync);
    connect(settings, &SettingsStore::instanceChanged, this, &NotchView::scheduleSync);
    connect(windowModel, &NotchWindowModel::geometryChanged, this, &NotchView::scheduleSync);

    // The diorama stage animates itself and takes its own clicks; it shows while the diorama tab is at rest.
    m_stage = new PlazaStageView(clock, scheduler, this);
    m_stage->hide();
    m_stage->setUnderlayColor(Qt::black); // the container's fill, so a stage frame repaints only the stage
    m_stage->setTheme(settings->plazaTheme());
    connect(settings, &SettingsStore::plazaThemeChanged, m_stage, &PlazaStageView::setTheme);
    // The tags count each island's visitors as the service does, more than the newest events have figures for.
    m_stage->setIslandVisitorCounts(client->islandVisitorCounts());
    connect(client, &PostHogClient::islandVisitorCountsChanged, m_stage,
        [this] { m_stage->setIslandVisitorCounts(m_client->islandVisitorCounts()); });
    // The diorama tab's title names the theme; only a showing header has anything to repaint.
    connect(settings, &SettingsStore::plazaThemeChanged, this, [this] {
        if (isSectionShowing(now()))
            update();
    });
    connect(m_stage, &PlazaStageView::releasingPixels, this, [this] { m_bar.dropCachedPoses(); });
    connect(m_stage, &PlazaStageView::selectedVisitorIDChanged, this, [this] {
        // The selected visitor's row re-renders on a five-second timeline of its own, from now.
        if (m_model.state == NotchState::expanded && !m_model.events.isEmpty())
            m_listTimeline.start();
        update();
    });
    sync();
}

NotchView::~NotchView()
{
    m_pointerWatch.cancel();
}

// --- Models ----------------------------------------------------------------------------------------

NotchView::Snapshot NotchView::readModels() const
{
    Snapshot s;
    s.state = m_client->notchState();
    s.count = m_client->activeUserCount();
    s.attention = m_client->isArrivalAttentionActive();
    s.pulseToken = m_client->pulseToken();
    s.healthy = isConnectionHealthy(m_client->connectionStatus());
    s.latest = m_client->latestEvent();
    s.events = m_client->events();
    s.geometry = m_windowModel->geometry();
    s.apps = m_settings->apps();
    if (const Result<PostHogInstance, QString> instance = m_settings->instance())
        s.instance = instance.value();
    s.primaryProjectId = m_settings->primaryProjectId();
    return s;
}

// The models change in bursts (one ingest moves the events, the token, the count and the state);
// reading them once after the burst lets every change of the burst share one animation, the one its
// cause calls for.
void NotchView::scheduleSync()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_syncPending = false;
            sync();
        },
        Qt::QueuedConnection);
}

void NotchView::sync()
{
    const Snapshot next = readModels();
    // A poll renews the connection status every time; when nothing the view shows changed, it stays
    // as it is (and an idle panel stays unpainted).
    if (m_synced && next == m_model)
        return;
    const double t = now();
    const Change change = changeTo(next);
    // Where the bar's words stood, to be painted over when only they change.
    const QRegion wordsBefore = change.onlyBar
        ? m_layout.barWordsArea(m_barContent, this) + m_layout.barWordsArea(m_previousBarContent, this)
        : QRegion();

    moveSprings(NotchPose::at(next.state, next.geometry, next.attention), t, change.curve);
    std::optional<MonitoredApp> island;
    if (next.latest)
        island = m_settings->app(next.latest->appId);
    showBarContent(TopNotchBar::Content::make(next.count, next.latest, island), t, change.curve);
    m_model = next;
    m_synced = true;
    m_layout = layoutAtRest();
    syncLists(change);
    syncStage(true);
    if (change.shape)
        followShape();

    if (!isShowing(t))
        return;
    if (change.onlyBar && !isContainerMoving(t))
        update(wordsBefore + m_layout.barWordsArea(m_barContent, this) + indicatorArea());
    else
        repaintCoveredArea(t);
    requestFrame(t);
}

NotchView::Change NotchView::changeTo(const Snapshot& next) const
{
    Change change;
    const bool stateChanged = m_synced && next.state != m_model.state;
    const bool pulseChanged = m_synced && next.pulseToken != m_model.pulseToken;
    change.curve = stateChanged ? &stateSpring : pulseChanged ? &pulseTokenSpring : nullptr;
    change.shape = !m_synced || next.state != m_model.state || next.geometry != m_model.geometry;
    change.onlyBar
        = m_synced && !change.shape && next.state == NotchState::compact && next.attention == m_model.attention;
    const bool wasExpanded = m_synced && m_model.state == NotchState::expanded;
    change.becameExpanded = next.state == NotchState::expanded && !wasExpanded;
    change.newList = showsLists(next.state, next.events) && !(m_synced && showsLists(m_model.state, m_model.events));
    return change;
}

// Each presentation value has its own spring, so a change mid-flight keeps its momentum.
void NotchView::moveSprings(const NotchPose& pose, double t, const Spring::Curve* curve)
{
    const std::pair<Spring*, double> targets[] = {{&m_width, pose.container.size.width()},
        {&m_height, pose.container.size.height()}, {&m_topRadius, pose.container.topRadius},
        {&m_bottomRadius, pose.container.bottomRadius}, {&m_opacity, pose.opacity}, {&m_scaleX, pose.scaleX},
        {&m_scaleY, pose.scaleY}, {&m_expandedLook, pose.expandedLook}, {&m_section, pose.section},
        {&m_containerAttention, pose.containerAttention}, {&m_dotAttention, pose.dotAttention}};
    for (const auto& [spring, target] : targets)
        spring->moveTo(target, t, curve);
}

// New words on the bar cross-fade from the old ones along the change's curve, or replace them at once.
void NotchView::showBarContent(const TopNotchBar::Content& content, double t, const Spring::Curve* curve)
{
    if (content == m_barContent)
        return;
    if (curve) {
        m_previousBarContent = m_barContent;
        m_barFade.set(0);
        m_barFade.animate(1, t, *curve);
    } else {
        m_barFade.set(1);
    }
    m_barContent = content;
}

// The expanded section is built anew each time the panel expands: nothing of it, scroll positions
// included, survives a collapse. Each new list starts its own timeline.
void NotchView::syncLists(const Change& change)
{
    if (change.becameExpanded)
        m_scrollOffsets = {};
    // A shorter list may no longer reach as far as it was scrolled. Measuring a list's rows takes a
    // few milliseconds, and a list at its top (every list of a panel that just opened) stays there.
    for (ExpandedTab tab : allExpandedTabs()) {
        if (m_scrollOffsets[tab] > 0)
            m_scrollOffsets[tab] = std::min(m_scrollOffsets[tab], maximumScrollOffset(tab));
    }
    if (!showsLists(m_model.state, m_model.events))
        m_listTimeline.stop();
    else if (change.newList || !m_listTimeline.isRunning())
        m_listTimeline.start();
}

// The container grew or shrank: the window takes its new input shape, and a pointer at rest, which no
// motion will report, is looked at where it is now.
void NotchView::followShape()
{
    publishInputShape();
    if (underMouse() && m_model.state != NotchState::idle)
        updateHover(pointerPosition());
}

// --- Time and animation --------------------------------------------------------------------------

double NotchView::now() const
{
    return secondsBetween(m_epoch, m_clock->now());
}

bool NotchView::isMoving(double t) const
{
    return isContainerMoving(t) || m_dotAttention.isMoving(t) || m_barFade.isMoving(t);
}

// Whether anything but the dot and the bar's words moves: the shape, its look, the section or the tabs.
bool NotchView::isContainerMoving(double t) const
{
    for (const Spring* spring : {&m_width, &m_height, &m_topRadius, &m_bottomRadius, &m_opacity, &m_scaleX, &m_scaleY,
             &m_expandedLook, &m_section, &m_containerAttention, &m_tab}) {
        if (spring->isMoving(t))
            return true;
    }
    return false;
}

// Whether the expanded section can be seen (or is on its way in or out) at time `t`.
bool NotchView::isSectionShowing(double t) const
{
    return m_section.value(t) > 0 || m_section.isMoving(t);
}

// Whether the container can be seen (or is on its way in or out) at time `t`.
bool NotchView::isShowing(double t) const
{
    return m_opacity.value(t) > 0 || isMoving(t);
}

double NotchView::pulse(double t) const
{
    return m_pulseStarted ? PulseCurve::value(t - m_pulseStart) : 0.0;
}

void NotchView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_pulseStarted) {
        m_pulseStarted = true;
        m_pulseStart = now();
    }
    if (const QScreen* display = screen(); display && display->refreshRate() > 0)
        m_frames.setInterval(1.0 / std::clamp(display->refreshRate(), 30.0, 240.0));
    const double t = now();
    if (isShowing(t))
        requestFrame(t);
}

void NotchView::onFrame()
{
    if (!isVisible())
        return;
    const double t = now();
    // The stage follows the shape, the section and the tabs, and shows once they settle: the frames of
    // their motion and the one after it keep it in step; resting frames leave it be.
    const bool containerMoving = isContainerMoving(t);
    if (containerMoving || m_containerWasMoving)
        syncStage(false);
    m_containerWasMoving = containerMoving;
    // Open, the section draws itself; closed, it is not drawn until the next opening, made ready again
    // when the pointer comes (and kept while it stays).
    if (!m_section.isMoving(t) && (m_model.state == NotchState::expanded || !m_pointerInside))
        m_sectionSnapshot.clear();
    const bool moving = isMoving(t);
    if (!moving && m_opacity.value(t) <= 0)
        return; // at rest and invisible: nothing to draw until a model changes
    if (containerMoving)
        repaintCoveredArea(t);
    else if (!paintIndicatorsStraight(t))
        update(frameRepaintRegion(t));
    requestFrame(t);
}

// Everything the view draws lies on the container and its shadow, from the top edge down: what they
// cover now, and what they covered when last painted, holds all a changed frame changes. An opening
// panel's first frames are a bar's height, not the grown window's.
void NotchView::repaintCoveredArea(double t)
{
    const ContainerDecoration decoration = decorationAt(t);
    // The shadow's blur reaches three radii past the shape, and a pixel for the smooth scaling.
    const double shadow = std::ceil(3.0 * decoration.shadowRadius) + 2.0 + std::max(0.0, decoration.shadowOffset.y());
    const double bottom = m_height.value(t) * std::max(1.0, m_scaleY.value(t)) + shadow;
    const double reach = std::min(std::max(bottom, m_coveredBottom), static_cast<double>(height()));
    m_coveredBottom = bottom;
    update(QRect(0, 0, width(), static_cast<int>(std::ceil(reach))));
}

// The shape and the section move at the display's rate, the cue and the words' cross-fade at their own;
// the bar's small motion takes the resting pace.
void NotchView::requestFrame(double t)
{
    if (!isVisible())
        return;
    if (isContainerMoving(t))
        m_frames.request();
    else if (m_barFade.isMoving(t) || m_dotAttention.value(t) > 0 || m_containerAttention.value(t) > 0)
        m_frames.request(transitionFrameSeconds);
    else
        m_frames.request(untilNextRestingFrame(t));
}

// The figure's step changes half-way between two resting instants, so a frame that comes a little
// early or late still shows the step of its own instant.
double NotchView::untilNextRestingFrame(double t)
{
    const double next = (std::floor(t / restingFrameSeconds + 0.5) + 1) * restingFrameSeconds;
    return next - t;
}

// What a frame changes while the shape and the section rest: the dot and the figure, the bar's words
// while they cross-fade and the cue's border while it breathes.
QRegion NotchView::frameRepaintRegion(double t) const
{
    QRegion dirty(indicatorArea());
    if (m_barFade.isMoving(t))
        dirty += m_layout.barWordsArea(m_barContent, this) + m_layout.barWordsArea(m_previousBarContent, this);
    if (m_containerAttention.value(t) > 0)
        dirty += m_layout.borderBand();
    return dirty;
}

// The figure walks while anyone is on the sites and the bar shows.
bool NotchView::isWalking() const
{
    return m_model.count >= 1 && m_model.state != NotchState::idle;
}

QRect NotchView::indicatorArea() const
{
    return TopNotchBar::indicatorArea(m_layout.bar(), isWalking());
}

// --- Layout ----------------------------------------------------------------------------------------

NotchLayout NotchView::layoutAtRest() const
{
    return NotchLayout(m_model.state, m_model.geometry,
        NotchLayout::restingContainer(m_model.state, m_model.geometry, width()), !m_model.events.isEmpty(), this);
}

QRectF NotchView::containerRect() const
{
    const double t = now();
    const double w = m_width.value(t);
    return QRectF((width() - w) / 2.0, 0, w, m_height.value(t));
}

QPainterPath NotchView::containerShape() const
{
    return m_layout.shape();
}

EventList NotchView::listFor(ExpandedTab tab) const
{
    return listFor(tab, m_listTimeline.referenceDate());
}

EventList NotchView::listFor(ExpandedTab tab, TimePoint referenceDate) const
{
    if (tab == ExpandedTab::diorama) {
        if (const PlazaVisitor* visitor = selectedVisitor()) {
            // Under the stage: the selected visitor's latest event as one row in its hoodie colour.
            const PostHogEvent& latest = visitor->latestEvent;
            return EventList(EventList::Form::feed,
                {EventRowView(
                    latest, referenceDate, visitor->hoodieColor(), m_model.instance, m_model.primaryProjectId)});
        }
    }
    return EventList(tab == ExpandedTab::feed ? EventList::Form::feed : EventList::Form::diorama,
        EventList::rowsFor(m_model.events, referenceDate, m_model.instance, m_model.primaryProjectId));
}

// Nowhere to scroll while no list shows.
double NotchView::maximumScrollOffset(ExpandedTab tab) const
{
    const QRectF viewport = m_layout.listViewport(tab);
    return viewport.isEmpty() ? 0.0 : listFor(tab).maximumScrollOffset(viewport.height(), this);
}

// Only an expanded panel has controls; the list is built only for one that shows them.
NotchLayout::Hit NotchView::hitAt(QPointF point) const
{
    if (m_model.state != NotchState::expanded)
        return {};
    return m_layout.hitTest(point, m_activeTab, listFor(m_activeTab), m_scrollOffsets[m_activeTab], this);
}

QRectF NotchView::controlRect(Control control, int row) const
{
    if (m_model.state != NotchState::expanded)
        return {};
    return m_layout.controlRect({control, row}, m_activeTab, listFor(m_activeTab), m_scrollOffsets[m_activeTab], this);
}

// --- Painting --------------------------------------------------------------------------------------

void NotchView::paintEvent(QPaintEvent* event)
{
    const double t = now();
    const double opacity = std::clamp(m_opacity.value(t), 0.0, 1.0);
    if (opacity <= 0)
        return;
    QPainter painter(this);
    // Made explicit so the painters (and the layers they paint through) see how little is asked for
    // when only the pulse dot breathes; the system clip alone is invisible to them.
    painter.setClipRegion(event->region());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (canPaintIndicatorsAlone(t, event->rect())) {
        paintIndicatorsAlone(painter, t);
        return;
    }
    // A list tick asks for a few relative times spread over the rows. Painted one rectangle at a time,
    // each pass draws what lies in its own rectangle, where one pass would draw everything within the
    // rectangles' bounds (whole rows between them) only for the clip to throw most of it away.
    const QRegion& region = event->region();
    if (region.rectCount() > 1 && region.rectCount() <= kMostPaintPasses) {
        for (const QRect& r : region) {
            painter.setClipRect(r);
            PaintLayer::paint(painter, QRectF(rect()), opacity, [&](QPainter& p) { paintContainer(p, t); });
        }
        return;
    }
    PaintLayer::paint(painter, QRectF(rect()), opacity, [&](QPainter& p) { paintContainer(p, t); });
}

// A resting frame asks only for the dot and the figure. While the container rests in full view and
// without the cue's breathing border, everything under them stays the same from frame to frame.
bool NotchView::canPaintIndicatorsAlone(double t, const QRect& dirty) const
{
    return m_model.state != NotchState::idle && !isMoving(t) && m_opacity.value(t) >= 1
        && m_containerAttention.value(t) <= 0 && indicatorArea().contains(dirty);
}

// A resting frame that asks only for the dot and the figure paints them straight into the window's
// pixels and sends them, without a paint event: for the translucent window Qt would clear them first
// and, before painting over pixels it sent, wait for a round trip to the display server. Only where the
// window's pixels are an image of its present size, as for the stage's frames.
bool NotchView::paintIndicatorsStraight(double t)
{
    const QRect area = indicatorArea();
    if (frameRepaintRegion(t) != QRegion(area) || !canPaintIndicatorsAlone(t, area))
        return false;
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    if (!handle || !top->updatesEnabled())
        return false;
    QImage* image = m_surface.pixels(top->backingStore());
    if (!image || (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        || image->size() != (QSizeF(top->size()) * image->devicePixelRatio()).toSize())
        return false;
    const QPoint origin = mapTo(top, QPoint(0, 0));
    {
        QPainter painter(image);
        painter.translate(origin);
        painter.setClipRect(area);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintIndicatorsAlone(painter, t);
    }
    m_surface.send(top->backingStore(), handle, QRegion(area.translated(origin)));
    return true;
}

// The container under the indicators comes from the backdrop, drawn by the full path once; the dot and
// the figure go over it as they would inside the container's content, which there lies well within
// the shape, so no mask is needed.
void NotchView::paintIndicatorsAlone(QPainter& painter, double t)
{
    const QRect area = indicatorArea();
    const QTransform toDevice = painter.deviceTransform();
    const QRect pixels = toDevice.mapRect(QRectF(area)).toAlignedRect();
    const ContainerGeometry& geometry = m_layout.containerGeometry();
    const BackdropKey key {pixels, toDevice, containerRect(), geometry.topRadius, geometry.bottomRadius,
        m_expandedLook.value(t), m_section.value(t), m_tab.value(t), m_barContent, m_model.geometry.hasHardwareNotch,
        m_layout.centreWidth()};
    if (m_backdrop.isNull() || key != m_backdropKey) {
        m_backdropKey = key;
        m_backdrop = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        m_backdrop.fill(Qt::transparent);
        QPainter backdrop(&m_backdrop);
        backdrop.setRenderHints(painter.renderHints());
        backdrop.setTransform(toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        backdrop.setClipRect(toDevice.inverted().mapRect(QRectF(pixels)));
        paintContainer(backdrop, t, false);
    }

    // Put down pixel for pixel in device space, replacing what was there.
    painter.save();
    const QTransform deviceOnly = painter.worldTransform().inverted() * toDevice;
    painter.setWorldTransform(deviceOnly.inverted());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(pixels.topLeft(), m_backdrop);
    painter.restore();
    m_bar.paintIndicators(painter, m_layout.bar(), indicators(t));
}

ContainerDecoration NotchView::decorationAt(double t) const
{
    const ContainerDecoration plain = ContainerDecoration::interpolate(ContainerDecoration::plain(false),
        ContainerDecoration::plain(true), std::clamp(m_expandedLook.value(t), 0.0, 1.0));
    return ContainerDecoration::interpolate(
        plain, ContainerDecoration::attention(pulse(t)), std::clamp(m_containerAttention.value(t), 0.0, 1.0));
}

void NotchView::paintContainer(QPainter& painter, double t, bool withIndicators)
{
    const QRectF container = containerRect();
    const double centreX = width() / 2.0;
    painter.save();
    // Scaled about the top centre, so the shape stays attached to the top edge as it shrinks.
    painter.translate(centreX, 0);
    painter.scale(m_scaleX.value(t), m_scaleY.value(t));
    painter.translate(-centreX, 0);

    const ContainerDecoration decoration = decorationAt(t);
    const double topRadius = std::max(0.0, m_topRadius.value(t));
    const double bottomRadius = std::max(0.0, m_bottomRadius.value(t));
    m_containerPainter.paint(painter, container, topRadius, bottomRadius, decoration);

    // Content is clipped to the shape through a mask rather than a clip path, which would cut it with
    // jagged edges while the shape animates across rows.
    // Well inside the shape the mask keeps every pixel as it is, so it is not drawn (a list tick's few
    // small rectangles would each fill the whole shape).
    const QPainterPath shape = ContainerPainter::shape(container, topRadius, bottomRadius);
    const bool inside = painter.hasClipping()
        && ContainerPainter::isWellInside(painter.clipBoundingRect(), container, topRadius, bottomRadius, 1);
    const auto content = [&](QPainter& p) { paintContent(p, t, container, withIndicators); };
    const auto masked = [&](const QRectF& strip) {
        PaintLayer::paint(painter, strip, 1.0, content, [&](QPainter& p) {
            if (!inside)
                p.fillPath(shape, Qt::black);
        });
    };
    // While the section slides as one picture, only the strips that hold the rounded corners need the
    // mask: between them the shape is the container's rectangle, and what is drawn there, inset from
    // its sides, goes straight on, without a buffer of the container's size filled, masked and put
    // down again on every frame. The strips end on whole pixels, so no row is drawn twice. (Content
    // drawn anew, lists and header, would be drawn once for each part.)
    const QTransform toDevice = painter.deviceTransform();
    const QTransform fromDevice = toDevice.inverted();
    const auto rowAt = [&](double y, double (*round)(double)) {
        return fromDevice.map(QPointF(0, round(toDevice.map(QPointF(0, y)).y()))).y();
    };
    const double topReach = topRadius > 0 ? ContinuousCorners::reachPerRadius * topRadius + 1 : 0;
    const double middleTop = rowAt(container.top() + topReach, std::ceil);
    const double middleBottom
        = rowAt(container.bottom() - ContinuousCorners::reachPerRadius * bottomRadius - 1, std::floor);
    if (!sectionSlidesAlone(t) || toDevice.isRotating() || middleBottom <= middleTop) {
        masked(container);
        painter.restore();
        return;
    }
    if (middleTop > container.top())
        masked(QRectF(container.left(), container.top(), container.width(), middleTop - container.top()));
    painter.save();
    painter.setClipRect(
        QRectF(container.left() - width(), middleTop, container.width() + 2 * width(), middleBottom - middleTop),
        Qt::IntersectClip);
    content(painter);
    painter.restore();
    masked(QRectF(container.left(), middleBottom, container.width(), container.bottom() - middleBottom));
    painter.restore();
}

void NotchView::paintContent(QPainter& painter, double t, const QRectF& container, bool withIndicators)
{
    const QRectF bar(container.left(), 0, container.width(), m_layout.bar().height());
    TopNotchBar::Indicators shown = indicators(t);
    shown.isDrawn = withIndicators;
    const bool fading = m_barFade.isMoving(t);
    if (reachesClip(painter, bar)) {
        m_bar.paint(painter, bar, m_layout.centreWidth(), m_model.geometry.hasHardwareNotch, m_barContent,
            fading ? &m_previousBarContent : nullptr, m_barFade.value(t), shown);
    }
    paintSection(painter, t, container);
}

TopNotchBar::Indicators NotchView::indicators(double t) const
{
    TopNotchBar::Indicators indicators;
    indicators.pulse = pulse(t);
    indicators.isHealthy = m_model.healthy;
    indicators.attention = m_dotAttention.value(t);
    indicators.figureStep = std::llround(t / restingFrameSeconds);
    indicators.isWalking = isWalking();
    return indicators;
}

void NotchView::paintSection(QPainter& painter, double t, const QRectF& container)
{
    const double presence = m_section.value(t);
    if (presence <= 0.0005)
        return;
    // Fades in while sliding down from the top edge, and out the same way.
    const double hidden = 1.0 - std::min(presence, 1.0);
    if (sectionSlidesAlone(t)) {
        const NotchLayout::Section section = expandedSection();
        prepareSectionSnapshot(
            section, PaintLayer::deviceScale(painter), m_scrollOffsets, m_listTimeline.referenceDate());
        m_sectionSnapshot.paint(painter, section.area.topLeft() - QPointF(0, hidden * section.area.height()), presence);
        m_listPaintedDate = m_listTimeline.referenceDate();
        return;
    }
    // While the container's width animates, the section follows it.
    const NotchLayout::Section section = container == m_layout.container()
        ? m_layout.section()
        : NotchLayout::sectionIn(container, m_model.geometry, this);
    const double slide = -hidden * section.area.height();
    PaintLayer::paint(painter, section.area.translated(0, slide), presence, [&](QPainter& p) {
        p.save();
        p.translate(0, slide);
        paintSectionContent(
            p, section, std::clamp(m_tab.value(t), 0.0, 1.0), m_scrollOffsets, m_listTimeline.referenceDate());
        p.restore();
    });
}

void NotchView::paintSectionContent(QPainter& painter, const NotchLayout::Section& section, double feed,
    const PerTab<double>& scrollOffsets, TimePoint listDate)
{
    painter.fillRect(section.divider, Shading::white(0.08));
    if (reachesClip(painter, section.header.row.adjusted(-2, -2, 2, 2)))
        ExpandedHeader::paint(painter, section.header, feed, m_settings->plazaTheme());
    for (const ExpandedTab tab : allExpandedTabs()) {
        PaintLayer::paint(painter, section.body, tab == ExpandedTab::feed ? feed : 1.0 - feed,
            [&](QPainter& q) { paintTab(q, tab, section, scrollOffsets[tab], listDate); });
    }
}

// The section as the expanded panel shows it at rest, whatever the container does meanwhile.
NotchLayout::Section NotchView::expandedSection() const
{
    if (m_model.state == NotchState::expanded)
        return m_layout.section();
    return NotchLayout::sectionIn(
        NotchLayout::restingContainer(NotchState::expanded, m_model.geometry, width()), m_model.geometry, this);
}

// While the panel opens or closes, nothing in the section changes but where it stands and how much of
// it shows: it slides as one picture. Its width follows the container's by a few points at most, which
// the picture, laid out for the open panel, does not. A tab switch changes the section itself, and the
// idle panel's shrinking into the notch would scale the picture.
bool NotchView::sectionSlidesAlone(double t) const
{
    return m_section.isMoving(t) && !m_tab.isMoving(t) && m_scaleX.value(t) == 1 && m_scaleY.value(t) == 1;
}

void NotchView::prepareSectionSnapshot(
    const NotchLayout::Section& section, double deviceScale, const PerTab<double>& scrollOffsets, TimePoint listDate)
{
    SectionKey key {section.area.size(), deviceScale, m_activeTab, scrollOffsets[m_activeTab], m_settings->plazaTheme(),
        m_model.events, m_model.instance, m_model.primaryProjectId, m_visitors, m_stage->selectedVisitorID(), {}, 0};
    const EventList list = listFor(m_activeTab, listDate);
    for (const EventRowView& row : list.rows())
        key.times << row.relativeTimestamp();
    if (m_activeTab == ExpandedTab::diorama)
        key.stageFrame = m_stage->renderFrame(deviceScale).cacheKey();
    if (!m_sectionSnapshot.isEmpty() && key == m_sectionKey)
        return;
    m_sectionKey = key;
    const double feed = m_activeTab == ExpandedTab::feed ? 1.0 : 0.0;
    m_sectionSnapshot.render(section.area, deviceScale,
        [&](QPainter& painter) { paintSectionContent(painter, section, feed, scrollOffsets, listDate); });
}

void NotchView::paintTab(
    QPainter& painter, ExpandedTab tab, const NotchLayout::Section& section, double offset, TimePoint listDate)
{
    m_listPaintedDate = listDate;
    if (tab == ExpandedTab::feed) {
        if (m_model.events.isEmpty())
            FeedEmptyState::paint(painter, section.body);
        else
            listFor(tab, listDate).paint(painter, section.body, offset);
        return;
    }
    // The stage draws itself while the tab is at rest; while the section or the tabs move, its frame
    // moves and fades with them.
    if (!m_stage->isVisible() && !section.stage.isEmpty())
        painter.drawImage(section.stage.topLeft(), m_stage->renderFrame(PaintLayer::deviceScale(painter)));
    if (!m_model.events.isEmpty()) {
        listFor(tab, listDate).paint(painter, section.belowStage, offset);
        return;
    }
    const TextStyle caption(10, QFont::Normal, Shading::white(0.4), painter.device());
    const QString text = QStringLiteral("Click any visitor on an island to inspect their session.");
    const QString shown = caption.elided(text, section.belowStage.width(), Qt::ElideRight);
    caption.draw(painter, section.belowStage.center().x() - caption.width(shown) / 2.0,
        section.belowStage.top() + kCaptionTopPadding + caption.lineHeight() / 2.0, shown);
}

// --- Interaction -----------------------------------------------------------------------------------

void NotchView::updateHover(QPointF point)
{
    setPointerInside(containerShape().contains(point));
}

void NotchView::setPointerInside(bool inside)
{
    // While a menu of the program is open the pointer is the menu's: the panel neither expands under
    // it nor collapses on the pointer's way to it. The pointer watch reads the pointer again after.
    if (QApplication::activePopupWidget()) {
        watchPointer();
        return;
    }
    if (inside == m_pointerInside)
        return;
    m_pointerInside = inside;
    // A pointer over the bar comes before the click or the hover delay that expands it: the section's
    // picture (the stage's frame with its sprites and tags, the header, the list, the fonts behind
    // them) is made now, with the lists as the expansion starts them, so the expansion opens on a ready
    // frame instead of waiting a few frames' time for it. A pointer that leaves without it lets it go.
    if (m_model.state != NotchState::expanded && !isSectionShowing(now())) {
        if (inside)
            prepareSectionSnapshot(expandedSection(), devicePixelRatioF(), {}, m_clock->now());
        else
            m_sectionSnapshot.clear();
    }
    m_client->setPointerInsideNotch(inside);
}

QPointF NotchView::pointerPosition() const
{
    return mapFromGlobal(QPointF(QCursor::pos()));
}

void NotchView::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(event->position());
}

void NotchView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_pointerWatch.cancel();
    updateHover(event->position());
}

void NotchView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The window system reports a leave also when something comes between the pointer and the panel
    // (a menu, a tooltip) or the panel's window changes under a pointer at rest. Only the pointer's
    // position says whether it left; while it rests over the container, look again now and then.
    if (m_pointerInside && containerShape().contains(pointerPosition())) {
        watchPointer();
        return;
    }
    m_pointerWatch.cancel();
    setPointerInside(false);
}

void NotchView::watchPointer()
{
    m_pointerWatch.cancel();
    m_pointerWatch = m_scheduler->schedule(kPointerWatchSeconds, [this] {
        if (QApplication::activePopupWidget()) {
            watchPointer();
            return;
        }
        if (underMouse()) {
            // The pointer's own events report it from now on; a menu that closed over it sent none yet.
            updateHover(pointerPosition());
            return;
        }
        // A panel that stepped aside for a fullscreen window is under no pointer.
        const bool over
            = isVisible() && m_model.state != NotchState::idle && containerShape().contains(pointerPosition());
        setPointerInside(over);
        if (over)
            watchPointer();
    });
}

void NotchView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The container stays centred in the view, so the layout and the shape move with the view's width.
    m_layout = layoutAtRest();
    publishInputShape();
}

void NotchView::publishInputShape()
{
    m_windowModel->setInputShape(QRegion(containerShape().toFillPolygon().toPolygon()));
}

void NotchView::mousePressEvent(QMouseEvent* event)
{
    m_press = {};
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    updateHover(point);
    if (!containerShape().contains(point))
        return;
    m_press.active = true;
    m_press.hit = hitAt(point);
}

void NotchView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_press.active)
        return;
    const Press press = m_press;
    m_press = {};
    const QPointF point = event->position();
    if (!containerShape().contains(point))
        return;
    const NotchLayout::Hit hit = hitAt(point);
    if (press.hit.control != Control::none) {
        if (hit == press.hit)
            activate(hit);
        return;
    }
    if (hit.control == Control::none)
        m_client->toggleExpandedFromNotch();
}

void NotchView::activate(NotchLayout::Hit hit)
{
    switch (hit.control) {
    case Control::none:
        return;
    case Control::islandsPill:
        setActiveTab(ExpandedTab::diorama);
        return;
    case Control::feedPill:
        setActiveTab(ExpandedTab::feed);
        return;
    case Control::hideButton:
        popUpHideMenu();
        return;
    case Control::inspectButton: {
        // A disabled button still takes its click, so pressing it never collapses the panel.
        const EventList list = listFor(m_activeTab);
        if (hit.row >= 0 && hit.row < list.rows().size()) {
            if (const std::optional<QUrl>& url = list.rows().at(hit.row).replayURL())
                m_urlOpener->open(*url);
        }
        return;
    }
    }
}

void NotchView::popUpHideMenu()
{
    // Hiding lasts beyond the next poll, so the person says for how long. The menu hangs from the
    // button over the panel, where the pointer that chooses keeps the hover.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const HideChoice choice : {HideChoice::forThirtyMinutes, HideChoice::untilQuiet}) {
        connect(menu->addAction(hideChoiceTitle(choice)), &QAction::triggered, this,
            [this, choice] { m_client->hidePanel(choice); });
    }
    const QRectF button = controlRect(Control::hideButton);
    menu->popup(mapToGlobal(QPoint(qRound(button.right()) - menu->sizeHint().width(), qRound(button.bottom()) + 4)));
}

void NotchView::setActiveTab(ExpandedTab tab)
{
    if (tab == m_activeTab)
        return;
    m_activeTab = tab;
    m_tab.animate(tab == ExpandedTab::feed ? 1 : 0, now(), tabSpring);
    syncStage(false);
    // The other tab's list is a new list: it starts at the top with its own timeline.
    m_scrollOffsets[tab] = 0;
    if (showsLists(m_model.state, m_model.events))
        m_listTimeline.start();
    update();
    if (isVisible())
        m_frames.request();
}

void NotchView::wheelEvent(QWheelEvent* event)
{
    const QRectF viewport = m_layout.listViewport(m_activeTab);
    if (!viewport.contains(event->position())) {
        event->ignore();
        return;
    }
    const double delta
        = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * kWheelStep;
    double& offset = m_scrollOffsets[m_activeTab];
    const double scrolled = std::clamp(offset - delta, 0.0, maximumScrollOffset(m_activeTab));
    event->accept();
    if (scrolled == offset)
        return;
    offset = scrolled;
    update(viewport.toAlignedRect());
}

bool NotchView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const NotchLayout::Hit hit = hitAt(help->pos());
    QString text;
    if (hit.control == Control::hideButton)
        text = ExpandedHeader::hideToolTip();
    else if (hit.control == Control::inspectButton)
        text = listFor(m_activeTab).rows().at(hit.row).inspectToolTip();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this, controlRect(hit.control, hit.row).toAlignedRect());
    }
    return true;
}

// The lists' rows age by one period: what of them changed is drawn again, and visitors leave the
// diorama as their events age out of the active window.
void NotchView::onListTick()
{
    const EventList list = listFor(m_activeTab);
    const QRectF viewport = m_layout.listViewport(m_activeTab);
    update(list.changedSince(m_listPaintedDate, viewport, m_scrollOffsets[m_activeTab], this));
    syncStage(true);
}

// --- The diorama stage -----------------------------------------------------------------------------

void NotchView::syncStage(bool refreshVisitors)
{
    // Where the open panel shows it, also while it is drawn into the section on the way there.
    m_stage->setGeometry(expandedSection().stage.toRect());
    m_stage->setApps(m_model.apps);
    if (refreshVisitors) {
        QList<PlazaVisitor> visitors = PlazaVisitor::buildVisitors(m_client->activeEvents(), 16);
        if (visitors != m_visitors) {
            m_visitors = std::move(visitors);
            m_stage->setVisitors(m_visitors);
            // Only the diorama tab shows them; a feed tab at rest has nothing of them to repaint.
            const double t = now();
            if (isSectionShowing(t) && (m_activeTab == ExpandedTab::diorama || m_tab.isMoving(t)))
                update();
        }
    }
    const double t = now();
    const bool atRest = !m_section.isMoving(t) && !m_tab.isMoving(t);
    m_stage->setVisible(m_model.state == NotchState::expanded && m_activeTab == ExpandedTab::diorama && atRest);
}

const PlazaVisitor* NotchView::selectedVisitor() const
{
    const std::optional<QString>& id = m_stage->selectedVisitorID();
    if (!id)
        return nullptr;
    for (const PlazaVisitor& visitor : m_visitors) {
        if (visitor.id == *id)
            return &visitor;
    }
    return nullptr;
}

} // namespace tidewick
