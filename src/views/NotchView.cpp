#include "views/NotchView.h"

#include "client/PostHogClient.h"
#include "diorama/PlazaStageView.h"
#include "paint/Shading.h"
#include "notch/NotchWindowModel.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UrlOpener.h"
#include "settings/SettingsStore.h"
#include "views/ConnectionHealth.h"
#include "views/ContainerGeometry.h"
#include "paint/ContinuousCorners.h"
#include "views/FeedEmptyState.h"
#include "paint/PaintLayer.h"
#include "views/PulseCurve.h"
#include "paint/TextStyle.h"

#include <QCursor>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tidewick {

namespace {

constexpr double kExpandedHeight = 368;
constexpr double kSectionSpacing = 8;
constexpr double kStageSidePadding = 12;
constexpr double kCaptionTopPadding = 12;
constexpr double kIdleScaleX = 0.88;
constexpr double kIdleScaleY = 0.85;
// A wheel notch scrolls about two rows' worth of text lines, as list views commonly do.
constexpr double kWheelStep = 40;
// How often the pointer's position is read while the window system has stopped reporting it over the
// container (see leaveEvent); a tenth of a second is well inside the hover collapse delay.
constexpr double kPointerWatchSeconds = 0.1;

int tabIndex(ExpandedTab tab)
{
    return tab == ExpandedTab::diorama ? 0 : 1;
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
    , m_frames(scheduler, [this] { onFrame(); })
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // The shell puts its menu (the tray's) under a right-click on the panel.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::NoFocus);

    for (auto signal : {&PostHogClient::notchStateChanged, &PostHogClient::activeUserCountChanged,
             &PostHogClient::isArrivalAttentionActiveChanged, &PostHogClient::pulseTokenChanged,
             &PostHogClient::connectionStatusChanged, &PostHogClient::eventsChanged})
        connect(client, signal, this, &NotchView::scheduleSync);
    connect(settings, &SettingsStore::appsChanged, this, &NotchView::scheduleSync);
    connect(settings, &SettingsStore::hostChanged, this, &NotchView::scheduleSync);
    connect(windowModel, &NotchWindowModel::geometryChanged, this, &NotchView::scheduleSync);

    // The diorama stage animates itself and takes its own clicks; it shows while the diorama tab is at rest.
    m_stage = new PlazaStageView(clock, scheduler, this);
    m_stage->hide();
    m_stage->setUnderlayColor(Qt::black); // the container's fill, so a stage frame repaints only the stage
    m_stage->setTheme(settings->plazaTheme());
    connect(settings, &SettingsStore::plazaThemeChanged, m_stage, &PlazaStageView::setTheme);
    // The diorama tab's title names the theme; only a showing header has anything to repaint.
    connect(settings, &SettingsStore::plazaThemeChanged, this, [this] {
        if (isSectionShowing(now()))
            update();
    });
    connect(m_stage, &PlazaStageView::selectedVisitorIDChanged, this, [this] {
        // The selected visitor's row re-renders on a five-second timeline of its own, from now.
        if (m_model.state == NotchState::expanded && !m_model.events.isEmpty())
            startListTimeline();
        update();
    });
    sync();
}

NotchView::~NotchView()
{
    m_listTick.cancel();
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
    s.host = m_settings->host();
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
    const bool stateChanged = m_synced && next.state != m_model.state;
    const bool pulseChanged = m_synced && next.pulseToken != m_model.pulseToken;
    const bool shapeChanged = !m_synced || next.state != m_model.state || next.geometry != m_model.geometry;
    // On a compact bar that keeps its size and its cue, new events change only the bar's words and marker
    // and the dot: the rest of the panel need not be painted again.
    const bool onlyBarChanges = m_synced && !stateChanged && next.state == NotchState::compact
        && next.geometry == m_model.geometry && next.attention == m_model.attention;
    const TopNotchBar::Content shownBefore = m_barContent;
    const TopNotchBar::Content fadingBefore = m_previousBarContent;
    const Spring::Curve* curve = stateChanged ? &stateSpring : pulseChanged ? &pulseTokenSpring : nullptr;

    const ContainerGeometry container = ContainerGeometry::forState(next.state, next.geometry);
    m_width.moveTo(container.size.width(), t, curve);
    m_height.moveTo(container.size.height(), t, curve);
    m_topRadius.moveTo(container.topRadius, t, curve);
    m_bottomRadius.moveTo(container.bottomRadius, t, curve);
    const bool idle = next.state == NotchState::idle;
    const bool expanded = next.state == NotchState::expanded;
    m_opacity.moveTo(idle ? 0 : 1, t, curve);
    m_scaleX.moveTo(idle ? kIdleScaleX : 1, t, curve);
    m_scaleY.moveTo(idle ? kIdleScaleY : 1, t, curve);
    m_expandedLook.moveTo(expanded ? 1 : 0, t, curve);
    m_containerAttention.moveTo(next.attention && next.state == NotchState::compact ? 1 : 0, t, curve);
    m_dotAttention.moveTo(next.attention ? 1 : 0, t, curve);

    // The expanded section is built anew each time the panel expands: nothing of it, scroll positions
    // included, survives a collapse.
    const bool becameExpanded = expanded && (!m_synced || m_model.state != NotchState::expanded);
    if (becameExpanded)
        m_scrollOffsets = {0, 0};
    m_section.moveTo(expanded ? 1 : 0, t, curve);

    std::optional<MonitoredApp> island;
    if (next.latest)
        island = m_settings->app(next.latest->appId);
    const TopNotchBar::Content content = TopNotchBar::Content::make(next.count, next.latest, island);
    if (content != m_barContent) {
        if (curve) {
            m_previousBarContent = m_barContent;
            m_barFade.set(0);
            m_barFade.animate(1, t, *curve);
        } else {
            m_barFade.set(1);
        }
        m_barContent = content;
    }

    // The lists exist while the panel is expanded and has events; each new list starts its own
    // timeline.
    const bool listShown = expanded && !next.events.isEmpty();
    const bool listWasShown = m_synced && m_model.state == NotchState::expanded && !m_model.events.isEmpty();
    m_model = next;
    m_synced = true;
    if (listShown && (!listWasShown || becameExpanded || m_listTick.isEmpty()))
        startListTimeline();
    else if (!listShown)
        stopListTimeline();

    // Only an expanded panel scrolls (its offsets start at the top each time it expands), and laying out
    // both lists for nothing would cost every poll of a compact bar.
    if (expanded) {
        const SectionLayout section = sectionLayout(targetContainerRect().left(), targetContainerRect().width());
        for (ExpandedTab tab : {ExpandedTab::diorama, ExpandedTab::feed}) {
            double& offset = m_scrollOffsets[static_cast<size_t>(tabIndex(tab))];
            offset
                = std::clamp(offset, 0.0, listFor(tab).maximumScrollOffset(listViewport(tab, section).height(), this));
        }
    }

    syncStage(true);
    if (shapeChanged) {
        publishInputShape();
        // The container grew or shrank under a pointer at rest: no motion will say where it is now.
        if (underMouse() && next.state != NotchState::idle)
            updateHover(pointerPosition());
    }
    if (isShowing(t)) {
        if (onlyBarChanges && !isContainerMoving(t)) {
            QRegion dirty(indicatorArea());
            for (const TopNotchBar::Content& words : {shownBefore, fadingBefore, m_barContent})
                dirty += barContentArea(words);
            update(dirty);
        } else {
            update();
        }
        requestFrame(t);
    }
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
    const bool moving = isMoving(t);
    if (!moving && m_opacity.value(t) <= 0)
        return; // at rest and invisible: nothing to draw until a model changes
    update(frameRepaintRegion(t));
    requestFrame(t);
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
        m_frames.request(restingFrameSeconds);
}

// What one frame changes: everything while the shape or the section moves; otherwise the dot and the
// figure, the bar's words while they cross-fade and the cue's border while it breathes.
QRegion NotchView::frameRepaintRegion(double t) const
{
    if (isContainerMoving(t))
        return QRegion(rect());
    QRegion dirty(indicatorArea());
    if (m_barFade.isMoving(t))
        dirty += barContentArea(m_barContent) + barContentArea(m_previousBarContent);
    if (m_containerAttention.value(t) > 0)
        dirty += borderBand();
    return dirty;
}

QRectF NotchView::barRect() const
{
    const QRectF container = targetContainerRect();
    return QRectF(container.left(), 0, container.width(), topBarHeight());
}

QRect NotchView::indicatorArea() const
{
    return TopNotchBar::indicatorArea(barRect(), m_model.count >= 1 && m_model.state != NotchState::idle);
}

// Where the bar's words are drawn for `content`, with a pixel to spare: the count and "live" in the
// left wing, "Waiting" or the marker and the event's name in the right one.
QRegion NotchView::barContentArea(const TopNotchBar::Content& content) const
{
    const TopNotchBar::Layout at = TopNotchBar::layout(barRect(), centreWidth(), content, this);
    const QRectF left = at.count | at.live;
    const QRectF right = content.isWaiting ? at.waiting : at.marker | at.name;
    return QRegion(left.adjusted(-1, -1, 1, 1).toAlignedRect()) + right.adjusted(-1, -1, 1, 1).toAlignedRect();
}

// The band along the container's outline that its border and the edge of its fill cover, rounded
// corners included; the shadow under it does not change with the cue's breathing.
QRegion NotchView::borderBand() const
{
    const ContainerGeometry geometry = ContainerGeometry::forState(m_model.state, m_model.geometry);
    const QRectF container = targetContainerRect();
    const double margin = ContainerDecoration::attention(0).borderWidth + 2;
    const double corner = std::max(geometry.topRadius, geometry.bottomRadius) * (1 + ContinuousCorners::smoothing);
    const QRect outer = container.adjusted(-2, -2, 2, 2).toAlignedRect();
    const QRectF inner = container.adjusted(corner + margin, margin, -(corner + margin), -margin);
    if (inner.isEmpty())
        return QRegion(outer);
    // The inner rectangle shrunk to whole pixels, so no pixel of the band is left out.
    const QRect innerPixels(QPoint(static_cast<int>(std::ceil(inner.left())), static_cast<int>(std::ceil(inner.top()))),
        QPoint(static_cast<int>(std::floor(inner.right())) - 1, static_cast<int>(std::floor(inner.bottom())) - 1));
    return QRegion(outer).subtracted(QRegion(innerPixels));
}

// --- Layout ----------------------------------------------------------------------------------------

double NotchView::topBarHeight() const
{
    return ContainerGeometry::topBarHeight(m_model.geometry);
}

double NotchView::centreWidth() const
{
    return m_model.geometry.hasHardwareNotch ? m_model.geometry.notchWidth : TopNotchBar::markWidth;
}

QRectF NotchView::targetContainerRect() const
{
    const QSizeF size = ContainerGeometry::forState(m_model.state, m_model.geometry).size;
    return QRectF((width() - size.width()) / 2.0, 0, size.width(), size.height());
}

QRectF NotchView::containerRect() const
{
    const double t = now();
    const double w = m_width.value(t);
    return QRectF((width() - w) / 2.0, 0, w, m_height.value(t));
}

QPainterPath NotchView::containerShape() const
{
    const ContainerGeometry container = ContainerGeometry::forState(m_model.state, m_model.geometry);
    return ContainerPainter::shape(targetContainerRect(), container.topRadius, container.bottomRadius);
}

NotchView::SectionLayout NotchView::sectionLayout(double left, double width) const
{
    SectionLayout layout;
    const double bar = topBarHeight();
    layout.divider = QRectF(left + 14, bar, std::max(0.0, width - 28), 1);
    layout.header = ExpandedHeader::layout(left, bar + 1, width, this);
    const double bodyTop = layout.header.row.bottom() + kSectionSpacing;
    layout.body = QRectF(left, bodyTop, width, std::max(0.0, kExpandedHeight - bodyTop));
    layout.stage = QRectF(left + kStageSidePadding, bodyTop, std::max(0.0, width - 2 * kStageSidePadding), stageHeight);
    const double belowTop = layout.stage.bottom() + kSectionSpacing;
    layout.belowStage = QRectF(left, belowTop, width, std::max(0.0, kExpandedHeight - belowTop));
    return layout;
}

QRectF NotchView::listViewport(ExpandedTab tab, const SectionLayout& layout) const
{
    return tab == ExpandedTab::feed ? layout.body : layout.belowStage;
}

EventList NotchView::listFor(ExpandedTab tab) const
{
    if (tab == ExpandedTab::diorama) {
        if (const PlazaVisitor* visitor = selectedVisitor()) {
            // Under the stage: the selected visitor's latest event as one row in its hoodie colour.
            const PostHogEvent& latest = visitor->latestEvent;
            return EventList(EventList::Form::feed,
                {EventRowView(latest, m_listReferenceDate, visitor->hoodieColor(),
                    latest.replayURL(m_model.host, m_model.primaryProjectId))});
        }
    }
    return EventList(tab == ExpandedTab::feed ? EventList::Form::feed : EventList::Form::diorama,
        EventList::rowsFor(m_model.events, m_listReferenceDate, m_model.host, m_model.primaryProjectId));
}

NotchView::Control NotchView::controlAt(QPointF point, int* row) const
{
    if (row)
        *row = -1;
    if (m_model.state != NotchState::expanded || !containerShape().contains(point))
        return Control::none;
    const QRectF container = targetContainerRect();
    const SectionLayout layout = sectionLayout(container.left(), container.width());
    if (layout.header.islandsPill.contains(point))
        return Control::islandsPill;
    if (layout.header.feedPill.contains(point))
        return Control::feedPill;
    if (layout.header.hideButton.contains(point))
        return Control::hideButton;
    const QRectF viewport = listViewport(m_activeTab, layout);
    if (m_model.events.isEmpty() || !viewport.contains(point))
        return Control::none;
    const EventList list = listFor(m_activeTab);
    const double offset = m_scrollOffsets[static_cast<size_t>(tabIndex(m_activeTab))];
    for (int i = 0; i < list.rows().size(); ++i) {
        const QRectF rect = list.rowRect(i, viewport, offset, this);
        if (list.rows().at(i).layout(rect, this).inspect.contains(point)) {
            if (row)
                *row = i;
            return Control::inspectButton;
        }
    }
    return Control::none;
}

QRectF NotchView::controlRect(Control control, int row) const
{
    if (m_model.state != NotchState::expanded)
        return {};
    const QRectF container = targetContainerRect();
    const SectionLayout layout = sectionLayout(container.left(), container.width());
    switch (control) {
    case Control::none:
        return {};
    case Control::islandsPill:
        return layout.header.islandsPill;
    case Control::feedPill:
        return layout.header.feedPill;
    case Control::hideButton:
        return layout.header.hideButton;
    case Control::inspectButton: {
        const EventList list = listFor(m_activeTab);
        if (row < 0 || row >= list.rows().size())
            return {};
        const QRectF viewport = listViewport(m_activeTab, layout);
        const double offset = m_scrollOffsets[static_cast<size_t>(tabIndex(m_activeTab))];
        return list.rows().at(row).layout(list.rowRect(row, viewport, offset, this), this).inspect;
    }
    }
    return {};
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
    PaintLayer::paint(painter, QRectF(rect()), opacity, [&](QPainter& p) { paintContainer(p, t); });
}

// A resting frame asks only for the dot and the figure. While the container rests in full view and
// without the cue's breathing border, everything under them stays the same from frame to frame.
bool NotchView::canPaintIndicatorsAlone(double t, const QRect& dirty) const
{
    return m_model.state != NotchState::idle && !isMoving(t) && m_opacity.value(t) >= 1
        && m_containerAttention.value(t) <= 0 && indicatorArea().contains(dirty);
}

// The container under the indicators comes from the backdrop, drawn by the full path once; the dot and
// the figure go over it as they would inside the container's content, which there lies well within
// the shape, so no mask is needed.
void NotchView::paintIndicatorsAlone(QPainter& painter, double t)
{
    const QRect area = indicatorArea();
    const QTransform toDevice = painter.deviceTransform();
    const QRect pixels = toDevice.mapRect(QRectF(area)).toAlignedRect();
    const ContainerGeometry geometry = ContainerGeometry::forState(m_model.state, m_model.geometry);
    const BackdropKey key {pixels, toDevice, containerRect(), geometry.topRadius, geometry.bottomRadius,
        m_expandedLook.value(t), m_section.value(t), m_tab.value(t), m_barContent, m_model.geometry.hasHardwareNotch,
        centreWidth()};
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
    m_bar.paintIndicators(painter, barRect(), indicators(t));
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

    const ContainerDecoration plain = ContainerDecoration::interpolate(ContainerDecoration::plain(false),
        ContainerDecoration::plain(true), std::clamp(m_expandedLook.value(t), 0.0, 1.0));
    const ContainerDecoration decoration = ContainerDecoration::interpolate(
        plain, ContainerDecoration::attention(pulse(t)), std::clamp(m_containerAttention.value(t), 0.0, 1.0));
    const double topRadius = std::max(0.0, m_topRadius.value(t));
    const double bottomRadius = std::max(0.0, m_bottomRadius.value(t));
    m_containerPainter.paint(painter, container, topRadius, bottomRadius, decoration);

    // Content is clipped to the shape through a mask rather than a clip path, which would cut it with
    // jagged edges while the shape animates across rows.
    const QPainterPath shape = ContainerPainter::shape(container, topRadius, bottomRadius);
    PaintLayer::paint(
        painter, container, 1.0, [&](QPainter& p) { paintContent(p, t, container, withIndicators); },
        [&](QPainter& p) { p.fillPath(shape, Qt::black); });
    painter.restore();
}

void NotchView::paintContent(QPainter& painter, double t, const QRectF& container, bool withIndicators)
{
    const QRectF bar(container.left(), 0, container.width(), topBarHeight());
    TopNotchBar::Indicators shown = indicators(t);
    shown.isDrawn = withIndicators;
    const bool fading = m_barFade.isMoving(t);
    m_bar.paint(painter, bar, centreWidth(), m_model.geometry.hasHardwareNotch, m_barContent,
        fading ? &m_previousBarContent : nullptr, m_barFade.value(t), shown);
    paintSection(painter, t, container);
}

TopNotchBar::Indicators NotchView::indicators(double t) const
{
    TopNotchBar::Indicators indicators;
    indicators.pulse = pulse(t);
    indicators.isHealthy = m_model.healthy;
    indicators.attention = m_dotAttention.value(t);
    indicators.seconds = t;
    indicators.isWalking = m_model.count >= 1 && m_model.state != NotchState::idle;
    return indicators;
}

void NotchView::paintSection(QPainter& painter, double t, const QRectF& container)
{
    const double presence = m_section.value(t);
    if (presence <= 0.0005)
        return;
    const SectionLayout layout = sectionLayout(container.left(), container.width());
    // Fades in while sliding down from the top edge, and out the same way.
    const double slide = -(1.0 - std::min(presence, 1.0)) * (kExpandedHeight - topBarHeight());
    const QRectF bounds(container.left(), topBarHeight() + slide, container.width(), kExpandedHeight - topBarHeight());
    PaintLayer::paint(painter, bounds, presence, [&](QPainter& p) {
        p.save();
        p.translate(0, slide);
        p.fillRect(layout.divider, Shading::white(0.08));
        const double feed = std::clamp(m_tab.value(t), 0.0, 1.0);
        ExpandedHeader::paint(p, layout.header, feed, m_settings->plazaTheme());
        PaintLayer::paint(p, layout.body, 1.0 - feed, [&](QPainter& q) { paintTab(q, ExpandedTab::diorama, layout); });
        PaintLayer::paint(p, layout.body, feed, [&](QPainter& q) { paintTab(q, ExpandedTab::feed, layout); });
        p.restore();
    });
}

void NotchView::paintTab(QPainter& painter, ExpandedTab tab, const SectionLayout& layout)
{
    const double offset = m_scrollOffsets[static_cast<size_t>(tabIndex(tab))];
    if (tab == ExpandedTab::feed) {
        if (m_model.events.isEmpty())
            FeedEmptyState::paint(painter, layout.body);
        else
            listFor(tab).paint(painter, layout.body, offset);
        return;
    }
    // The stage draws itself while the tab is at rest; while the section or the tabs move, its frame
    // moves and fades with them.
    if (!m_stage->isVisible() && !layout.stage.isEmpty())
        painter.drawImage(layout.stage.topLeft(), m_stage->renderFrame(PaintLayer::deviceScale(painter)));
    if (!m_model.events.isEmpty()) {
        listFor(tab).paint(painter, layout.belowStage, offset);
        return;
    }
    const TextStyle caption(10, QFont::Normal, Shading::white(0.4), painter.device());
    const QString text = QStringLiteral("Click any visitor on an island to inspect their session.");
    const QString shown = caption.elided(text, layout.belowStage.width(), Qt::ElideRight);
    caption.draw(painter, layout.belowStage.center().x() - caption.width(shown) / 2.0,
        layout.belowStage.top() + kCaptionTopPadding + caption.lineHeight() / 2.0, shown);
}

// --- Interaction -----------------------------------------------------------------------------------

void NotchView::updateHover(QPointF point)
{
    setPointerInside(containerShape().contains(point));
}

void NotchView::setPointerInside(bool inside)
{
    if (inside == m_pointerInside)
        return;
    m_pointerInside = inside;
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
        if (underMouse())
            return; // the pointer's own events report it again
        if (m_model.state != NotchState::idle && containerShape().contains(pointerPosition()))
            watchPointer();
        else
            setPointerInside(false);
    });
}

