// Presence and the notch panel's state machine, on virtual time.

#include "client/ClientFixture.h"

#include <QSignalSpy>

#include <functional>

namespace tidewick::test {
namespace {

using Presence = ClientFixture;

TEST_F(Presence, ActivityWindowIncludesItsEdgeAndLatestEventFallsBackToTheKeptList)
{
    // With nothing ingested there is no event to fall back to, so the result is empty.
    EXPECT_EQ(m_client.latestEvent(), std::nullopt);

    m_client.ingest({event(QStringLiteral("edge"), QStringLiteral("v1"), 300.0),
                        event(QStringLiteral("past"), QStringLiteral("v2"), 300.001)},
        false);
    EXPECT_EQ(idsOf(m_client.activeEvents()), QStringList {QStringLiteral("app-1:edge")});
    EXPECT_EQ(m_client.activeUserCount(), 1);
    EXPECT_EQ(m_client.latestEvent()->id, QStringLiteral("app-1:edge"));

    // One second more makes the edge event 301 seconds old. It leaves the active list without
    // another ingest, so activity is measured against the clock when asked.
    m_clock.advance(1);
    EXPECT_TRUE(m_client.activeEvents().isEmpty());
    EXPECT_EQ(m_client.latestEvent()->id, QStringLiteral("app-1:edge"));
}

// The count goes by visitor and island together. Three events by v1, v1 and v2 on one island give
// 2, and v1 on app-1 and app-2 gives 2 as well, even though both events carry the id "a".
TEST_F(Presence, CountsDistinctVisitorsPerIsland)
{
    struct Case
    {
        const char* name;
        QList<PostHogEvent> events;
        int expected;
    };
    const std::vector<Case> cases {
        {"two of three events by one visitor",
            {event(QStringLiteral("a"), QStringLiteral("v1"), 1), event(QStringLiteral("b"), QStringLiteral("v1"), 2),
                event(QStringLiteral("c"), QStringLiteral("v2"), 3)},
            2},
        {"one person on two islands",
            {event(QStringLiteral("a"), QStringLiteral("v1"), 1, QStringLiteral("app-1")),
                event(QStringLiteral("a"), QStringLiteral("v1"), 1, QStringLiteral("app-2"))},
            2},
        {"a visitor seen only before the window",
            {event(QStringLiteral("a"), QStringLiteral("v1"), 10),
                event(QStringLiteral("b"), QStringLiteral("v2"), 301)},
            1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A client of its own for each case, since events kept from the case before would add to
        // the count.
        const auto client = newClient();
        client->ingest(c.events, false);
        EXPECT_EQ(client->activeUserCount(), c.expected);
    }
}

// Three calls make two changes, because the second compact repeats the current state. The listener
// that fills m_heardStates and the Qt signal must agree on this.
TEST_F(Presence, SetNotchStateTellsTheListenerOncePerRealChange)
{
    QSignalSpy changed(&m_client, &PostHogClient::notchStateChanged);
    m_client.setNotchState(NotchState::compact);
    m_client.setNotchState(NotchState::compact);
    m_client.setNotchState(NotchState::expanded);
    EXPECT_EQ(m_heardStates, (std::vector {NotchState::compact, NotchState::expanded}));
    EXPECT_EQ(changed.count(), 2);
}

// The pointer leaves after 0.1 seconds, before the hover has lasted long enough to expand the
// panel. The extra second gives an expansion that was still pending time to show itself.
TEST_F(Presence, ShortHoverDoesNotExpand)
{
    arriveOneVisitor();
    m_client.setPointerInsideNotch(true);
    m_scheduler.advanceBy(0.1);
    m_client.setPointerInsideNotch(false);
    m_scheduler.advanceBy(1);
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
    // The list of heard states rules out a brief expansion that had already collapsed again by the
    // time the state was read.
    EXPECT_EQ(m_heardStates, std::vector {NotchState::compact});
}

// Hover expansion leaves the panel unpinned, and that is why leaving may collapse it. The two
// steps after leaving bracket the delay: still expanded at 0.39 seconds, compact at 0.41.
TEST_F(Presence, HoverExpandsWithoutPinningAndLeavingCollapsesAfterTheDelay)
{
    arriveOneVisitor();
    ASSERT_TRUE(m_client.isArrivalAttentionActive());
    m_client.setPointerInsideNotch(true);
    EXPECT_FALSE(m_client.isArrivalAttentionActive()) << "hovering ends the cue at once";

    m_scheduler.advanceBy(0.25);
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);
    EXPECT_FALSE(m_client.isPreviewPinned());

    m_client.setPointerInsideNotch(false);
    m_scheduler.advanceBy(0.39);
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);
    m_scheduler.advanceBy(0.02);
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
    // Moving only the clock ages the visitor's event past 300 seconds without running a timer. The
    // scheduler then needs 15 seconds to reach the next presence check and 30 more for the
    // cooldown.
    m_clock.advance(300);
    m_scheduler.advanceBy(15 + 30);
    EXPECT_EQ(m_client.notchState(), NotchState::idle) << "the presence loop runs again, then the cooldown";
}

// The pointer comes back 0.3 seconds after leaving, before the collapse at about 0.4 seconds. The
// 5 seconds that follow run well past that moment, so the earlier departure must no longer count
// once the pointer is inside again.
TEST_F(Presence, ReenteringBeforeTheCollapseKeepsThePanelExpanded)
{
    arriveOneVisitor();
    m_client.setPointerInsideNotch(true);
    m_scheduler.advanceBy(0.25);
    m_client.setPointerInsideNotch(false);
    m_scheduler.advanceBy(0.3);
    m_client.setPointerInsideNotch(true);
    m_scheduler.advanceBy(5);
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);
}

