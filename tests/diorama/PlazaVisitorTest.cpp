// Visitors folded from active events: grouping, order, limit, seeds, bubble texts and celebrations.

#include "DioramaFixture.h"

#include "diorama/PlazaVisitor.h"

#include <gtest/gtest.h>

namespace tidewick::test {
namespace {

// The last two calls pass one valid event each, so only the limit can be what empties the result.
// The value -3 pins that a negative limit means nobody, not "no limit" and not a count to slice
// with.
TEST(PlazaVisitorBuild, EmptyInputOrZeroLimitGivesNobody)
{
    EXPECT_TRUE(PlazaVisitor::buildVisitors({}, 16).isEmpty());
    EXPECT_TRUE(PlazaVisitor::buildVisitors({event(QStringLiteral("a:1"), QStringLiteral("a"))}, 0).isEmpty());
    EXPECT_TRUE(PlazaVisitor::buildVisitors({event(QStringLiteral("a:1"), QStringLiteral("a"))}, -3).isEmpty());
}

// Ids v0 to v19 go in and v0 to v15 come out, so the cut falls on the end of the list and the
// survivors keep the order in which they were met. The size is asserted first because the loop
// indexes up to 15.
TEST(PlazaVisitorBuild, KeepsTheMostRecentVisitorsInOrderOfFirstAppearance)
{
    QList<PostHogEvent> events;
    for (int i = 0; i < 20; ++i)
        events.append(event(QStringLiteral("a:v%1").arg(i), QStringLiteral("a"), QStringLiteral("$pageview"), i));
    const QList<PlazaVisitor> visitors = PlazaVisitor::buildVisitors(events, 16);
    ASSERT_EQ(visitors.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(visitors[i].id, QStringLiteral("a:v%1").arg(i));
}

// Events of a:x stand at positions 0, 2 and 3 with a:y between them, so folding has to find an
// earlier visitor again and not merely join neighbours. The counts come out as 3 and 1.
TEST(PlazaVisitorBuild, FoldsOneDistinctIdIntoOneVisitorWithItsNewestEvent)
{
    const QList<PostHogEvent> events {
        event(QStringLiteral("a:x"), QStringLiteral("a"), QStringLiteral("cta_clicked"), 1),
        event(QStringLiteral("a:y"), QStringLiteral("a"), QStringLiteral("$pageview"), 2),
        event(QStringLiteral("a:x"), QStringLiteral("a"), QStringLiteral("$pageview"), 3),
        event(QStringLiteral("a:x"), QStringLiteral("a"), QStringLiteral("signup_completed"), 4)};
    const QList<PlazaVisitor> visitors = PlazaVisitor::buildVisitors(events, 16);
    ASSERT_EQ(visitors.size(), 2);
    EXPECT_EQ(visitors[0].id, QStringLiteral("a:x"));
    EXPECT_EQ(visitors[0].eventCount, 3);
    // The latest event is the one met first in the list, cta_clicked. A fold that overwrote this
    // field on each further event would end with signup_completed and fail here.
    EXPECT_EQ(visitors[0].latestEvent, events[0]);
    EXPECT_EQ(visitors[0].appId, QStringLiteral("a"));
    EXPECT_EQ(visitors[0].appName, events[0].appName);
    EXPECT_EQ(visitors[1].eventCount, 1);
}

// Visitors are keyed by the event's distinct id, not by the person behind it. Passing onA twice
// also shows that identical events are each counted: the result is 2 for a:person and 1 for
// b:person.
TEST(PlazaVisitorBuild, OnePersonOnTwoIslandsIsTwoVisitors)
{
    PostHogEvent onA = event(QStringLiteral("a:person"), QStringLiteral("a"));
    PostHogEvent onB = event(QStringLiteral("b:person"), QStringLiteral("b"));
    // Both events get the same person id on purpose: grouping by it would fold all three into a
    // single visitor.
    onA.personId = onB.personId = QStringLiteral("same-person");
    const QList<PlazaVisitor> visitors = PlazaVisitor::buildVisitors({onA, onB, onA}, 16);
    ASSERT_EQ(visitors.size(), 2);
    EXPECT_EQ(visitors[0].eventCount, 2);
    EXPECT_EQ(visitors[1].eventCount, 1);
    EXPECT_EQ(visitors[1].appId, QStringLiteral("b"));
}

TEST(PlazaVisitorSeed, IsTheFnv1aHashOfTheIdAlone)
{
    // With no bytes to mix in, the hash stays at the 64-bit FNV-1a offset basis.
    EXPECT_EQ(PlazaVisitor::seedFor(QString()), 0xcbf29ce484222325ull);
    // Reference values of 64-bit FNV-1a.
    EXPECT_EQ(PlazaVisitor::seedFor(QStringLiteral("a")), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(PlazaVisitor::seedFor(QStringLiteral("foobar")), 0x85944171f73967e8ull);
    // UTF-8 bytes, not UTF-16 units.
    EXPECT_EQ(PlazaVisitor::seedFor(QStringLiteral("é")), 0x0ac21707b7181e01ull);
    // The two visitors share only their id; app, event name and the last argument differ. Equal
    // seeds therefore show that none of these enters the hash, so a visitor's seed stays the same
    // as new events arrive.
    const PlazaVisitor first = PlazaVisitor::buildVisitors({event(QStringLiteral("a:v"), QStringLiteral("a"))}, 1)[0];
    const PlazaVisitor again = PlazaVisitor::buildVisitors(
        {event(QStringLiteral("a:v"), QStringLiteral("other"), QStringLiteral("cta_clicked"), 99)}, 1)[0];
    EXPECT_EQ(first.seed, PlazaVisitor::seedFor(QStringLiteral("a:v")));
    EXPECT_EQ(first.seed, again.seed);
}

// One row of the table below. The name is kept as UTF-8 bytes and decoded in the test; a path of
// nullopt stands for an event that carries no pathname, which differs from the path "/".
struct BubbleCase
{
    const char* eventName;
    std::optional<QString> path;
    QString expected;
};

class PlazaVisitorBubble : public testing::TestWithParam<BubbleCase>
{ };

TEST_P(PlazaVisitorBubble, SaysWhatTheLatestEventWas)
{
    const BubbleCase& c = GetParam();
    PlazaVisitor v = visitor(QStringLiteral("a:v"), QStringLiteral("a"), 1, 5, QString::fromUtf8(c.eventName));
    // The path is set after the visitor is built, because the helper is given only the event name.
    v.latestEvent.pathname = c.path;
    EXPECT_EQ(v.bubbleText(), c.expected);
}

// A few names have fixed texts, a page view shows its path, and other names fall back to a display
// name. The leading slash counts towards the 10 characters: slash plus nine flags stays whole,
// while slash plus ten flags is cut to the slash, eight flags and the ellipsis. Cutting by UTF-16
// units would split a flag, which takes four of them.
INSTANTIATE_TEST_SUITE_P(Table, PlazaVisitorBubble,
    testing::Values(BubbleCase {"checkout_started", std::nullopt, QStringLiteral("💳 Checkout!")},
        BubbleCase {"purchase_completed", std::nullopt, QStringLiteral("💳 Checkout!")},
        BubbleCase {"signup_completed", std::nullopt, QStringLiteral("🎉 Signed up!")},
        BubbleCase {"cta_clicked", std::nullopt, QStringLiteral("👆 Clicked")},
        BubbleCase {"$pageview", QStringLiteral("/"), QStringLiteral("👋 Hi!")},
        BubbleCase {"$pageview", std::nullopt, QStringLiteral("👋 Hi!")},
        // 10 characters stay whole; 11 and more become 9 and an ellipsis.
        BubbleCase {"$pageview", QStringLiteral("/abcdefghi"), QStringLiteral("👀 /abcdefghi")},
        BubbleCase {"$pageview", QStringLiteral("/abcdefghij"), QStringLiteral("👀 /abcdefgh…")},
        BubbleCase {"$pageview", QStringLiteral("/pricing/plans"), QStringLiteral("👀 /pricing/…")},
        // Characters as the reader counts them: each flag is one.
        BubbleCase {"$pageview", QStringLiteral("/🇫🇷🇩🇪🇮🇹🇪🇸🇵🇹🇳🇱🇧🇪🇦🇹🇨🇭"), QStringLiteral("👀 /🇫🇷🇩🇪🇮🇹🇪🇸🇵🇹🇳🇱🇧🇪🇦🇹🇨🇭")},
        BubbleCase {"$pageview", QStringLiteral("/🇫🇷🇩🇪🇮🇹🇪🇸🇵🇹🇳🇱🇧🇪🇦🇹🇨🇭🇸🇪"), QStringLiteral("👀 /🇫🇷🇩🇪🇮🇹🇪🇸🇵🇹🇳🇱🇧🇪🇦🇹…")},
        // Display names: 14 characters whole, 15 become 13 and an ellipsis.
        BubbleCase {"report_viewed1", std::nullopt, QStringLiteral("✨ Report Viewed1")},
        BubbleCase {"report_viewed12", std::nullopt, QStringLiteral("✨ Report Viewed…")},
        BubbleCase {"$autocapture", std::nullopt, QStringLiteral("✨ Interaction")},
        // The table is case-sensitive.
        BubbleCase {"Checkout Started", std::nullopt, QStringLiteral("✨ Checkout Star…")}));

// Unlike the bubble table, this match ignores case and looks inside the name: "Checkout Started"
// celebrates although its bubble shows only the generic text. The underscore in "sign_up" breaks
// the word, so it does not count as a signup.
TEST(PlazaVisitorCelebration, MatchesPartsOfNamesWhateverTheCase)
{
    const std::pair<const char*, bool> cases[] {{"Checkout Started", true}, {"app_downloaded", true},
        {"Project Created", true}, {"plan_UPGRADED", true}, {"purchase", true}, {"signup_completed", true},
        {"cta_clicked", false}, {"$pageview", false}, {"sign_up", false}, {"", false}};
    for (const auto& [name, celebratory] : cases) {
        const PlazaVisitor v = visitor(QStringLiteral("a:v"), QStringLiteral("a"), 1, 5, QString::fromUtf8(name));
        EXPECT_EQ(v.isCelebratory(), celebratory) << name;
    }
}

} // namespace
} // namespace tidewick::test