void NotchView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The container stays centred in the view, so the shape moves with the view's width.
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
    m_press.control = controlAt(point, &m_press.row);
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
    int row = -1;
    const Control control = controlAt(point, &row);
    if (press.control != Control::none) {
        if (control == press.control && row == press.row)
            activate(control, row);
        return;
    }
    if (control == Control::none)
        m_client->toggleExpandedFromNotch();
}

void NotchView::activate(Control control, int row)
{
    switch (control) {
    case Control::none:
        return;
    case Control::islandsPill:
        setActiveTab(ExpandedTab::diorama);
        return;
    case Control::feedPill:
        setActiveTab(ExpandedTab::feed);
        return;
    case Control::hideButton:
        m_client->collapseToIdle();
        return;
    case Control::inspectButton: {
        // A disabled button still takes its click, so pressing it never collapses the panel.
        const EventList list = listFor(m_activeTab);
        if (row >= 0 && row < list.rows().size()) {
            if (const std::optional<QUrl>& url = list.rows().at(row).replayURL())
                m_urlOpener->open(*url);
        }
        return;
    }
    }
}

void NotchView::setActiveTab(ExpandedTab tab)
{
    if (tab == m_activeTab)
        return;
    m_activeTab = tab;
    m_tab.animate(tab == ExpandedTab::feed ? 1 : 0, now(), tabSpring);
    syncStage(false);
    // The other tab's list is a new list: it starts at the top with its own timeline.
    m_scrollOffsets[static_cast<size_t>(tabIndex(tab))] = 0;
    if (m_model.state == NotchState::expanded && !m_model.events.isEmpty())
        startListTimeline();
    update();
    if (isVisible())
        m_frames.request();
}