// A click pins the panel, unlike a hover. While pinned, neither the pointer nor the visitor count
// may close it; only the second click here does.
TEST_F(Presence, ClickExpandedPanelStaysUntilClickedAgain)
{
    arriveOneVisitor();
    m_client.toggleExpandedFromNotch();
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);
    EXPECT_TRUE(m_client.isPreviewPinned());

    m_client.setPointerInsideNotch(true);
    m_client.setPointerInsideNotch(false);
    // 400 seconds cover the collapse delay after leaving, the 300-second window and the presence
    // loop's check with its cooldown, so each of them had its chance to close the panel.
    m_scheduler.advanceBy(400);
    m_client.ingest({}, false);
    EXPECT_EQ(m_client.notchState(), NotchState::expanded) << "neither leaving nor the end of activity collapses it";
    EXPECT_EQ(m_client.activeUserCount(), 0);

    m_client.toggleExpandedFromNotch();
    // The click leads to the compact bar although the visitor count is already 0. Going idle is
    // left to the presence loop and its cooldown.
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
    EXPECT_FALSE(m_client.isPreviewPinned());
    m_scheduler.advanceBy(15 + 30);
    EXPECT_EQ(m_client.notchState(), NotchState::idle) << "the presence loop found nobody, the cooldown passed";
}

TEST_F(Presence, ClickOutsideCollapsesByTheVisitorCount)
{
    // Without visitors the panel hides at once.
    m_client.togglePreview();
    ASSERT_EQ(m_client.notchState(), NotchState::expanded);
    m_client.collapseFromOutsideInteraction();
    EXPECT_EQ(m_client.notchState(), NotchState::idle);
    EXPECT_FALSE(m_client.isPreviewPinned());

    // With a visitor it goes compact, and the 15-second loop finds nobody at the first check after the
    // visitor's event is more than 300 seconds old; the bar goes the 30-second cooldown later.
    arriveOneVisitor();
    m_client.toggleExpandedFromNotch();
    m_client.collapseFromOutsideInteraction();
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
    // Counted from the arrival, the check at 300 seconds still finds the visitor, because the
    // window includes its edge. The check at 315 finds nobody, and 30 seconds of cooldown end at
    // 345. At 344 the bar is therefore still there, and the one second more removes it.
    m_scheduler.advanceBy(314 + 30);
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
    m_scheduler.advanceBy(1);
    EXPECT_EQ(m_client.notchState(), NotchState::idle);

    m_client.collapseFromOutsideInteraction();
    EXPECT_EQ(m_client.notchState(), NotchState::idle) << "only an expanded panel collapses";
}

