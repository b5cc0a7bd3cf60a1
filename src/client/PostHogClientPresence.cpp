// The presence half of PostHogClient: who is active, and the notch panel's state machine with its
// hover, arrival and presence timers.

#include "client/PostHogClient.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QPointer>
#include <QSet>

#include <utility>

namespace tidewick {

// An event exactly at the cutoff still counts as active. The result keeps the order of the live
// list.
QList<PostHogEvent> PostHogClient::activeEvents() const
{
    const TimePoint cutoff = m_clock->now() - secondsToDuration(activityWindowSeconds);
    QList<PostHogEvent> active;
    for (const PostHogEvent& event : m_events)
        if (event.timestamp >= cutoff)
            active.append(event);
    return active;
}

// Relies on ingest() keeping the list newest first, so the first entry is the latest. An event
// older than the activity window is returned when nobody is active.
std::optional<PostHogEvent> PostHogClient::latestEvent() const
{
    const QList<PostHogEvent> active = activeEvents();
    if (!active.isEmpty())
        return active.first();
    if (!m_events.isEmpty())
        return m_events.first();
    return std::nullopt;
}

void PostHogClient::recomputeActiveUsers()
{
    // The same window as activeEvents(), without copying the events.
    const TimePoint cutoff = m_clock->now() - secondsToDuration(activityWindowSeconds);
    QSet<QString> visitors;
    for (const PostHogEvent& event : std::as_const(m_events))
        if (event.timestamp >= cutoff)
            visitors.insert(event.distinctId);
    // Counts distinct visitors, not events: three recent events from two visitors give 2.
    setActiveUserCount(static_cast<int>(visitors.size()));
}

void PostHogClient::setNotchState(NotchState state)
{
    if (m_notchState == state)
        return;
    // The state is stored before anyone is told, so the signal's receivers and the callback read
    // the new value. Setting the same state again tells nobody.
    m_notchState = state;
    Q_EMIT notchStateChanged();
    if (m_onNotchStateChange)
        m_onNotchStateChange(state);
}

// Starts the watch that returns a compact panel to idle once the last visitor has gone quiet. A
// running watch is replaced, so its wait starts over.
void PostHogClient::schedulePresenceCheck()
{
    cancelTask(m_cooldownTask);
    const TaskHandle loop = TaskHandle::create();
    assignTask(m_cooldownTask, loop, &PostHogClient::cooldownTaskChanged);
    presenceStep(loop);
}

// Schedules a single check that schedules the next one itself, until the panel changes or nobody
// is active.
void PostHogClient::presenceStep(const TaskHandle& loop)
{
    const QPointer<PostHogClient> self(this);
    loop.adopt(m_scheduler->schedule(presenceRecheckSeconds, [self, loop] {
        if (!self || !loop.isActive())
            return;
        // Whatever happened meanwhile decides: a pinned, hovered or no longer compact panel is not ours.
        if (self->m_isPreviewPinned || self->m_isPointerInsideNotch || self->m_notchState != NotchState::compact) {
            loop.finish();
            return;
        }
        // Visitors drop out of the window as time passes, even when no event arrives, so the
        // stored count may be out of date.
        self->recomputeActiveUsers();
        if (self->m_activeUserCount == 0) {
            loop.finish();
            self->setNotchState(NotchState::idle);
            return;
        }
        self->presenceStep(loop);
    }));
}

void PostHogClient::triggerArrivalAttention()
{
    // A second arrival during the cue gives it its full length again; the old timer would
    // otherwise end it early.
    cancelTask(m_arrivalPeekTask);
    setArrivalAttentionActive(true);
    const QPointer<PostHogClient> self(this);
    assignTask(m_arrivalPeekTask,
        m_scheduler->schedule(arrivalCueSeconds,
            [self] {
                if (self)
                    self->setArrivalAttentionActive(false);
            }),
        &PostHogClient::arrivalPeekTaskChanged);
}

void PostHogClient::setPointerInsideNotch(bool inside)
{
    if (m_isPointerInsideNotch != inside) {
        m_isPointerInsideNotch = inside;
        Q_EMIT isPointerInsideNotchChanged();
    }
    // Runs even if the value did not change, so a repeated report restarts the hover delay.
    handleHoverChange();
}

void PostHogClient::handleHoverChange()
{
    // Dropping both timers first means that a quick move in and out leaves at most the latest one
    // pending.
    cancelTask(m_hoverExpandTask);
    cancelTask(m_hoverCollapseTask);
    const QPointer<PostHogClient> self(this);

    if (m_isPointerInsideNotch) {
        cancelTask(m_cooldownTask);
        cancelTask(m_arrivalPeekTask);
        setArrivalAttentionActive(false);
        if (m_notchState == NotchState::compact) {
            assignTask(m_hoverExpandTask,
                m_scheduler->schedule(hoverExpandDelaySeconds,
                    [self] {
                        // Checked again when the timer fires, since the state may have changed
                        // during the delay.
                        if (self && self->m_isPointerInsideNotch && self->m_notchState == NotchState::compact)
                            self->setNotchState(NotchState::expanded);
                    }),
                &PostHogClient::hoverExpandTaskChanged);
        }
        return;
    }

    // Leaving a compact bar does not restart the presence loop that entering stopped; the next ingest does.
    if (!m_isPreviewPinned && m_notchState == NotchState::expanded) {
        assignTask(m_hoverCollapseTask,
            m_scheduler->schedule(hoverCollapseDelaySeconds,
                [self] {
                    if (!self || self->m_isPointerInsideNotch || self->m_isPreviewPinned)
                        return;
                    // Counted afresh, because the last visitor may have gone quiet while the panel
                    // was open.
                    self->recomputeActiveUsers();
                    if (self->m_activeUserCount < 1) {
                        self->setNotchState(NotchState::idle);
                    } else {
                        self->setNotchState(NotchState::compact);
                        self->schedulePresenceCheck();
                    }
                }),
            &PostHogClient::hoverCollapseTaskChanged);
    }
}

void PostHogClient::toggleExpandedFromNotch()
{
    switch (m_notchState) {
    case NotchState::idle:
        // Opens even with no visitors; the presence check then sends the panel back to idle at its
        // first recheck.
        setNotchState(NotchState::compact);
        schedulePresenceCheck();
        break;
    case NotchState::compact:
        // Pinning keeps the panel open when the pointer leaves, as the collapse on leaving applies
        // only to an unpinned panel.
        setPreviewPinned(true);
        cancelTask(m_cooldownTask);
        setNotchState(NotchState::expanded);
        break;
    case NotchState::expanded:
        setPreviewPinned(false);
        setNotchState(NotchState::compact);
        schedulePresenceCheck();
        break;
    }
}

void PostHogClient::togglePreview()
{
    if (m_isPreviewPinned && m_notchState == NotchState::expanded) {
        setPreviewPinned(false);
        // Any listed event is enough for compact here, active or not; the presence check sorts out
        // the rest.
        if (!m_events.isEmpty()) {
            setNotchState(NotchState::compact);
            schedulePresenceCheck();
        } else {
            setNotchState(NotchState::idle);
        }
        return;
    }
    setPreviewPinned(true);
    cancelTask(m_cooldownTask);
    setNotchState(NotchState::expanded);
}

void PostHogClient::collapseFromOutsideInteraction()
{
    if (m_notchState != NotchState::expanded)
        return;
    // The pin has to go first, or the presence check started below would end without doing
    // anything.
    setPreviewPinned(false);
    cancelTask(m_hoverExpandTask);
    cancelTask(m_hoverCollapseTask);
    recomputeActiveUsers();
    if (m_activeUserCount < 1) {
        setNotchState(NotchState::idle);
    } else {
        setNotchState(NotchState::compact);
        schedulePresenceCheck();
    }
}

// The timers must be cancelled as well: a pending hover collapse would otherwise set the panel to
// compact again if visitors are active.
void PostHogClient::collapseToIdle()
{
    setPreviewPinned(false);
    cancelTask(m_cooldownTask);
    cancelTask(m_arrivalPeekTask);
    cancelTask(m_hoverExpandTask);
    cancelTask(m_hoverCollapseTask);
    // The arrival flag stays as it is: its timer is gone, so a raised cue waits for the next hover.
    setNotchState(NotchState::idle);
}

} // namespace tidewick