void NotchView::wheelEvent(QWheelEvent* event)
{
    if (m_model.state != NotchState::expanded || m_model.events.isEmpty()) {
        event->ignore();
        return;
    }
    const QRectF container = targetContainerRect();
    const QRectF viewport = listViewport(m_activeTab, sectionLayout(container.left(), container.width()));
    if (!viewport.contains(event->position())) {
        event->ignore();
        return;
    }
    const double delta
        = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * kWheelStep;
    double& offset = m_scrollOffsets[static_cast<size_t>(tabIndex(m_activeTab))];
    const double limit = listFor(m_activeTab).maximumScrollOffset(viewport.height(), this);
    const double scrolled = std::clamp(offset - delta, 0.0, limit);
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
    int row = -1;
    const Control control = controlAt(help->pos(), &row);
    QString text;
    if (control == Control::hideButton) {
        text = ExpandedHeader::hideToolTip();
    } else if (control == Control::inspectButton) {
        const EventList list = listFor(m_activeTab);
        text = list.rows().at(row).inspectToolTip();
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this, controlRect(control, row).toAlignedRect());
    }
    return true;
}

// --- The lists' timeline ---------------------------------------------------------------------------

void NotchView::startListTimeline()
{
    m_listTick.cancel();
    m_listStart = m_clock->now();
    m_listReferenceDate = m_listStart;
    m_listTicks = 0;
    scheduleListTick();
}