// On an expanded panel the toggle looks at the pin: a panel opened by hover is pinned first and
// stays open, and only a pinned one collapses. The visitor is still active, so it collapses to
// compact.
TEST_F(Presence, TogglePreviewPinsAHoverExpansionThenCollapses)
{
    arriveOneVisitor();
    m_client.setPointerInsideNotch(true);
    m_scheduler.advanceBy(0.25);
    m_client.togglePreview();
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);
    EXPECT_TRUE(m_client.isPreviewPinned());

    m_client.togglePreview();
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
    EXPECT_FALSE(m_client.isPreviewPinned());
}

// With an empty event list, unpinning skips the compact bar. The heard states prove that it did
// not appear even for a moment between expanded and idle.
TEST_F(Presence, TogglePreviewWithNothingEverReceivedEndsIdle)
{
    m_client.togglePreview();
    EXPECT_EQ(m_client.notchState(), NotchState::expanded);
    m_client.togglePreview();
    EXPECT_EQ(m_client.notchState(), NotchState::idle);
    EXPECT_EQ(m_heardStates, (std::vector {NotchState::expanded, NotchState::idle}));
}

// Each timer of the panel looks again when it fires, because what happened since may have taken the
// panel out of its hands; every case here breaks when its own re-check is left out.
TEST_F(Presence, TimersThatFireLookAgainAtWhatHappenedMeanwhile)
{
    struct Case
    {
        const char* name;
        // Each script drives a whole fixture, because it needs the client, the scheduler and the
        // event helper of the same scene.
        std::function<void(ClientFixture&)> play;
        NotchState expected;
    };
    const std::vector<Case> cases {
        // Escape while hovering leaves a compact bar under the pointer with the presence loop restarted;
        // its next check finds the pointer there and ends, so leaving later does not hide the bar (only
        // the next ingest restarts the loop).
        {"the presence loop ends while the pointer is inside",
            [](ClientFixture& f) {
                f.arriveOneVisitor();
                f.m_client.toggleExpandedFromNotch();
                f.m_client.setPointerInsideNotch(true);
                f.m_client.collapseFromOutsideInteraction();
                // 16 seconds take the loop past its 15-second check while the pointer is inside.
                // The later 600 seconds would be ample for the event to expire and the cooldown to
                // pass if the loop were still running.
                f.m_scheduler.advanceBy(16);
                f.m_client.setPointerInsideNotch(false);
                f.m_scheduler.advanceBy(600);
            },
            NotchState::compact},
        // Pinned from the menu while the collapse after leaving was pending: the pin wins.
        {"the hover collapse finds the panel pinned",
            [](ClientFixture& f) {
                f.arriveOneVisitor();
                f.m_client.setPointerInsideNotch(true);
                f.m_scheduler.advanceBy(0.25);
                f.m_client.setPointerInsideNotch(false);
                // The collapse is due about 0.4 seconds after leaving, so the pin lands halfway.
                // The last second then lets that moment pass.
                f.m_scheduler.advanceBy(0.2);
                f.m_client.togglePreview();
                f.m_scheduler.advanceBy(1);
            },
            NotchState::expanded},
        // Unpinning goes by the kept list, not by who is active: a list of old events still shows the
        // bar, which the presence loop then takes away.
        {"unpinning with only old events kept",
            [](ClientFixture& f) {
                // The event is 400 seconds old, so it is kept but not active. No time passes after
                // the second toggle, which is why the bar is still seen as compact.
                f.m_client.ingest({f.event(QStringLiteral("old"), QStringLiteral("v1"), 400)}, false);
                f.m_client.togglePreview();
                f.m_client.togglePreview();
            },
            NotchState::compact},
    };
    // A fresh client and clock for each case.
    struct Scene : ClientFixture
    {
        // GoogleTest leaves TestBody abstract, so a fixture built by hand needs this empty
        // override. Nobody calls SetUp on such an object either; what a scene needs must come from
        // its construction.
        void TestBody() override { }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene f;
        c.play(f);
        EXPECT_EQ(f.m_client.notchState(), c.expected);
    }
}

// The six seconds count from the first arrival. The second visitor comes at 2 seconds, the cue is
// still on at 5.999 and off at 6. A restart by the later batch would have kept it on until 8.
TEST_F(Presence, ArrivalCueLastsSixSecondsAndALaterBatchDoesNotRestartIt)
{
    arriveOneVisitor();
    EXPECT_TRUE(m_client.isArrivalAttentionActive());
    m_scheduler.advanceBy(2);
    m_client.ingest({event(QStringLiteral("second"), QStringLiteral("v2"), 0)}, false);
    m_scheduler.advanceBy(3.999);
    EXPECT_TRUE(m_client.isArrivalAttentionActive());
    m_scheduler.advanceBy(0.001);
    EXPECT_FALSE(m_client.isArrivalAttentionActive());
}

