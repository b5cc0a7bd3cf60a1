#pragma once

// Absolute instants with microsecond precision (the service writes six fraction digits), and the
// conversions to Qt's date-time type at the edges where Qt needs one.

#include <QDateTime>

#include <chrono>
#include <cstdint>

namespace tidewick {

using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

/// Seconds as a 64-bit float, the unit of every duration in the program.
inline std::chrono::microseconds secondsToDuration(double seconds)
{
    return std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1'000'000.0));
}

/// Seconds from `from` to `to`, negative when `to` lies before `from`.
inline double secondsBetween(TimePoint from, TimePoint to)
{
    return std::chrono::duration<double>(to - from).count();
}

/// The instant as a UTC QDateTime (milliseconds; QDateTime keeps no finer unit).
inline QDateTime toDateTime(TimePoint t)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count(), Qt::UTC);
}

/// The instant of a QDateTime, at its millisecond precision.
inline TimePoint fromDateTime(const QDateTime& dt)
{
    return TimePoint(std::chrono::milliseconds(dt.toMSecsSinceEpoch()));
}

} // namespace tidewick
