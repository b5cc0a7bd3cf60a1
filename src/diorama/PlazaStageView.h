#pragma once

// The diorama stage inside the expanded notch panel: a rounded, self-animating scene in which every
// visible island has its landmark and every visitor strolls near it, with name tags, speech bubbles and,
// while nobody visits, a caption. It animates at the display's rate while it is visible (and not at all
// otherwise), selects a figure on a tap (a drag counts as a tap where it ends) and shares that selection
// two-way through its selectedVisitorID property. Newcomers walk in and leavers wave and walk off
// (StageMoments); a pointer resting on a figure or tag shows its details on the stage. Frames come from
// the frame cache.

#include "core/MonitoredApp.h"
#include "core/PlazaTheme.h"
#include "paint/Typeface.h"
#include "diorama/PlazaFrame.h"
#include "diorama/OverlayMetrics.h"
#include "diorama/PlazaFrameCache.h"
#include "diorama/PlazaStageLayout.h"
#include "diorama/PlazaVisitor.h"
#include "diorama/StageMoments.h"
#include "platform/FrameTicker.h"
#include "platform/TaskHandle.h"
#include "platform/WindowSurface.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace tidewick {

class Clock;
class Scheduler;

class PlazaStageView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(tidewick::PlazaTheme theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(QList<tidewick::MonitoredApp> apps READ apps WRITE setApps NOTIFY appsChanged)
    Q_PROPERTY(QList<tidewick::PlazaVisitor> visitors READ visitors WRITE setVisitors NOTIFY visitorsChanged)
    Q_PROPERTY(QHash<QString, int> islandVisitorCounts READ islandVisitorCounts WRITE setIslandVisitorCounts NOTIFY
            islandVisitorCountsChanged)
    Q_PROPERTY(std::optional<QString> selectedVisitorID READ selectedVisitorID WRITE setSelectedVisitorID NOTIFY
            selectedVisitorIDChanged)

public:
    /// The stage's height in the expanded panel.
    static constexpr int stageHeight = 176;
    /// The frame rate used when the screen does not tell its own.
    static constexpr double fallbackRefreshRate = 60;
    /// How long the pointer stays still on a figure or tag before its details show.
    static constexpr double restSeconds = 0.4;
    /// How long the stage keeps its cached pixels once it is hidden and no longer rendered: a panel
    /// that stays collapsed gives them back; one that opens again within that time finds them warm.
    static constexpr double releaseAfterSeconds = 5;

    /// A stage reading the frame's date from `clock` and timing frames with `scheduler`; both must outlive it.
    PlazaStageView(Clock* clock, Scheduler* scheduler, QWidget* parent = nullptr);
    ~PlazaStageView() override;

    /// Which scene the stage paints.
    PlazaTheme theme() const { return m_theme; }
    /// Sets the scene; notifies only on change.
    void setTheme(PlazaTheme theme);

    /// All configured islands in settings order; the stage shows the first four enabled ones.
    const QList<MonitoredApp>& apps() const { return m_apps; }
    /// Sets the islands; notifies only on change.
    void setApps(const QList<MonitoredApp>& apps);

    /// The current visitors, most recently active first.
    const QList<PlazaVisitor>& visitors() const { return m_visitors; }
    /// Sets the visitors; notifies only on change.
    void setVisitors(const QList<PlazaVisitor>& visitors);

    /// Each island's live visitors as the service counts them (island id → count), which the tags show
    /// where an island has more visitors than figures.
    const QHash<QString, int>& islandVisitorCounts() const { return m_islandVisitorCounts; }
    /// Sets the live counts; notifies only on change.
    void setIslandVisitorCounts(const QHash<QString, int>& counts);

    /// The id of the selected visitor, if any (it may name a visitor no longer on the stage).
    const std::optional<QString>& selectedVisitorID() const { return m_selectedVisitorID; }
    /// Sets the selection; notifies only on change.
    void setSelectedVisitorID(const std::optional<QString>& id);

    /// Sets the typeface of tags, bubbles and caption.
    void setTypeface(const Typeface& typeface);

    /// What lies behind the stage when that is a solid colour (the panel's black): the stage then paints
    /// its corners with it and counts as opaque, so a new frame does not repaint the parent under it.
    /// An invalid or translucent colour (the default) leaves the corners to whatever is behind.
    void setUnderlayColor(const QColor& color);

    /// Selects the figure nearest to `point` (stage points) within the tap radius in the current frame,
    /// deselects it when it is already selected, or clears the selection when no figure is that close.
    void handleTap(QPointF point);

    /// The frame last laid out: placements, poses and overlays at the last frame's date (for a hidden
    /// stage whose inputs changed since, laid out now).
    const PlazaFrame& currentFrame();

    /// Whether the display-rate timeline is running (it runs exactly while the stage is visible).
    bool isAnimating() const { return m_frames.isPending(); }

    /// The seconds between two frames: one refresh of the stage's screen.
    double frameInterval() const;

    /// The current frame painted at `deviceScale` pixels per point (its device pixel ratio set to it).
    QImage renderFrame(double deviceScale);

    /// The bytes of pixels the stage keeps: its frame cache and its frame buffers.
    qsizetype cachedBytes() const;

    /// The preferred size: the stage's height across the expanded panel's width less its padding.
    QSize sizeHint() const override;

Q_SIGNALS:
    /// The scene changed.
    void themeChanged(tidewick::PlazaTheme theme);
    /// The islands changed.
    void appsChanged(const QList<tidewick::MonitoredApp>& apps);
    /// The visitors changed.
    void visitorsChanged(const QList<tidewick::PlazaVisitor>& visitors);
    /// The live counts changed.
    void islandVisitorCountsChanged(const QHash<QString, int>& counts);
    /// The selection changed, by a tap on the stage or from outside.
    void selectedVisitorIDChanged(const std::optional<QString>& id);
    /// The stage lets go of its cached pixels, hidden for a while: what else the open panel left
    /// behind can go now too, before the freed memory is handed back to the system.
    void releasingPixels();
    /// A running frame went to the screen without a paint event.
    void frameSent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void layOut();
    bool sendStraight(const QRegion& pixels, const QRegion& points);
    void copyRows(QImage& target, QPoint offset, const QRect& pixels) const;
    void scheduleFrame();
    void onFrame();
    void releaseLater();
    bool copyToDevice(QPainter& painter, const QRegion& region, double scale);

    Clock* m_clock;
    Scheduler* m_scheduler;
    TimePoint m_epoch; // the animation's clock counts from here
    PlazaTheme m_theme = PlazaTheme::floatingIslands;
    QList<MonitoredApp> m_apps;
    QList<PlazaVisitor> m_visitors;
    QHash<QString, int> m_islandVisitorCounts;
    std::optional<QString> m_selectedVisitorID;
    PlazaFrame m_frame;
    bool m_frameStale = true; // m_frame is not of the current inputs
    StageMoments m_moments;
    bool m_standingMayChange = true; // the figures standing may differ from those m_moments knows
    bool m_playMoments = false; // whether the change happened in sight, and so is shown as a moment
    PlazaFrameCache m_cache;
    OverlayMetrics m_metrics;
    QImage m_buffer; // the frame shown, in device pixels
    QImage m_snapshot; // the frame for renderFrame()
    std::uint64_t m_layouts = 0; // frames laid out so far
    std::uint64_t m_snapshotLayout = 0; // the one in m_snapshot
    bool m_bufferCurrent = false;
    QColor m_underlay;
    WindowSurface m_surface; // where running frames go without a paint event
    FrameTicker m_frames;
    TaskHandle m_release;
    bool m_pressed = false;
    QPointF m_pointer;
    TaskHandle m_rest; // until the pointer counts as resting
    std::optional<PlazaStageLayout::HoverTarget> m_hover;
};

} // namespace tidewick