// The cue normally ends after 6 seconds, yet here it is still raised 60 seconds after the panel
// was hidden. collapseToIdle() ends the pin but not the cue, and the next hover clears it.
TEST_F(Presence, HideButtonLeavesARaisedCueUntilTheNextHover)
{
    arriveOneVisitor();
    m_client.toggleExpandedFromNotch();
    m_client.collapseToIdle();
    EXPECT_EQ(m_client.notchState(), NotchState::idle);
    EXPECT_FALSE(m_client.isPreviewPinned());
    m_scheduler.advanceBy(60);
    EXPECT_TRUE(m_client.isArrivalAttentionActive());
    m_client.setPointerInsideNotch(true);
    EXPECT_FALSE(m_client.isArrivalAttentionActive());
}

// Hiding beats a pinned panel and drops the pin. The steps add up to the half hour: 29 minutes in
// the loop, then 59.9 seconds still hidden, then the last 0.1 reaches 1800 seconds.
TEST_F(Presence, HidingForThirtyMinutesOutlastsEveryPollAndEndsOnTime)
{
    arriveOneVisitor();
    m_client.toggleExpandedFromNotch();
    QSignalSpy hiddenChanged(&m_client, &PostHogClient::panelHidingChanged);
    m_client.hidePanel(HideChoice::forThirtyMinutes);
    EXPECT_EQ(m_client.notchState(), NotchState::idle);
    EXPECT_TRUE(m_client.isPanelHidden());
    EXPECT_FALSE(m_client.isPreviewPinned());

    // Polls go on every few seconds, with arrivals among them; none of them shows the panel.
    for (int minute = 1; minute < 30; ++minute) {
        m_scheduler.advanceBy(60);
        // The visitors rotate through v0, v1 and v2, one a minute. At minute 29 the last 300
        // seconds hold all three, which gives the count of 3 below, and some are still active when
        // the hiding ends.
        m_client.ingest({event(QStringLiteral("e%1").arg(minute), QStringLiteral("v%1").arg(minute % 3), 0)}, false);
        m_client.ingest({}, false);
        ASSERT_EQ(m_client.notchState(), NotchState::idle) << "minute " << minute;
    }
    EXPECT_EQ(m_client.activeUserCount(), 3) << "the visitors are still counted";
    m_scheduler.advanceBy(59.9);
    EXPECT_TRUE(m_client.isPanelHidden());
    m_scheduler.advanceBy(0.1);
    EXPECT_FALSE(m_client.isPanelHidden());
    EXPECT_EQ(m_client.notchState(), NotchState::compact) << "back at once for the visitors there are";
    // One signal for the start of the hiding and one for its end; the polls in between must not
    // emit any.
    EXPECT_EQ(hiddenChanged.count(), 2);
}

// "Quiet" means that nobody at all is active, not that the visitors present at the start have
// gone. A visitor who arrives during the hiding therefore prolongs it.
TEST_F(Presence, HidingUntilQuietHoldsWhileAnyoneIsActiveAndTheNextArrivalShowsThePanel)
{
    arriveOneVisitor();
    m_client.hidePanel(HideChoice::untilQuiet);
    ASSERT_TRUE(m_client.isPanelHidden());
    m_scheduler.advanceBy(200);
    m_client.ingest({event(QStringLiteral("second"), QStringLiteral("v2"), 0)}, false);
    EXPECT_EQ(m_client.notchState(), NotchState::idle);
    EXPECT_EQ(m_client.activeUserCount(), 2);

    // At 450 seconds the first visitor is long out of the window, but v2 came at 200 and is 250
    // seconds old. At 510 v2 is 310 seconds old, and the poll then finds nobody.
    m_scheduler.advanceBy(250);
    m_client.ingest({}, false);
    EXPECT_TRUE(m_client.isPanelHidden()) << "v2 is still active";
    m_scheduler.advanceBy(60);
    m_client.ingest({}, false);
    EXPECT_FALSE(m_client.isPanelHidden()) << "quiet";
    // The end of this hiding does not bring the panel back by itself, since there is no visitor to
    // show. The next arrival does, and it raises the cue as usual.
    EXPECT_EQ(m_client.notchState(), NotchState::idle);

    m_scheduler.advanceBy(30);
    m_client.ingest({event(QStringLiteral("third"), QStringLiteral("v3"), 0)}, false);
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
    EXPECT_TRUE(m_client.isArrivalAttentionActive());
}

