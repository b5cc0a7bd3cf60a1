// The ingest: the live list, the memory of delivered ids, and its hand-off to the panel.

#include "client/ClientFixture.h"

#include "support/LogCapture.h"

#include <QSignalSpy>

namespace tidewick::test {
namespace {

using Ingest = ClientFixture;

/// `count` events of distinct visitors, newest first, one second apart.
QList<PostHogEvent> batch(const ClientFixture& fixture, const QString& prefix, int count, double firstSecondsAgo = 0)
{
    QList<PostHogEvent> events;
    // Event i is firstSecondsAgo + i seconds old: thirty events with prefix "e" run from e0 at 0
    // seconds to e29 at 29. The index order is therefore the newest-first order that the tests
    // compare the live list with.
    for (int i = 0; i < count; ++i) {
        const QString n = prefix + QString::number(i);
        events << fixture.event(n, QStringLiteral("visitor-") + n, firstSecondsAgo + i);
    }
    return events;
}

TEST_F(Ingest, ABatchWithAnIdTwiceAddsItOnce)
{
    const PostHogEvent e = event(QStringLiteral("a"), QStringLiteral("v1"), 0);
    // Both copies arrive in one batch, so an id must be remembered while the batch is being read,
    // not after it.
    m_client.ingest({e, e}, false);
    EXPECT_EQ(idsOf(m_client.events()), QStringList {e.id});
    EXPECT_EQ(m_client.seenOrder(), QStringList {e.id});
    // The token counts ingests that brought something new, not events; a repeated batch leaves it
    // alone, as the next test checks.
    EXPECT_EQ(m_client.pulseToken(), 1);
}

TEST_F(Ingest, KeepsTheNewestTwentyFiveAndRemembersEveryId)
{
    const QList<PostHogEvent> thirty = batch(*this, QStringLiteral("e"), 30);
    m_client.ingest(thirty, false);
    // The ages run from 0 to 29 seconds, so e0 to e24 stay and e25 to e29 drop out. Their ids are
    // remembered all the same, hence 30 ids for 25 listed events.
    EXPECT_EQ(idsOf(m_client.events()), idsOf(thirty.mid(0, 25)));
    EXPECT_EQ(m_client.seenEventIDs().size(), 30);

    // The spy is attached after the first ingest, so its count covers the repeated batch alone.
    QSignalSpy eventsChanged(&m_client, &PostHogClient::eventsChanged);
    m_client.ingest(thirty, false);
    EXPECT_EQ(eventsChanged.count(), 0) << "the five dropped events do not come back";
    EXPECT_EQ(m_client.pulseToken(), 1);

    // Older than all 25 listed events: remembered, and off the list at once.
    const PostHogEvent old = event(QStringLiteral("old"), QStringLiteral("v-old"), 100);
    // At 100 seconds the event is older than e24 at 24 seconds, so the list stays as it was. The
    // token still rises, because it follows new ids and not changes of the list.
    m_client.ingest({old}, false);
    EXPECT_EQ(idsOf(m_client.events()), idsOf(thirty.mid(0, 25)));
    EXPECT_TRUE(m_client.seenEventIDs().contains(old.id));
    EXPECT_EQ(m_client.pulseToken(), 2);
}

TEST_F(Ingest, NewEventsGoBeforeListedOnesOfTheSameInstant)
{
    const PostHogEvent listed = event(QStringLiteral("listed"), QStringLiteral("v1"), 5);
    m_client.ingest({listed}, false);
    const PostHogEvent later = event(QStringLiteral("later"), QStringLiteral("v2"), 5);
    const PostHogEvent newest = event(QStringLiteral("newest"), QStringLiteral("v3"), 1);
    // The batch is deliberately out of order: `later` (5 seconds old) comes before `newest` (1
    // second old). The expected list thus needs a sort by time, and a tie rule that puts `later`
    // ahead of `listed`, which has the same timestamp.
    m_client.ingest({later, newest}, false);
    EXPECT_EQ(idsOf(m_client.events()), (QStringList {newest.id, later.id, listed.id}));
}

TEST_F(Ingest, AnIngestWithoutNewEventsHidesABarNobodyWatchesAfterTheCooldown)
{
    struct Case
    {
        const char* name;
        bool pin;
        bool hover;
        double cooldown;
        bool hoverDuringCooldown;
        NotchState lingering;
        NotchState expected;
    };
    const std::vector<Case> cases {
        {"neither pinned nor hovered", false, false, 30, false, NotchState::compact, NotchState::idle},
        {"the shortest cooldown", false, false, 10, false, NotchState::compact, NotchState::idle},
        {"the longest cooldown", false, false, 300, false, NotchState::compact, NotchState::idle},
        {"hovered while cooling down", false, false, 30, true, NotchState::compact, NotchState::expanded},
        {"pinned", true, false, 30, false, NotchState::expanded, NotchState::expanded},
        // The hover expands the bar on its own; the cooldown then leaves it be.
        {"hovered", false, true, 30, false, NotchState::expanded, NotchState::expanded},
    };
    // Each case reads the state twice around the end of the cooldown: `lingering` just before it
    // and `expected` just after. A client of its own keeps pins, hovers and remembered ids from
    // leaking into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_settings.setInactivityCooldownSeconds(c.cooldown);
        const auto client = newClient();
        const PostHogEvent e = event(QStringLiteral("a"), QStringLiteral("v1"), 0);
        client->ingest({e}, false);
        if (c.pin)
            client->togglePreview();
        if (c.hover)
            client->setPointerInsideNotch(true);
        // The clock moves without running timers, so only the ingest can act.
        m_clock.advance(301);
        // The same event again carries no new id, so this ingest can start the cooldown but must
        // not raise the token.
        client->ingest({e}, false);
        // The hovered case is still compact here, since its expansion waits for a scheduler timer
        // and none has run yet.
        EXPECT_EQ(client->notchState(), c.pin ? NotchState::expanded : NotchState::compact) << "the bar lingers";
        EXPECT_EQ(client->pulseToken(), 1);
        // For a cooldown of 30 this stops at 29.99 seconds; the next advance ends at 30.01, or at
        // 30.21 when the pointer enters in between. The extra 0.2 seconds let the hover's own
        // timer expand the bar.
        m_scheduler.advanceBy(c.cooldown - 0.01);
        EXPECT_EQ(client->notchState(), c.lingering);
        if (c.hoverDuringCooldown)
            client->setPointerInsideNotch(true);
        m_scheduler.advanceBy(0.02 + (c.hoverDuringCooldown ? 0.2 : 0.0));
        EXPECT_EQ(client->notchState(), c.expected);
    }
}

TEST_F(Ingest, AFirstArrivalRaisesTheCueOnceAndLogsIt)
{
    LogCapture log;
    m_client.ingest(
        {event(QStringLiteral("a"), QStringLiteral("v1"), 0), event(QStringLiteral("b"), QStringLiteral("v2"), 1)},
        false);
    EXPECT_EQ(m_client.notchState(), NotchState::compact);
    EXPECT_TRUE(m_client.isArrivalAttentionActive());
    // The whole list is compared, so a first arrival logs this line in place of the usual
    // "Ingested" line, and once for both visitors.
    EXPECT_EQ(log.messages(QtInfoMsg),
        QStringList {QStringLiteral("0 → 2 visitor arrival! Triggered compact attention cue.")});

    log.clear();
    // At the check below the first cue is 6 seconds old, while one started by the third visitor
    // would be only 4 seconds old.
    m_scheduler.advanceBy(2);
    m_client.ingest({event(QStringLiteral("c"), QStringLiteral("v3"), 0)}, false);
    m_scheduler.advanceBy(4);
    EXPECT_FALSE(m_client.isArrivalAttentionActive()) << "no second cue while visitors are still there";
    EXPECT_EQ(
        log.messages(QtInfoMsg), QStringList {QStringLiteral("Ingested 1 new PostHog event(s) (simulated: false)")});
    EXPECT_EQ(log.lines().front().category, QStringLiteral(TIDEWICK_APP_ID ".PostHogClient"));
}

TEST_F(Ingest, TheIdMemoryIsAWindowOfTheLast400)
{
    const QList<PostHogEvent> many = batch(*this, QStringLiteral("m"), 401);
    // One id more than the memory holds. Ids are forgotten in the order they were taken in, not by
    // age: m0, first in the batch, goes although it is the newest event, and m1 becomes the oldest
    // entry.
    m_client.ingest(many, false);
    EXPECT_EQ(m_client.seenOrder().size(), 400);
    EXPECT_EQ(m_client.seenEventIDs().size(), 400);
    EXPECT_FALSE(m_client.seenEventIDs().contains(many.first().id));
    EXPECT_EQ(m_client.seenOrder().first(), many.at(1).id);

    // The forgotten id counts as new again, and its event is still listed exactly once.
    m_client.ingest({many.first()}, false);
    EXPECT_EQ(m_client.pulseToken(), 2);
    // m0 is among the newest 25 and so still listed when it arrives again. The id memory no longer
    // stops it, so the list itself must not take a second copy.
    EXPECT_EQ(m_client.events().count(many.first()), 1);
    EXPECT_EQ(m_client.seenOrder().last(), many.first().id);
}

TEST_F(Ingest, ARealBatchPurgesSimulatedEvents)
{
    PostHogEvent simulated = event(QStringLiteral("sim"), QStringLiteral("v1"), 0);
    simulated.isSimulated = true;
    LogCapture log;
    m_client.ingest({simulated}, true);
    // This event comes in a simulated batch but does not carry the isSimulated flag. It survives
    // the purge below, which shows that the purge goes by the event's flag and not by the batch it
    // came in.
    m_client.ingest({event(QStringLiteral("b"), QStringLiteral("v2"), 10)}, true);
    EXPECT_EQ(log.messages(QtInfoMsg).last(), QStringLiteral("Ingested 1 new PostHog event(s) (simulated: true)"));
    ASSERT_EQ(m_client.events().size(), 2);

    // An empty batch is enough: what purges is that the ingest is a real one, not that it brings
    // events.
    m_client.ingest({}, false);
    EXPECT_EQ(idsOf(m_client.events()), QStringList {QStringLiteral("app-1:b")});
}

} // namespace
} // namespace tidewick::test
