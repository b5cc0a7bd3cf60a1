#pragma once

// Decoding of the live-events answer: the rows of cells in "results", and the mapping of one row to
// an event of an island. The mapping drops rows instead of failing, so one odd row never hides the rest.

#include "client/HogQLCell.h"
#include "core/MonitoredApp.h"
#include "core/PostHogEvent.h"
#include "core/Result.h"
#include "core/TimePoint.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tidewick {

/// The rows of "results" in a 2xx answer (the first 100; the query asks for 25), or the decoder's description of why
/// the body is not such an answer
/// ("results" missing or not rows of cells, "columns" present but not null or strings, not JSON at all).
Result<QList<QList<HogQLCell>>, QString> decodeHogQLResults(const QByteArray& body);

/// The number in the first cell of the first row of a count answer, or why there is none.
Result<std::int64_t, QString> decodeVisitorCount(const QByteArray& body);

/// The event of one result row (cells in the query's column order), or no value when the row is
/// shorter than four cells, lacks one of uuid/event/timestamp/distinct id (an id longer than 200
/// characters or with control characters counts as none), or names an ignored event; an unreadable or
/// future timestamp is replaced by `now`, and the texts are cut to one line of their longest length.
std::optional<PostHogEvent> eventFromRow(const QList<HogQLCell>& row, const MonitoredApp& app,
    const QString& trimmedProjectId, const QSet<QString>& ignoredEvents, TimePoint now);

/// The JSON document in `body`, or the parser's description of the first fault (without its internal
/// error id, one line, cut short); shared by the decoders of every answer of the service. `keep` may
/// drop parts while parsing (nlohmann's parser callback).
Result<nlohmann::json, QString> parseJsonDocument(
    const QByteArray& body, const nlohmann::json::parser_callback_t& keep = nullptr);

} // namespace tidewick