TEST_F(Presence, AHidingEndsEarlyWhenThePersonAsksForThePanel)
{
    struct Case
    {
        const char* name;
        HideChoice choice;
        // What each case does to end the hiding; the expected state shows that asking for the
        // preview expands the panel, while the other two give the compact bar.
        std::function<void(PostHogClient&)> ask;
        NotchState expected;
    };
    const std::vector<Case> cases {
        {"Show Notch Panel", HideChoice::forThirtyMinutes, [](PostHogClient& client) { client.showPanel(); },
            NotchState::compact},
        {"Toggle Notch Preview", HideChoice::untilQuiet, [](PostHogClient& client) { client.togglePreview(); },
            NotchState::expanded},
        // The timer counts only time awake; the first poll after a suspend sees that the half hour is over.
        {"a poll after a suspend", HideChoice::forThirtyMinutes,
            [this](PostHogClient& client) {
                // Only the clock moves, as in a suspend, so the hiding's timer has not fired when
                // the poll comes. The event is made after the move and is thus new, while v1 has
                // left the window; the bar is shown for v9.
                m_clock.advance(hideForSeconds);
                client.ingest({event(QStringLiteral("after"), QStringLiteral("v9"), 0)}, false);
            },
            NotchState::compact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built from the fixture's own parts so that every case starts unhidden and without
        // events, while the last case can still move the clock that this client reads.
        PostHogClient client(&m_settings, &m_session, &m_clock, &m_scheduler, &m_sleepWake);
        client.ingest({event(QStringLiteral("first"), QStringLiteral("v1"), 0)}, false);
        client.hidePanel(c.choice);
        ASSERT_TRUE(client.isPanelHidden());
        c.ask(client);
        EXPECT_FALSE(client.isPanelHidden());
        EXPECT_EQ(client.notchState(), c.expected);
    }
}

// Nobody is active, so the condition that would end this hiding already holds and no hiding
// begins. Otherwise the next arrival would be met by a hidden panel.
TEST_F(Presence, HidingUntilQuietWithNobodyActiveLeavesTheNextArrivalFree)
{
    m_client.hidePanel(HideChoice::untilQuiet);
    EXPECT_FALSE(m_client.isPanelHidden());
    arriveOneVisitor();
}

TEST_F(Presence, StopPollingEndsEveryTimerAndKeepsTheState)
{
    arriveOneVisitor();
    ASSERT_EQ(m_scheduler.pendingCount(), 2u) << "the presence loop and the cue's timer";

    m_client.stopPolling();
    EXPECT_EQ(m_scheduler.pendingCount(), 0u);
    // 1000 seconds would have been enough both for the cue's 6 seconds and for the bar to go at
    // 345 seconds, so a timer that survived would change one of the two states checked below.
    m_scheduler.advanceBy(1000);
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
    EXPECT_TRUE(m_client.isArrivalAttentionActive()) << "the cue's timer is gone, the cue is not cleared";
}

TEST_F(Presence, TimersOfADestroyedClientStaySilent)
{
    // Declared outside the block because the lambda refers to it, and it is read after the client
    // is gone.
    bool heard = false;
    {
        const auto client = newClient();
        QObject::connect(client.get(), &PostHogClient::notchStateChanged, [&heard] { heard = true; });
        client->ingest({event(QStringLiteral("a"), QStringLiteral("v1"), 0)}, false);
        // The ingest itself may change the state and set the flag, so it is cleared to count only
        // what is heard after the client's end.
        heard = false;
    }
    // The scheduler belongs to the fixture and outlives the client, so timers the client had
    // started would come due here. They must neither report a change nor touch the destroyed
    // object.
    m_scheduler.advanceBy(1000);
    EXPECT_FALSE(heard);
}

} // namespace
} // namespace tidewick::test
