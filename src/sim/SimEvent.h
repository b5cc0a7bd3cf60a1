#pragma once

// One captured event as the stand-in stores it: the columns the service keeps for every event plus
// the free-form properties the client's query reads from.

#include "core/TimePoint.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tidewick::sim {

struct SimEvent
{
    std::int64_t projectId = 0;
    /// Lower-case hyphenated UUID.
    std::string uuid;
    std::string event;
    TimePoint timestamp;
    std::string distinctId;
    /// Absent for personless events; the query then answers JSON null.
    std::optional<std::string> personId;
    /// A JSON object: $pathname, $current_url, $host, $geoip_country_code, $os, $device_type,
    /// $session_id, $virt_is_bot and whatever else the event carries.
    nlohmann::json properties = nlohmann::json::object();

    bool operator==(const SimEvent&) const = default;
};

} // namespace tidewick::sim
