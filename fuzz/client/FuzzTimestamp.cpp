// Feeds text to the timestamp parser. A parsed instant, written back in the RFC 3339 form with six
// fraction digits, must parse to the same instant.

#include "client/TimestampParser.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace tidewick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<TimePoint> parsed = parseTimestamp(text);
    if (!parsed)
        return 0;

    using namespace std::chrono;
    const auto day = floor<days>(*parsed);
    const year_month_day date(day);
    const int year = static_cast<int>(date.year());
    // Offsets move four-digit years just outside 0000…9999, which the written form cannot hold.
    if (year < 0 || year > 9999)
        return 0;
    const hh_mm_ss<microseconds> time(*parsed - day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%06lldZ", year,
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
        static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
        static_cast<long long>(time.subseconds().count()));
    const std::optional<TimePoint> again = parseTimestamp(QString::fromLatin1(buffer));
    if (again != parsed) {
        std::fprintf(stderr, "round trip changed the instant: %s\n", buffer);
        std::abort();
    }
    return 0;
}
