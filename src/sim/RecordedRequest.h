#pragma once

// One request as the stand-in received it, kept for tests to inspect.

#include "core/TimePoint.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tidewick::sim {

struct RecordedRequest
{
    std::string method;
    /// The path with its query string, as sent ("/api/projects/?limit=50").
    std::string target;
    /// The decoded path without the query string.
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// The stand-in's clock when the request arrived.
    TimePoint receivedAt;

    /// The first value of the header `name` (compared without regard to case), if sent.
    std::optional<std::string> header(const std::string& name) const
    {
        const auto sameName = [&name](const std::pair<std::string, std::string>& entry) {
            return std::equal(entry.first.begin(), entry.first.end(), name.begin(), name.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            });
        };
        const auto it = std::find_if(headers.begin(), headers.end(), sameName);
        if (it == headers.end())
            return std::nullopt;
        return it->second;
    }
};

} // namespace tidewick::sim
