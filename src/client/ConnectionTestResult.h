#pragma once

// What a successful connection test found: how many islands it asked and how many visitors are live.

namespace tidewick {

struct ConnectionTestResult
{
    int appCount = 0;
    /// As the header counts them, after the test's answers are ingested.
    int liveCount = 0;

    bool operator==(const ConnectionTestResult&) const = default;
};

} // namespace tidewick
