// Generated traffic: repeatable from a seed, independent of how time is stepped, and varied enough
// to show every kind of event, system and device the client presents.

#include "sim/TrafficGenerator.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace std::chrono;
using namespace std::chrono_literals;
using tidewick::TimePoint;
using namespace tidewick::sim;

namespace {

const TimePoint kStart = sys_days(2024y / May / 1) + 12h;

std::vector<TrafficGenerator::Site> twoSites()
{
    return {{1, {"shop.example.com", "www.shop.example.com"}, 6.0, 0.1}, {2, {"docs.example.org"}, 3.0, 0.1}};
}

// Two generators share a seed and differ only in how often they are advanced; a third has another
// seed. Stores are compared site by site, so a difference in either site's events shows up.
TEST(TrafficGenerator, SameSeedGivesTheSameEventsHoweverTimeIsStepped)
{
    EventStore oneStep;
    EventStore manySteps;
    EventStore otherSeed;
    TrafficGenerator a(42, twoSites(), kStart);
    TrafficGenerator b(42, twoSites(), kStart);
    TrafficGenerator c(43, twoSites(), kStart);

    const TimePoint end = kStart + 30min;
    const std::size_t added = a.advance(oneStep, end);
    std::size_t addedInSteps = 0;
    // Seven seconds do not divide thirty minutes: 257 steps reach 1799 seconds, and std::min cuts
    // the last one to a single second so that both generators stop at the same instant.
    for (TimePoint t = kStart; t < end; t += 7s)
        addedInSteps += b.advance(manySteps, std::min(t + 7s, end));
    c.advance(otherSeed, end);

    // Without a minimum, two empty stores would pass the equality checks below.
    EXPECT_GT(added, 100u);
    EXPECT_EQ(added, addedInSteps);
    EXPECT_EQ(oneStep.eventsOf(1), manySteps.eventsOf(1));
    EXPECT_EQ(oneStep.eventsOf(2), manySteps.eventsOf(2));
    EXPECT_NE(oneStep.eventsOf(1), otherSeed.eventsOf(1));
}

TEST(TrafficGenerator, AddsOnlyEventsThatAreDueInTimeOrder)
{
    EventStore store;
    TrafficGenerator generator(7, twoSites(), kStart);
    generator.advance(store, kStart + 10min);
    // This count later serves as the index that divides events of the first advance from those of
    // the second.
    const auto before = store.eventsOf(1).size();
    // Advancing to the time already reached, or to an earlier one, must add nothing; otherwise
    // events would be repeated.
    EXPECT_EQ(generator.advance(store, kStart + 10min), 0u);
    EXPECT_EQ(generator.advance(store, kStart + 5min), 0u);
    generator.advance(store, kStart + 20min);

    const auto events = store.eventsOf(1);
    ASSERT_GT(events.size(), before);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_GE(events[i].timestamp, kStart);
        // Events before the dividing index must have been due within ten minutes, the rest within
        // twenty. An event handed out ahead of its time in the first advance would fail here.
        EXPECT_LE(events[i].timestamp, kStart + (i < before ? 10min : 20min));
        if (i > 0) {
            // Equal times are allowed, as several events may share an instant.
            EXPECT_LE(events[i - 1].timestamp, events[i].timestamp);
        }
    }
}

TEST(TrafficGenerator, VisitorsLookReal)
{
    EventStore store;
    // Three hours of traffic give the rarer systems, devices and events room to turn up, and the
    // fixed seed makes their presence repeatable.
    TrafficGenerator generator(2024, {{5, {"shop.example.com", "www.shop.example.com"}, 8.0, 0.06}}, kStart);
    generator.advance(store, kStart + 3h);
    const auto events = store.eventsOf(5);

    std::set<std::string> names, systems, devices, countries, uuids;
    int bots = 0;
    // The third group must start with 4 or 7, the UUID version, and the fourth with 8, 9, a or b,
    // the variant bits.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[47][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (const auto& event : events) {
        names.insert(event.event);
        const auto& p = event.properties;
        // at() throws when a property is missing, so each event has to carry these, bots included.
        systems.insert(p.at("$os").get<std::string>());
        devices.insert(p.at("$device_type").get<std::string>());
        countries.insert(p.at("$geoip_country_code").get<std::string>());
        EXPECT_EQ(
            p.at("$current_url"), "https://" + p.at("$host").get<std::string>() + p.at("$pathname").get<std::string>());
        EXPECT_TRUE(std::regex_match(event.uuid, uuid)) << event.uuid;
        EXPECT_TRUE(std::regex_match(p.at("$session_id").get<std::string>(), uuid));
        if (event.personId) {
            EXPECT_TRUE(std::regex_match(*event.personId, uuid));
        }
        uuids.insert(event.uuid);
        if (p.value("$virt_is_bot", false))
            ++bots;
    }
    // A repeated uuid would collapse in the set and leave it smaller than the event list.
    EXPECT_EQ(uuids.size(), events.size());
    EXPECT_GT(bots, 0);
    // Counts bot events, not bot visitors, and the division rounds down: 1004 events allow at most
    // 199.
    EXPECT_LT(bots, static_cast<int>(events.size()) / 5);
    // Set equality fails on an unexpected name as well as on a missing one, whereas the event
    // names below may have others beside them.
    EXPECT_EQ(systems, (std::set<std::string> {"Mac OS X", "Windows", "iOS", "Android", "Linux"}));
    EXPECT_EQ(devices, (std::set<std::string> {"Desktop", "Mobile", "Tablet"}));
    EXPECT_GT(countries.size(), 10u);
    for (const char* name : {"$pageview", "$autocapture", "$pageleave", "$web_vitals", "$rageclick", "signup_completed",
             "feature_used", "cta_clicked", "purchase_completed", "checkout_started", "user_login"})
        EXPECT_TRUE(names.count(name)) << name;
}

} // namespace
