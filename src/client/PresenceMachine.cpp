/*
 * Moves a panel between idle, compact and expanded in answer to ingests, hover, clicks and timers.
 * An ingest recounts the visitors, lets a hiding decide first, then either starts the way to idle
 * or raises the bar and the arrival cue. An unwatched bar leaves in two stages: a recheck loop
 * waits for the count to reach zero, then a cooldown recounts before going idle. Delayed steps
 * hold a QPointer to the machine, and those that move the panel test its state again when they
 * fire, because pin, hover or state may have changed since.
 */
#include "client/PresenceMachine.h"

#include "client/LiveFeed.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QPointer>

namespace tidewick {

PresenceMachine::PresenceMachine(const LiveFeed* feed, std::function<int()> countVisitors,
    std::function<double()> cooldownSeconds, const Clock* clock, Scheduler* scheduler, QObject* parent)
    : ObservableModel(parent)
    , m_feed(feed)
    , m_countVisitors(std::move(countVisitors))
    , m_cooldownSeconds(std::move(cooldownSeconds))
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_logger(QStringLiteral("PostHogClient"))
{ }

PresenceMachine::~PresenceMachine()
{
    stopTimers();
}

void PresenceMachine::recomputeActiveUsers()
{
    // The stored count changes only here, so code that decides on it works with the last recount,
    // not with a live value.
    assign(m_activeUserCount, m_countVisitors(), &PresenceMachine::activeUserCountChanged);
}

void PresenceMachine::setNotchState(NotchState state)
{
    assign(m_notchState, state, &PresenceMachine::notchStateChanged);
}

void PresenceMachine::schedulePresenceCheck()
{
    // At most one loop runs at a time: a restart drops the old chain of checks and begins a fresh
    // wait of 15 seconds under a new handle.
    m_cooldownTask.cancel();
    m_cooldownTask = TaskHandle::create();
    presenceStep(m_cooldownTask);
}

// One turn of the loop: after the wait it stops, hands over to the cooldown, or schedules the next
// turn under the same handle, so cancelling m_cooldownTask ends the loop whichever turn is
// pending.
void PresenceMachine::presenceStep(const TaskHandle& loop)
{
    const QPointer<PresenceMachine> self(this);
    loop.adopt(m_scheduler->schedule(presenceRecheckSeconds, [self, loop] {
        if (!self || !loop.isActive())
            return;
        // Whatever happened meanwhile decides: a pinned, hovered or no longer compact panel is not ours.
        if (self->m_isPreviewPinned || self->m_isPointerInsideNotch || self->m_notchState != NotchState::compact) {
            loop.finish();
            return;
        }
        self->recomputeActiveUsers();
        if (self->m_activeUserCount == 0) {
            // At zero the loop is over; the cooldown does its own recount and starts a new loop if
            // someone is back by then.
            loop.finish();
            self->startCooldown();
            return;
        }
        self->presenceStep(loop);
    }));
}

void PresenceMachine::startCooldown()
{
    // Each ingest that finds nobody comes here again. Restarting the wait every time would keep
    // the bar up for good whenever the cooldown is longer than the time between polls.
    if (m_hideTask.isActive())
        return;
    const QPointer<PresenceMachine> self(this);
    // The length is read as the wait starts, so a changed setting applies from the next cooldown
    // on.
    m_hideTask = m_scheduler->schedule(m_cooldownSeconds(), [self] {
        if (!self || self->m_isPreviewPinned || self->m_isPointerInsideNotch
            || self->m_notchState != NotchState::compact)
            return;
        // An arrival does not cancel the cooldown, hence the new count: with one visitor back, the
        // bar stays and the recheck loop takes over.
        self->recomputeActiveUsers();
        if (self->m_activeUserCount == 0)
            self->setNotchState(NotchState::idle);
        else
            self->schedulePresenceCheck();
    });
}

void PresenceMachine::triggerArrivalAttention()
{
    // The earlier timer has to go first, or it would lower the new cue too soon: a cue raised at 0
    // s and again at 4 s ends at 10 s, not at 6 s.
    m_arrivalPeekTask.cancel();
    assign(m_isArrivalAttentionActive, true, &PresenceMachine::isArrivalAttentionActiveChanged);
    const QPointer<PresenceMachine> self(this);
    m_arrivalPeekTask = m_scheduler->schedule(arrivalCueSeconds, [self] {
        if (self)
            self->assign(self->m_isArrivalAttentionActive, false, &PresenceMachine::isArrivalAttentionActiveChanged);
    });
}

void PresenceMachine::setPointerInsideNotch(bool inside)
{
    // Set before the hover rules run, because they read it.
    assign(m_isPointerInsideNotch, inside, &PresenceMachine::isPointerInsideNotchChanged);
    handleHoverChange();
}

void PresenceMachine::handleHoverChange()
{
    // Both delays start over with each report, so a pointer that crosses the bar in under 0.2 s
    // does not expand it, and one that returns within 0.4 s does not collapse the panel.
    m_hoverExpandTask.cancel();
    m_hoverCollapseTask.cancel();
    const QPointer<PresenceMachine> self(this);

    if (m_isPointerInsideNotch) {
        m_cooldownTask.cancel();
        m_arrivalPeekTask.cancel();
        // The timer that would have lowered the cue was just cancelled, so without this the cue
        // would stay raised.
        assign(m_isArrivalAttentionActive, false, &PresenceMachine::isArrivalAttentionActiveChanged);
        if (m_notchState == NotchState::compact) {
            m_hoverExpandTask = m_scheduler->schedule(hoverExpandDelaySeconds, [self] {
                if (self && self->m_isPointerInsideNotch && self->m_notchState == NotchState::compact)
                    self->setNotchState(NotchState::expanded);
            });
        }
        return;
    }

    // Leaving a compact bar does not restart the presence loop that entering stopped; the next ingest does.
    if (!m_isPreviewPinned && m_notchState == NotchState::expanded) {
        m_hoverCollapseTask = m_scheduler->schedule(hoverCollapseDelaySeconds, [self] {
            if (self && !self->m_isPointerInsideNotch && !self->m_isPreviewPinned)
                self->settleAfterCollapse();
        });
    }
}

void PresenceMachine::settleAfterCollapse()
{
    // No recheck loop recounts while the panel is expanded, so the stored count can be as old as
    // the last ingest.
    recomputeActiveUsers();
    if (m_activeUserCount < 1) {
        setNotchState(NotchState::idle);
    } else {
        setNotchState(NotchState::compact);
        schedulePresenceCheck();
    }
}

void PresenceMachine::toggleExpandedFromNotch()
{
    switch (m_notchState) {
    case NotchState::idle:
        setNotchState(NotchState::compact);
        // A click can open the bar with nobody active; the loop is what takes it away again.
        schedulePresenceCheck();
        break;
    case NotchState::compact:
        // The pin is what keeps the panel open once the pointer leaves, since the collapse timer
        // is not started for a pinned panel.
        assign(m_isPreviewPinned, true, &PresenceMachine::isPreviewPinnedChanged);
        m_cooldownTask.cancel();
        setNotchState(NotchState::expanded);
        break;
    case NotchState::expanded:
        assign(m_isPreviewPinned, false, &PresenceMachine::isPreviewPinnedChanged);
        setNotchState(NotchState::compact);
        schedulePresenceCheck();
        break;
    }
}

void PresenceMachine::togglePreview()
{
    // Asking for the preview is asking to see the panel: a hiding gives way.
    clearHiding();
    // A panel expanded by hover alone does not match: the command pins it first, and only the next
    // one collapses it.
    if (m_isPreviewPinned && m_notchState == NotchState::expanded) {
        assign(m_isPreviewPinned, false, &PresenceMachine::isPreviewPinnedChanged);
        // This goes by the feed's events and not by the visitor count, so the bar can show with
        // nobody active until the recheck loop and the cooldown retire it.
        if (!m_feed->events().isEmpty()) {
            setNotchState(NotchState::compact);
            schedulePresenceCheck();
        } else {
            setNotchState(NotchState::idle);
        }
        return;
    }
    assign(m_isPreviewPinned, true, &PresenceMachine::isPreviewPinnedChanged);
    m_cooldownTask.cancel();
    setNotchState(NotchState::expanded);
}

void PresenceMachine::collapseFromOutsideInteraction()
{
    if (m_notchState != NotchState::expanded)
        return;
    assign(m_isPreviewPinned, false, &PresenceMachine::isPreviewPinnedChanged);
    // A collapse timer left running could settle the panel a second time and restart the loop's 15
    // seconds.
    m_hoverExpandTask.cancel();
    m_hoverCollapseTask.cancel();
    settleAfterCollapse();
}

void PresenceMachine::collapseToIdle()
{
    assign(m_isPreviewPinned, false, &PresenceMachine::isPreviewPinnedChanged);
    // The arrival flag stays as it is: its timer is gone, so a raised cue waits for the next hover.
    stopTimers();
    setNotchState(NotchState::idle);
}

void PresenceMachine::hidePanel(HideChoice choice)
{
    // This must come before the new hiding is set up, because it cancels the hiding's end timer
    // along with the others.
    collapseToIdle();
    recomputeActiveUsers();
    // Already quiet: nobody to wait for, so the next arrival shows the panel as usual.
    if (choice == HideChoice::untilQuiet && m_activeUserCount == 0) {
        // An earlier hiding is dropped as well, since its end timer is already cancelled.
        setHiding(std::nullopt);
        return;
    }
    if (choice == HideChoice::forThirtyMinutes) {
        // The timer alone would run late after a suspend (it counts only time awake), so the end
        // instant is checked at every ingest as well.
        setHiding(choice, m_clock->now() + secondsToDuration(hideForSeconds));
        const QPointer<PresenceMachine> self(this);
        m_hidingEndTask = m_scheduler->schedule(hideForSeconds, [self] {
            if (self)
                self->endHiding();
        });
    } else {
        setHiding(choice);
    }
    m_logger.info(QStringLiteral("Notch panel hidden %1.")
                      .arg(choice == HideChoice::forThirtyMinutes ? QStringLiteral("for 30 minutes")
                                                                  : QStringLiteral("until quiet")));
}

void PresenceMachine::showPanel()
{
    // endHiding() decides on the stored count, so that is refreshed first.
    recomputeActiveUsers();
    endHiding();
}

bool PresenceMachine::keepsHidden()
{
    if (!m_hiding)
        return false;
    // Hiding until quiet relies on the recount the caller has just made; a timed hiding is over
    // from its end instant on, that instant included.
    const bool over = *m_hiding == HideChoice::untilQuiet ? m_activeUserCount == 0 : m_clock->now() >= m_hiddenUntil;
    if (!over)
        return true;
    endHiding();
    return false;
}

void PresenceMachine::endHiding()
{
    if (!m_hiding)
        return;
    clearHiding();
    // Only an idle panel is raised, so one that was expanded during the hiding is not shrunk to a
    // bar.
    if (m_activeUserCount >= 1 && m_notchState == NotchState::idle) {
        setNotchState(NotchState::compact);
        schedulePresenceCheck();
    }
}

void PresenceMachine::clearHiding()
{
    m_hidingEndTask.cancel();
    setHiding(std::nullopt);
}

void PresenceMachine::setHiding(std::optional<HideChoice> hiding, TimePoint until)
{
    // The end counts too: choosing 30 minutes again after ten keeps the choice but moves the end,
    // and listeners must hear of it.
    if (hiding == m_hiding && until == m_hiddenUntil)
        return;
    // Both fields are written before the signal, so a listener does not find a new choice beside
    // an old end.
    m_hiding = hiding;
    m_hiddenUntil = until;
    Q_EMIT panelHidingChanged();
}

std::optional<TimePoint> PresenceMachine::panelHiddenUntil() const
{
    // An empty m_hiding compares unequal as well, so no hiding and hiding until quiet both give no
    // end.
    if (m_hiding != HideChoice::forThirtyMinutes)
        return std::nullopt;
    return m_hiddenUntil;
}

void PresenceMachine::handleIngest(int previousCount, qsizetype freshCount, bool isSimulated)
{
    // The hiding check, the quiet branch and the arrival test below all read this count.
    recomputeActiveUsers();
    // A hidden panel stays idle whatever the poll brought; the visitors are still counted.
    if (keepsHidden())
        return;
    const bool watched = m_isPreviewPinned || m_isPointerInsideNotch;
    if (m_activeUserCount == 0 && !watched) {
        // A bar lingers for the cooldown; anything else nobody watches has no reason to stay.
        if (m_notchState == NotchState::compact)
            startCooldown();
        else
            setNotchState(NotchState::idle);
        return;
    }
    // A poll that brought nothing new neither raises the bar nor restarts the loop, even with
    // visitors active.
    if (freshCount == 0)
        return;

    // Going from 0 to 3 visitors is an arrival; going from 2 to 3 raises an idle bar but gives no
    // cue.
    const bool arrival = previousCount == 0 && m_activeUserCount >= 1;
    if (m_notchState == NotchState::idle)
        setNotchState(NotchState::compact);
    if (arrival)
        triggerArrivalAttention();
    if (!watched && m_notchState == NotchState::compact)
        schedulePresenceCheck();
    if (arrival) {
        m_logger.info(
            QStringLiteral("0 → %1 visitor arrival! Triggered compact attention cue.").arg(m_activeUserCount));
    } else {
        m_logger.info(QStringLiteral("Ingested %1 new PostHog event(s) (simulated: %2)")
                          .arg(freshCount)
                          .arg(isSimulated ? QStringLiteral("true") : QStringLiteral("false")));
    }
}

void PresenceMachine::stopTimers()
{
    // The list holds pointers so that the members themselves are reset, not copies. A timer
    // missing from it would go on running after the panel is hidden.
    for (TaskHandle* task : {&m_cooldownTask, &m_arrivalPeekTask, &m_hoverExpandTask, &m_hoverCollapseTask, &m_hideTask,
             &m_hidingEndTask}) {
        task->cancel();
        *task = TaskHandle();
    }
}

} // namespace tidewick
