/*
 * Writes instants as RFC 3339 text in a named zone. format() asks offsetAt() for the offset in
 * force at that instant and hands both to formatWithOffset(), which does the calendar arithmetic
 * without Qt. Qt is needed only to check names and look up offsets, and the two UTC names skip it
 * altogether.
 */
#include "sim/SimTimeZone.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tidewick::sim {

namespace {

bool isUtc(const std::string& id)
{
    return id == "UTC" || id == "Etc/UTC";
}

} // namespace

SimTimeZone::SimTimeZone(std::string ianaId)
    : m_id(std::move(ianaId))
{
    // Checks the member, because the parameter has already been moved from. Once construction
    // succeeds, the name is one that isKnown() accepted, which offsetAt() relies on.
    if (!isKnown(m_id))
        throw std::invalid_argument("unknown time zone: " + m_id);
}

bool SimTimeZone::isKnown(const std::string& ianaId)
{
    return isUtc(ianaId) || QTimeZone::isTimeZoneIdAvailable(QByteArray::fromStdString(ianaId));
}

std::chrono::seconds SimTimeZone::offsetAt(TimePoint instant) const
{
    if (isUtc(m_id))
        return std::chrono::seconds(0);
    // A fresh QTimeZone per call: server threads format concurrently, and Qt only promises that
    // distinct instances may be used from different threads.
    const QTimeZone zone(QByteArray::fromStdString(m_id));
    return std::chrono::seconds(zone.offsetFromUtc(toDateTime(instant)));
}

std::string SimTimeZone::format(TimePoint instant) const
{
    return formatWithOffset(instant, offsetAt(instant));
}

std::string SimTimeZone::formatWithOffset(TimePoint instant, std::chrono::seconds offset)
{
    using namespace std::chrono;
    // Shifting the instant lets plain UTC calendar arithmetic yield the local clock: 12:00Z at
    // +02:00 is written as 14:00.
    const auto local = instant + offset;
    // floor rounds towards the past, so an instant before 1970 still gets the right day and a time
    // of day that is not negative.
    const auto day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss time(floor<seconds>(local - day));
    // Six digits are right only while TimePoint counts microseconds: 1500 becomes ".001500".
    const auto micros = (local - floor<seconds>(local)).count();

    char text[64];
    int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
        static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    std::string result(text, static_cast<std::size_t>(length));
    if (micros != 0) {
        length = std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(micros));
        result.append(text, static_cast<std::size_t>(length));
    }
    if (offset == seconds(0)) {
        result += 'Z';
    } else {
        const long long total = offset.count();
        // The sign is split off first, since -1800 / 3600 is 0 and would lose it. With the
        // magnitude, -19800 becomes "-05:30" and -1800 becomes "-00:30".
        const long long magnitude = std::llabs(total);
        length = std::snprintf(
            text, sizeof text, "%c%02lld:%02lld", total < 0 ? '-' : '+', magnitude / 3600, magnitude % 3600 / 60);
        result.append(text, static_cast<std::size_t>(length));
    }
    return result;
}

} // namespace tidewick::sim
