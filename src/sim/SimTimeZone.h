#pragma once

// A project's time zone as the service applies it to the datetimes it answers with: RFC 3339 text in
// the zone's offset at that instant ("Z" when the offset is zero), six fraction digits only when the
// fraction is not zero.

#include "core/TimePoint.h"

#include <chrono>
#include <string>

namespace tidewick::sim {

class SimTimeZone
{
public:
    /// A zone by IANA name ("UTC", "Europe/Berlin"); an unknown name throws std::invalid_argument.
    explicit SimTimeZone(std::string ianaId);

    /// Whether the system's time zone database knows `ianaId`.
    static bool isKnown(const std::string& ianaId);

    /// The IANA name.
    const std::string& id() const { return m_id; }

    /// The zone's offset from UTC at `instant`, daylight saving included.
    std::chrono::seconds offsetAt(TimePoint instant) const;

    /// The instant as the service writes it for a project in this zone.
    std::string format(TimePoint instant) const;

    /// The instant as RFC 3339 text at a fixed offset from UTC.
    static std::string formatWithOffset(TimePoint instant, std::chrono::seconds offset);

private:
    std::string m_id;
};

} // namespace tidewick::sim
