#pragma once

// The content of the notch panel: one black shape hugging the notch that follows the client's notch
// state — invisible when idle, a slim bar with the live count and latest event when compact, a tall
// panel with header, tab pills and the diorama or live feed when expanded. Everything is painted here
// (with the painter classes of this folder) so that shape clipping, fades and partial repaints stay
// exact; the view reads the client, the settings and the window model and writes back only the hover
// flag and the client's click operations.

#include "core/MonitoredApp.h"
#include "core/NotchGeometry.h"
#include "core/NotchState.h"
#include "core/PostHogEvent.h"
#include "core/PlazaTheme.h"
#include "core/PostHogInstance.h"
#include "core/TimePoint.h"
#include "diorama/PlazaVisitor.h"
#include "platform/TaskHandle.h"
#include "views/ContainerDecoration.h"
#include "views/ContainerPainter.h"
#include "views/EventList.h"
#include "views/ExpandedTab.h"
#include "platform/FrameTicker.h"
#include "platform/WindowSurface.h"
#include "views/ListTimeline.h"
#include "views/NotchLayout.h"
#include "views/PerTab.h"
#include "views/SectionSnapshot.h"
#include "views/Spring.h"
#include "views/TopNotchBar.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QStringList>
#include <QTransform>
#include <QWidget>

#include <optional>

namespace tidewick {

class Clock;
struct NotchPose;
class NotchWindowModel;
class PlazaStageView;
class PostHogClient;
class Scheduler;
class SettingsStore;
class UrlOpener;

class NotchView : public QWidget
{
    Q_OBJECT

public:
    using Control = NotchLayout::Control;

    /// Every change that comes with a change of the notch state.
    static constexpr Spring::Curve stateSpring {0.38, 0.82};
    /// Every change that comes with new events (a change of the pulse token).
    static constexpr Spring::Curve pulseTokenSpring {0.32, 0.85};
    /// Switching tabs.
    static constexpr Spring::Curve tabSpring {0.28, 0.85};
    /// The period of the event lists' timeline, which moves their relative times on.
    static constexpr double feedTimelineSeconds = 5.0;
    /// The time between frames while the container's shape and section rest and only the dot and the
    /// figure move. That motion is small and slow: the glow grows by under half a point a frame at
    /// 10 Hz and the figure's hop takes four frames, a walk cycle's usual count. Each frame costs a
    /// wake-up, a paint and a flush to the display, and the bar rests as long as anyone is on the sites.
    /// The figure steps once a resting frame, and the frames fall on whole multiples of this period, so
    /// every hop shows the same four poses, its touch of the ground included.
    static constexpr double restingFrameSeconds = 1.0 / 10.0;
    /// The time between those frames while the arrival cue shows or the bar's words cross-fade: at the
    /// resting pace the cue's ring would ripple outward by more than a point a frame and a fade would
    /// show its four steps; both are short and come seldom.
    static constexpr double transitionFrameSeconds = 1.0 / 20.0;

    /// A view observing `client`, `settings` and `windowModel`, timing its animations and lists with
    /// `clock` and `scheduler`, opening links through `urlOpener`; all must outlive the view.
    NotchView(PostHogClient* client, SettingsStore* settings, NotchWindowModel* windowModel, Clock* clock,
        Scheduler* scheduler, UrlOpener* urlOpener, QWidget* parent = nullptr);
    ~NotchView() override;

    /// Which tab the expanded panel shows; it survives collapsing and expanding again.
    ExpandedTab activeTab() const { return m_activeTab; }

    /// The container's frame as drawn at this moment (mid-animation included), before the idle scale.
    QRectF containerRect() const;

    /// The area that reports hover and clicks: the container's shape for the current state.
    QPainterPath containerShape() const;

    /// Where `control` sits for clicks (row `row` for Inspect buttons), or an empty rectangle when it
    /// is not shown.
    QRectF controlRect(Control control, int row = 0) const;

    /// The moment the event lists' relative times are currently measured to.
    TimePoint listReferenceDate() const { return m_listTimeline.referenceDate(); }

