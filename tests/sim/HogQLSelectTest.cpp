// What the stand-in's HogQL refuses, and the forms beyond the client's own query that it runs.

#include "sim/HogQLSelect.h"

#include <gtest/gtest.h>

using namespace std::chrono;
using namespace std::chrono_literals;
using namespace tidewick::sim;

namespace {

// Noon UTC, handed to run() as the current time, so now() in a query and the timestamps of the
// stored events share one fixed point and no result depends on when the test runs.
const tidewick::TimePoint kNow = sys_days(2024y / May / 1) + 12h;

TEST(HogQLSelect, RefusesWhatItCannotRunWithThePlaceOfTheFault)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "Syntax error at line 1, column 1: expected SELECT, found end of input"},
        {"SELECT uuid FROM persons", "Unknown table \"persons\"."},
        {"SELECT uuid, elements_chain FROM events", "Unable to resolve field: elements_chain"},
        {"SELECT uuid FROM events WHERE event = 'a' OR event = 'b'",
            "Unsupported condition: only AND-ed conditions run here."},
        {"SELECT uuid FROM events WHERE event > 'a'",
            "Unsupported condition: only timestamp can be ordered against now()"},
        {"SELECT uuid FROM events WHERE timestamp > now() - INTERVAL 5 FORTNIGHT",
            "Syntax error at line 1, column 62: expected an interval unit, found 'FORTNIGHT'"},
        {"SELECT uuid FROM events WHERE timestamp > now() - INTERVAL 9999999 WEEK",
            "Syntax error at line 1, column 60: interval too long"},
        {"SELECT uuid FROM events WHERE properties.$host = 'open",
            "Syntax error at line 1, column 50: unterminated string literal"},
        {"SELECT uuid FROM events WHERE properties.$host = {}",
            "Syntax error at line 1, column 50: a placeholder is written {name}"},
        {"SELECT uuid FROM events LIMIT many",
            "Syntax error at line 1, column 31: LIMIT needs a whole number, found 'many'"},
        {"SELECT\n    uuid\nFROM events\nWHERE timestamp > now() - INTERVAL 5 MINUTE\n  AND ?",
            "Syntax error at line 5, column 7: unexpected character '?'"},
        {"SELECT uuid FROM events ORDER BY timestamp DESC LIMIT 25 LIMIT 5",
            "Syntax error at line 1, column 58: unexpected 'LIMIT'"},
        {"SELECT uuid, count(DISTINCT distinct_id) FROM events",
            "Unsupported query: a count next to plain columns needs GROUP BY, which does not run here."},
        {"SELECT count(distinct_id) FROM events",
            "Syntax error at line 1, column 14: expected DISTINCT, found 'distinct_id'"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = HogQLSelect::parse(text);
        // A fatal check, because error() is read next and has a meaning only when the parse
        // failed. It ends the whole test, so the cases after the failing one don't run.
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), message);
    }
}

TEST(HogQLSelect, RunsLiteralFiltersAscendingOrderAndTheDefaultLimit)
{
    EventStore store;
    // Events lie one second apart from kNow - 180s to kNow - 61s, all within the three minutes
    // asked for. Odd numbers are signups, and every fourth one, from 1 on, has plan "pro". The
    // query therefore keeps 1, 5, 9 and so on up to 117, which is 30 rows.
    for (int i = 0; i < 120; ++i) {
        SimEvent event;
        event.projectId = 7;
        event.uuid = "u" + std::to_string(i);
        event.event = i % 2 ? "signup_completed" : "$pageview";
        event.timestamp = kNow - minutes(3) + seconds(i);
        event.properties = {{"plan", i % 4 == 1 ? "pro" : "free"}, {"count", i}};
        store.add(event);
    }
    // Keywords are in lower case here and in upper case in the other queries, so parsing must
    // accept both.
    const auto parsed = HogQLSelect::parse("select uuid, properties.count from events "
                                           "where event = 'signup_completed' and properties.plan != 'free' "
                                           "and timestamp >= now() - interval 3 minutes order by timestamp asc");
    ASSERT_TRUE(parsed) << parsed.error();
    const auto answer = parsed.value().run(store, 7, nullptr, kNow, SimTimeZone("UTC"));
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ(answer.value().results.size(), 30u);
    // The count property is stored as a number but answered as text: property cells come back as
    // strings. Ascending order puts the oldest match, u1, first.
    EXPECT_EQ(answer.value().results[0], nlohmann::json::array({"u1", "1"}));
    EXPECT_EQ(answer.value().results[29], nlohmann::json::array({"u117", "117"}));
    // The query names no LIMIT, so the answer must report the default one, and the 30 matches
    // leave nothing over.
    EXPECT_EQ(answer.value().limit, HogQLSelect::defaultLimit);
    EXPECT_FALSE(answer.value().hasMore);
}

TEST(HogQLSelect, CountsDistinctValuesOverEveryMatchingRowWhateverTheLimit)
{
    EventStore store;
    // 200 events run back from one second before kNow to 200 seconds before it, so a five-minute
    // window holds all of them. i % 40 gives 40 visitors with five events each.
    for (int i = 0; i < 200; ++i) {
        SimEvent event;
        event.projectId = 7;
        event.uuid = "u" + std::to_string(i);
        event.event = "$pageview";
        event.distinctId = "visitor-" + std::to_string(i % 40);
        event.timestamp = kNow - seconds(1 + i);
        event.properties = {{"$host", i % 8 == 0 ? "blog.example.com" : "shop.example.com"}};
        store.add(event);
    }
    // LIMIT 25 caps the rows of the answer, not the rows counted, so the first case still gives
    // 40. One minute holds the events 0 to 58, enough to meet each visitor at least once. The blog
    // host falls on multiples of 8, whose remainders by 40 are 0, 8, 16, 24 and 32: five visitors.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"SELECT count(DISTINCT distinct_id) FROM events WHERE timestamp > now() - INTERVAL 5 MINUTE LIMIT 25", 40},
        {"SELECT uniq(distinct_id) FROM events WHERE timestamp > now() - INTERVAL 5 MINUTE", 40},
        {"SELECT count(DISTINCT distinct_id) FROM events WHERE timestamp > now() - INTERVAL 1 MINUTE", 40},
        {"SELECT count(DISTINCT distinct_id) FROM events WHERE properties.$host = 'blog.example.com'", 5},
        {"SELECT count(DISTINCT event) FROM events", 1},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = HogQLSelect::parse(text);
        ASSERT_TRUE(parsed) << parsed.error();
        const auto answer = parsed.value().run(store, 7, nullptr, kNow, SimTimeZone("UTC"));
        ASSERT_TRUE(answer) << answer.error();
        // A count answers with one row of one cell, and the cell is a JSON number, unlike the
        // property cells above.
        EXPECT_EQ(answer.value().results, nlohmann::json::array({nlohmann::json::array({expected})}));
        EXPECT_EQ(answer.value().types[0][1], "UInt64");
    }
}

} // namespace
