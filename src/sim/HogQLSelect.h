#pragma once

// The part of HogQL the stand-in runs: SELECT of event columns and properties, or one distinct count
// (count(DISTINCT column) or uniq(column)), FROM events, a WHERE of
// AND-ed conditions (a time window against now(), comparisons with literals or {placeholders},
// coalesce/ifNull defaults), ORDER BY one column and LIMIT. Anything else is refused with the kind of
// message the service gives, so a client that changes its query learns so at once.

#include "core/Result.h"
#include "sim/EventStore.h"
#include "sim/SimTimeZone.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tidewick::sim {

class HogQLSelect
{
public:
    enum class FieldKind
    {
        uuid,
        event,
        timestamp,
        distinctId,
        personId,
        properties,
        property,
        /// count(DISTINCT …) or uniq(…) of `distinctOf`, the only column of its query.
        distinctCount,
    };

    struct Field
    {
        FieldKind kind = FieldKind::uuid;
        /// The property chain below "properties" for `property`.
        std::vector<std::string> path;
        /// As written in the query, e.g. "properties.$pathname".
        std::string text;
    };

    /// A literal or a placeholder resolved from the request's "values".
    struct Operand
    {
        std::optional<std::string> placeholder;
        nlohmann::json literal;
    };

    struct Condition
    {
        Field field;
        /// "=", "!=", or for a time window ">", ">=", "<", "<=".
        std::string op;
        /// Time window: compared against now() minus `amount` `unit`s.
        bool isTimeWindow = false;
        std::int64_t amount = 0;
        std::string unit;
        std::chrono::microseconds lookback {0};
        /// Comparison: the value a missing property takes (coalesce/ifNull).
        std::optional<nlohmann::json> fallback;
        Operand operand;
    };

    /// What a successful run answers with, in the service's keys' shapes.
    struct Answer
    {
        nlohmann::json columns = nlohmann::json::array();
        nlohmann::json types = nlohmann::json::array();
        nlohmann::json results = nlohmann::json::array();
        bool hasMore = false;
        std::int64_t limit = 0;
        std::string hogql;
        std::string clickhouse;
    };

    /// The LIMIT the service applies when the query gives none, and the most it returns.
    static constexpr std::int64_t defaultLimit = 100;
    static constexpr std::int64_t maximumLimit = 50000;

    /// Parses `text`, or gives the validation message the service would answer with.
    static Result<HogQLSelect, std::string> parse(const std::string& text);

    /// Runs the query over the project's events as of `now`, with placeholders taken from `values`
    /// (a JSON object or null); fails with a validation message for an unresolved placeholder.
    Result<Answer, std::string> run(const EventStore& store, std::int64_t projectId, const nlohmann::json& values,
        TimePoint now, const SimTimeZone& zone) const;

    /// The selected columns, in order.
    const std::vector<Field>& columns() const { return m_columns; }
    /// The AND-ed conditions of the WHERE clause.
    const std::vector<Condition>& conditions() const { return m_conditions; }
    /// The LIMIT in force (the default when the query gives none).
    std::int64_t limit() const { return m_limit; }

private:
    class Parser;

    /// Fills the answer's "hogql" and "clickhouse" texts, which are informative only and follow the
    /// service's function-call style.
    void print(Answer& answer, const std::vector<nlohmann::json>& operands, std::int64_t projectId) const;

    std::vector<Field> m_columns;
    std::vector<Condition> m_conditions;
    std::optional<Field> m_orderBy;
    bool m_descending = false;
    std::int64_t m_limit = defaultLimit;
    std::optional<Field> m_distinctOf;
};

} // namespace tidewick::sim