    /// The diorama stage in the diorama tab; it holds the selected visitor's id.
    PlazaStageView* stage() const { return m_stage; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    // What the view last read of its models.
    struct Snapshot
    {
        NotchState state = NotchState::idle;
        int count = 0;
        bool attention = false;
        int pulseToken = 0;
        bool healthy = false;
        std::optional<PostHogEvent> latest;
        QList<PostHogEvent> events;
        NotchGeometry geometry;
        QList<MonitoredApp> apps;
        // Nothing while the chosen self-hosted address cannot be used: rows then link nowhere.
        std::optional<PostHogInstance> instance;
        QString primaryProjectId;

        bool operator==(const Snapshot&) const = default;
    };

    // How a new reading of the models differs from the last one, as far as the view's motion cares.
    struct Change
    {
        const Spring::Curve* curve = nullptr; // the animation the change calls for; without one, values jump
        bool shape = false; // the state or the screen's notch: the container takes another shape
        bool onlyBar = false; // a compact bar that keeps its size and cue: only its words and dot change
        bool becameExpanded = false;
        bool newList = false; // the lists show and did not before
    };

    struct Press
    {
        bool active = false;
        NotchLayout::Hit hit;
    };

    // Everything the container looks like under the dot and the figure at rest.
    struct BackdropKey
    {
        QRect pixels;
        QTransform toDevice;
        QRectF container;
        double topRadius = 0;
        double bottomRadius = 0;
        double expandedLook = 0;
        double section = 0;
        double tab = 0;
        TopNotchBar::Content content;
        bool hasHardwareNotch = false;
        double centreWidth = 0;

        bool operator==(const BackdropKey&) const = default;
    };

    // Everything the expanded section shows with its tab at rest, wherever it stands.
    struct SectionKey
    {
        QSizeF area;
        double deviceScale = 0;
        ExpandedTab tab = ExpandedTab::diorama;
        double scrollOffset = 0;
        PlazaTheme theme = PlazaTheme::floatingIslands;
        QList<PostHogEvent> events;
        std::optional<PostHogInstance> instance;
        QString primaryProjectId;
        QList<PlazaVisitor> visitors;
        std::optional<QString> selectedVisitor;
        QStringList times; // the rows' relative times
        qint64 stageFrame = 0;

        bool operator==(const SectionKey&) const = default;
    };

    Snapshot readModels() const;
    void scheduleSync();
    void sync();
    Change changeTo(const Snapshot& next) const;
    void moveSprings(const NotchPose& pose, double t, const Spring::Curve* curve);
    void showBarContent(const TopNotchBar::Content& content, double t, const Spring::Curve* curve);
    void syncLists(const Change& change);
    void followShape();
    void onFrame();
    double now() const;
    bool isMoving(double t) const;
    bool isContainerMoving(double t) const;
    bool isShowing(double t) const;
    bool isSectionShowing(double t) const;
    void requestFrame(double t);
    static double untilNextRestingFrame(double t);
    double pulse(double t) const;
    TopNotchBar::Indicators indicators(double t) const;

    NotchLayout layoutAtRest() const;
    EventList listFor(ExpandedTab tab) const;
    EventList listFor(ExpandedTab tab, TimePoint referenceDate) const;
    double maximumScrollOffset(ExpandedTab tab) const;
    NotchLayout::Hit hitAt(QPointF point) const;
    bool isWalking() const;
    QRect indicatorArea() const;
    QRegion frameRepaintRegion(double t) const;
    void repaintCoveredArea(double t);
    ContainerDecoration decorationAt(double t) const;

    bool canPaintIndicatorsAlone(double t, const QRect& dirty) const;
    void paintIndicatorsAlone(QPainter& painter, double t);
    bool paintIndicatorsStraight(double t);
    void paintContainer(QPainter& painter, double t, bool withIndicators = true);
    void paintContent(QPainter& painter, double t, const QRectF& container, bool withIndicators);
    void paintSection(QPainter& painter, double t, const QRectF& container);
    void paintSectionContent(QPainter& painter, const NotchLayout::Section& section, double feed,
        const PerTab<double>& scrollOffsets, TimePoint listDate);
    void paintTab(QPainter& painter, ExpandedTab tab, const NotchLayout::Section& section, double scrollOffset,
        TimePoint listDate);
    NotchLayout::Section expandedSection() const;
    bool sectionSlidesAlone(double t) const;
    void prepareSectionSnapshot(const NotchLayout::Section& section, double deviceScale,
        const PerTab<double>& scrollOffsets, TimePoint listDate);

    void setActiveTab(ExpandedTab tab);
    void activate(NotchLayout::Hit hit);
    void popUpHideMenu();
    void updateHover(QPointF point);
    void setPointerInside(bool inside);
    QPointF pointerPosition() const;
    void watchPointer();
    void publishInputShape();
    void onListTick();
    void syncStage(bool refreshVisitors);
    const PlazaVisitor* selectedVisitor() const;

    PostHogClient* m_client;
    SettingsStore* m_settings;
    NotchWindowModel* m_windowModel;
    Clock* m_clock;
    Scheduler* m_scheduler;
    UrlOpener* m_urlOpener;
    TimePoint m_epoch;

    Snapshot m_model;
    NotchLayout m_layout; // for m_model at rest in this view's width
    bool m_synced = false;
    bool m_syncPending = false;

    // Presentation values, each on its own spring so a change mid-flight keeps its momentum.
    Spring m_width {0, 0.01};
    Spring m_height {0, 0.01};
    Spring m_topRadius {0, 0.01};
    Spring m_bottomRadius {0, 0.01};
    Spring m_opacity {0};
    Spring m_scaleX {1};
    Spring m_scaleY {1};
    Spring m_expandedLook {0};
    Spring m_section {0};
    Spring m_containerAttention {0};
    Spring m_dotAttention {0};
    Spring m_barFade {1};
    Spring m_tab {0};

    TopNotchBar::Content m_barContent;
    TopNotchBar::Content m_previousBarContent;
    ExpandedTab m_activeTab = ExpandedTab::diorama;
    PerTab<double> m_scrollOffsets;

    bool m_pulseStarted = false;
    bool m_containerWasMoving = false; // at the last frame
    double m_coveredBottom = 1e6; // how far down the container and its shadow reached when last painted
    double m_pulseStart = 0;

    ListTimeline m_listTimeline;
    TimePoint m_listPaintedDate; // the reference date of the lists last painted

    bool m_pointerInside = false;
    TaskHandle m_pointerWatch;
    Press m_press;

    FrameTicker m_frames;
    WindowSurface m_surface {WindowSurface::Frames::small}; // where resting frames go without a paint event
    ContainerPainter m_containerPainter;
    TopNotchBar m_bar;

    // The container under the dot and the figure, drawn once for as long as it stays the same.
    QImage m_backdrop;
    BackdropKey m_backdropKey;

    // The section while it slides in or out, drawn once for as long as what it shows stays the same.
    SectionSnapshot m_sectionSnapshot;
    SectionKey m_sectionKey;

    PlazaStageView* m_stage = nullptr;
    QList<PlazaVisitor> m_visitors;
};

} // namespace tidewick
