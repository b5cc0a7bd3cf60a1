// The program's own limit on queries to one key: how it spaces polls and what refusals teach it.

#include "client/QueryBudget.h"

#include <gtest/gtest.h>

namespace tidewick::test {
namespace {

using namespace std::chrono_literals;

TEST(QueryBudget, FitsUnderTheSmallestPublishedLimit)
{
    const QueryBudget budget;
    EXPECT_LT(budget.queriesPerHour(), QueryBudget::publishedQueriesPerHour);
    // One island polled once a minute or less often fits; the interval stretches with every query more.
    EXPECT_DOUBLE_EQ(budget.shortestPollIntervalSeconds(0), 0);
    EXPECT_DOUBLE_EQ(budget.shortestPollIntervalSeconds(1), 36);
    EXPECT_DOUBLE_EQ(budget.shortestPollIntervalSeconds(3), 108);
    EXPECT_DOUBLE_EQ(budget.shortestPollIntervalSeconds(50), 1800);
}

TEST(QueryBudget, HalvesOnARefusalAndDoublesBackAfterAnHourWithout)
{
    const TimePoint start = TimePoint(std::chrono::seconds(1'700'000'000));
    struct Step
    {
        const char* name;
        std::chrono::seconds at;
        bool refused;
        bool changes;
        int queriesPerHour;
    };
    const Step steps[] = {
        {"a success changes nothing", 0s, false, false, 100},
        {"the first refusal", 10s, true, true, 50},
        {"success within the hour", 1800s, false, false, 50},
        {"a second refusal", 1900s, true, true, 25},
        {"an hour after the last refusal", 5500s, false, true, 50},
        {"not another hour yet", 6000s, false, false, 50},
        {"another hour", 9100s, false, true, 100},
        {"never above the default", 20000s, false, false, 100},
        {"refusals stop at the least", 20010s, true, true, 50},
        {"", 20020s, true, true, 25},
        {"", 20030s, true, true, 12},
        {"at the least already", 20040s, true, false, 12},
    };
    QueryBudget budget;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const TimePoint now = start + s.at;
        EXPECT_EQ(s.refused ? budget.lowerAfterRefusal(now) : budget.recoverAfterSuccess(now), s.changes);
        EXPECT_EQ(budget.queriesPerHour(), s.queriesPerHour);
    }
}

} // namespace
} // namespace tidewick::test
