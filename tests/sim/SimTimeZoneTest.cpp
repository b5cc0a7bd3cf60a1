// The datetime texts the stand-in answers with, which the client's timestamp reader must accept.

#include "sim/SimTimeZone.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono;
using namespace std::chrono_literals;
using namespace tidewick::sim;

namespace {

const tidewick::TimePoint kNoon = sys_days(2024y / May / 1) + 12h;

TEST(SimTimeZone, WritesRfc3339WithFractionOnlyWhenPresent)
{
    // The offset moves the wall-clock reading and leaves the instant alone: 23:30 UTC with two
    // hours added reads 01:30, and the date must move on to 2 May with it. A zero offset is
    // written as Z, and a fraction takes six digits even for one microsecond.
    const std::tuple<tidewick::TimePoint, seconds, const char*> cases[] = {
        {kNoon, 0s, "2024-05-01T12:00:00Z"},
        {kNoon + 1us, 0s, "2024-05-01T12:00:00.000001Z"},
        {kNoon + 123456us, 2h, "2024-05-01T14:00:00.123456+02:00"},
        {kNoon + 11h + 30min, 2h, "2024-05-02T01:30:00+02:00"},
        {kNoon, -(3h + 30min), "2024-05-01T08:30:00-03:30"},
        {kNoon, 5h + 45min, "2024-05-01T17:45:00+05:45"},
        {sys_days(1999y / December / 31) + 23h + 59min + 59s + 999999us, 0s, "1999-12-31T23:59:59.999999Z"},
    };
    for (const auto& [instant, offset, text] : cases)
        EXPECT_EQ(SimTimeZone::formatWithOffset(instant, offset), text);
}

TEST(SimTimeZone, FollowsTheZonesDaylightSavingTime)
{
    const SimTimeZone berlin("Europe/Berlin");
    // The same zone gives two hours in May and one in January, so the offset has to be looked up
    // for the instant and not once for the zone.
    EXPECT_EQ(berlin.format(kNoon), "2024-05-01T14:00:00+02:00");
    EXPECT_EQ(berlin.format(sys_days(2024y / January / 15) + 12h), "2024-01-15T13:00:00+01:00");
    EXPECT_EQ(SimTimeZone("America/New_York").format(kNoon), "2024-05-01T08:00:00-04:00");
    // London in winter sits at UTC, which the service writes as "Z".
    EXPECT_EQ(SimTimeZone("Europe/London").format(sys_days(2024y / January / 15) + 12h), "2024-01-15T12:00:00Z");
    // An unknown name is refused on construction, before anything is formatted.
    EXPECT_THROW(SimTimeZone("Mars/Olympus_Mons"), std::invalid_argument);
}

} // namespace
