/*
 * Checks parseTimestamp against a table of texts, each paired with the instant it must give or
 * with null for a refusal. An accepted result is printed back in UTC with microseconds and
 * compared as text, so one comparison covers the offset, the fraction and any change of date.
 */
#include "client/TimestampParser.h"

#include "core/TimePointText.h"

#include "WirePrinters.h"

#include <gtest/gtest.h>

using namespace tidewick;

namespace {

struct Case
{
    const char* text;
    const char* utc; // the instant in UTC with microseconds, or null when no reading accepts the text
};

TEST(TimestampParser, ReadsServiceTimestamps)
{
    // The offset is subtracted to reach UTC: 06:30:00.5 at -05:30 becomes 12:00:00.5. Fraction
    // digits past the sixth are cut, not rounded, so .123456789 gives .123456 and not .123457.
    // Second 60 rolls into the next minute, but 61 is refused. In these rows the T form needs a
    // zone, while the form with a space takes none and has either no fraction or exactly six
    // digits.
    const Case cases[] = {
        {"2024-05-01T12:00:00Z", "2024-05-01T12:00:00.000000Z"},
        {"2024-05-01T12:00:00.123Z", "2024-05-01T12:00:00.123000Z"},
        {"2024-05-01T12:00:00.123456Z", "2024-05-01T12:00:00.123456Z"},
        {"2024-05-01T12:00:00.123456789Z", "2024-05-01T12:00:00.123456Z"},
        {"2024-05-01T12:00:00.1Z", "2024-05-01T12:00:00.100000Z"},
        {"2024-05-01T14:00:00+02:00", "2024-05-01T12:00:00.000000Z"},
        {"2024-05-01T14:00:00.654321+02:00", "2024-05-01T12:00:00.654321Z"},
        {"2024-05-01T06:30:00.5-05:30", "2024-05-01T12:00:00.500000Z"},
        {"2024-05-01T12:00:00-00:00", "2024-05-01T12:00:00.000000Z"},
        {"2024-12-31T23:30:00-01:00", "2025-01-01T00:30:00.000000Z"},
        {"2024-05-01t12:00:00z", "2024-05-01T12:00:00.000000Z"},
        {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00.000000Z"},
        {"2016-12-31T23:59:60Z", "2017-01-01T00:00:00.000000Z"},
        // The zone-less patterns are UTC.
        {"2024-05-01 12:00:00.123456", "2024-05-01T12:00:00.123456Z"},
        {"2024-05-01 12:00:00", "2024-05-01T12:00:00.000000Z"},

        {"", nullptr},
        {"garbage", nullptr},
        {"1714564800", nullptr},
        {"2024-05-01", nullptr},
        {"2024-05-01T12:00:00", nullptr},
        {"2024-05-01T12:00:00.Z", nullptr},
        {"2024-05-01T12:00:00+02", nullptr},
        {"2024-05-01T12:00:00+0200", nullptr},
        {"2024-05-01T12:00:00+2:00", nullptr},
        {"2024-05-01T12:00:00+24:00", nullptr},
        {"2024-05-01T12:00Z", nullptr},
        {" 2024-05-01T12:00:00Z", nullptr},
        {"2024-05-01T12:00:00Z ", nullptr},
        {"2024-05-01 12:00:00.123", nullptr},
        {"2024-05-01 12:00:00.1234567", nullptr},
        {"2024-05-01 12:00:00Z", nullptr},
        {"2024-05-01T12:00:00.123456", nullptr},
        {"2023-02-29T00:00:00Z", nullptr},
        {"2024-13-01T00:00:00Z", nullptr},
        {"2024-05-00T00:00:00Z", nullptr},
        {"2024-05-01T24:00:00Z", nullptr},
        {"2024-05-01T12:60:00Z", nullptr},
        {"2024-05-01T12:00:61Z", nullptr},
        {"+2024-05-01T12:00:00Z", nullptr},
        {"２０２４-05-01T12:00:00Z", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One row holds full-width digits, so the text must be decoded as UTF-8 for the parser to
        // meet, and refuse, digits outside ASCII.
        const std::optional<TimePoint> parsed = parseTimestamp(QString::fromUtf8(c.text));
        if (!c.utc) {
            // The message is evaluated only when the comparison fails, and then parsed holds a
            // value, so it can be dereferenced.
            EXPECT_EQ(parsed, std::nullopt) << isoTextWithMicroseconds(*parsed).toStdString();
            continue;
        }
        ASSERT_TRUE(parsed);
        EXPECT_EQ(isoTextWithMicroseconds(*parsed), QString::fromUtf8(c.utc));
    }
}

} // namespace
