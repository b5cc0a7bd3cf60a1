#pragma once

// One project of the stand-in's account, with the fields the project list answers with.

#include <cstdint>
#include <string>
#include <utility>

namespace tidewick::sim {

struct SimProject
{
    SimProject() = default;
    /// A project with the given id, name and IANA time zone; the other fields are filled in when added.
    SimProject(std::int64_t projectId, std::string projectName, std::string zone = "UTC")
        : id(projectId)
        , name(std::move(projectName))
        , timezone(std::move(zone))
    { }

    std::int64_t id = 0;
    std::string name;
    /// IANA name; the project's datetimes are answered in this zone.
    std::string timezone = "UTC";
    /// Lower-case hyphenated UUIDs; filled in by the stand-in when left empty.
    std::string uuid;
    std::string organization;
    /// The public ingestion token ("phc_…"); filled in when left empty.
    std::string apiToken;

    bool operator==(const SimProject&) const = default;
};

} // namespace tidewick::sim
