#pragma once

// What a successful connection test found: how many islands it asked and how many events they sent.

namespace tidewick {

struct ConnectionTestResult
{
    int appCount = 0;
    /// Counted before the ingest drops the events it already knows.
    int eventCount = 0;

    bool operator==(const ConnectionTestResult&) const = default;
};

} // namespace tidewick
