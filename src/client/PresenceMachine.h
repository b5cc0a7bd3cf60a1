#pragma once

// Who is present and what the notch panel shows: the live visitor count, the panel's state machine
// (idle, compact, expanded) with its pin, hover and arrival cue, the person's choice to keep it hidden,
// and the timers that move it on their own.

#include "client/ObservableModel.h"
#include "core/HideChoice.h"
#include "core/NotchState.h"
#include "core/TimePoint.h"
#include "platform/Logger.h"
#include "platform/TaskHandle.h"

#include <QtGlobal>

#include <functional>
#include <optional>

namespace tidewick {

class Clock;
class LiveFeed;
class Scheduler;

class PresenceMachine : public ObservableModel
{
    Q_OBJECT

public:
    static constexpr double hoverExpandDelaySeconds = 0.2;
    static constexpr double hoverCollapseDelaySeconds = 0.4;
    static constexpr double arrivalCueSeconds = 6.0;
    static constexpr double presenceRecheckSeconds = 15.0;

    /// Reads `feed`, counts the active visitors with `countVisitors` and waits `cooldownSeconds` (the
    /// user's "Hide notch after") before a bar nobody is left on goes away; the references must
    /// outlive the machine.
    PresenceMachine(const LiveFeed* feed, std::function<int()> countVisitors, std::function<double()> cooldownSeconds,
        const Clock* clock, Scheduler* scheduler, QObject* parent = nullptr);
    /// Cancels the timers, so none of them fires for a machine that is gone.
    ~PresenceMachine() override;

    NotchState notchState() const { return m_notchState; }
    int activeUserCount() const { return m_activeUserCount; }
    bool isPreviewPinned() const { return m_isPreviewPinned; }
    bool isArrivalAttentionActive() const { return m_isArrivalAttentionActive; }
    bool isPointerInsideNotch() const { return m_isPointerInsideNotch; }
    bool isPanelHidden() const { return m_hiding.has_value(); }
    /// The person's hiding that still holds, if any.
    std::optional<HideChoice> panelHiding() const { return m_hiding; }
    /// When a hiding for 30 minutes ends; empty for any other.
    std::optional<TimePoint> panelHiddenUntil() const;

    /// Every assignment, changed or not, runs the hover rules.
    void setPointerInsideNotch(bool inside);
    /// Brings activeUserCount up to date with the visitors active now.
    void recomputeActiveUsers();
    /// The only way the panel state changes.
    void setNotchState(NotchState state);
    /// (Re)starts the loop that takes a compact panel back to idle once nobody is active.
    void schedulePresenceCheck();
    /// Shows the arrival cue for six seconds, restarting the six seconds if it already shows.
    void triggerArrivalAttention();
    /// The menu command: pin and expand, or unpin and collapse.
    void togglePreview();
    /// A click on the panel: idle → compact → expanded (pinned) → compact.
    void toggleExpandedFromNotch();
    /// A click outside the panel or Escape: collapses an expanded panel.
    void collapseFromOutsideInteraction();
    /// The hide button: unpins, stops every panel timer and hides the panel.
    void collapseToIdle();
    /// "Hide for 30 minutes" or "Hide until quiet": hides the panel as collapseToIdle() does and keeps
    /// it hidden through polls and arrivals until the choice runs out; a later choice replaces it.
    void hidePanel(HideChoice choice);
    /// Ends a hiding early; the panel shows again if anyone is active.
    void showPanel();
    /// Moves the panel after the feed took a batch: `previousCount` visitors were active before it and
    /// `freshCount` of its events were new.
    void handleIngest(int previousCount, qsizetype freshCount, bool isSimulated);
    /// Cancels the timers without changing any state. A hiding for a time still ends at the first
    /// ingest after its end.
    void stopTimers();

Q_SIGNALS:
    void notchStateChanged();
    void activeUserCountChanged();
    void isPreviewPinnedChanged();
    void isArrivalAttentionActiveChanged();
    void isPointerInsideNotchChanged();
    /// A hiding began or ended, or another took its place (another choice, or a later end).
    void panelHidingChanged();

private:
    void handleHoverChange();
    void presenceStep(const TaskHandle& loop);
    /// Goes to compact (with the presence loop) when someone is active, else to idle.
    void settleAfterCollapse();
    /// Takes a compact bar to idle once the cooldown has passed with nobody back, unless it is pinned
    /// or hovered by then; an already running cooldown keeps its end.
    void startCooldown();
    /// Whether the person's hiding still holds; one that ran out ends here.
    bool keepsHidden();
    /// Ends the hiding and brings the panel back if anyone is active.
    void endHiding();
    void clearHiding();
    /// `until` is the end of a hiding for 30 minutes.
    void setHiding(std::optional<HideChoice> hiding, TimePoint until = {});

    const LiveFeed* m_feed;
    std::function<int()> m_countVisitors;
    std::function<double()> m_cooldownSeconds;
    const Clock* m_clock;
    Scheduler* m_scheduler;
    Logger m_logger;

    NotchState m_notchState = NotchState::idle;
    int m_activeUserCount = 0;
    bool m_isPreviewPinned = false;
    bool m_isArrivalAttentionActive = false;
    bool m_isPointerInsideNotch = false;
    std::optional<HideChoice> m_hiding;
    TimePoint m_hiddenUntil;
    TaskHandle m_cooldownTask;
    TaskHandle m_arrivalPeekTask;
    TaskHandle m_hoverExpandTask;
    TaskHandle m_hoverCollapseTask;
    TaskHandle m_hideTask;
    TaskHandle m_hidingEndTask;
};

} // namespace tidewick