void NotchView::stopListTimeline()
{
    m_listTick.cancel();
    m_listTick = TaskHandle();
}

void NotchView::scheduleListTick()
{
    const auto period = secondsToDuration(feedTimelineSeconds);
    const TimePoint due = m_listStart + period * (m_listTicks + 1);
    m_listTick = m_scheduler->schedule(secondsBetween(m_clock->now(), due), [this, period] {
        // Entries fall on the timeline's own instants; ticks missed while the machine slept are skipped.
        const long long elapsed = (m_clock->now() - m_listStart) / period;
        m_listTicks = std::max(m_listTicks + 1, elapsed);
        m_listReferenceDate = m_listStart + period * m_listTicks;
        const QRectF container = targetContainerRect();
        update(listViewport(m_activeTab, sectionLayout(container.left(), container.width())).toAlignedRect());
        // Visitors leave the diorama as their events age out of the active window.
        syncStage(true);
        scheduleListTick();
    });
}

// --- The diorama stage -----------------------------------------------------------------------------

void NotchView::syncStage(bool refreshVisitors)
{
    const QRectF container = targetContainerRect();
    m_stage->setGeometry(sectionLayout(container.left(), container.width()).stage.toRect());
    m_stage->setApps(m_model.apps);
    if (refreshVisitors) {
        QList<PlazaVisitor> visitors = PlazaVisitor::buildVisitors(m_client->activeEvents(), 16);
        if (visitors != m_visitors) {
            m_visitors = std::move(visitors);
            m_stage->setVisitors(m_visitors);
            if (isSectionShowing(now())) // only the expanded section shows them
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
