#pragma once

// A personal API key the stand-in accepts: its scopes and the projects it may see.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tidewick::sim {

struct PersonalApiKey
{
    PersonalApiKey() = default;
    /// A key with both read scopes and every project unless told otherwise.
    explicit PersonalApiKey(std::string key, std::vector<std::string> keyScopes = {"query:read", "project:read"},
        std::optional<std::vector<std::int64_t>> keyProjects = std::nullopt)
        : value(std::move(key))
        , scopes(std::move(keyScopes))
        , projects(std::move(keyProjects))
    { }

    std::string value;
    /// "query:read", "project:read", or "*" for all.
    std::vector<std::string> scopes {"query:read", "project:read"};
    /// The projects the key is limited to; no value means every project of the account.
    std::optional<std::vector<std::int64_t>> projects;

    /// Whether the key carries `scope`.
    bool hasScope(const std::string& scope) const
    {
        return std::find(scopes.begin(), scopes.end(), scope) != scopes.end()
            || std::find(scopes.begin(), scopes.end(), "*") != scopes.end();
    }

    /// Whether the key may see the project.
    bool canSee(std::int64_t projectId) const
    {
        return !projects || std::find(projects->begin(), projects->end(), projectId) != projects->end();
    }
};

} // namespace tidewick::sim
