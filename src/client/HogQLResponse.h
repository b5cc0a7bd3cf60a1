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

/// The rows of "results" in a 2xx answer, or the decoder's description of why the body is not such an answer
/// ("results" missing or not rows of cells, "columns" present but not null or strings, not JSON at all).
Result<QList<QList<HogQLCell>>, QString> decodeHogQLResults(const QByteArray& body);

/// The event of one result row (cells in the query's column order), or no value when the row is
/// shorter than four cells, lacks one of uuid/event/timestamp/distinct id, or names an ignored event;
/// an unreadable timestamp is replaced by `now`.
std::optional<PostHogEvent> eventFromRow(const QList<HogQLCell>& row, const MonitoredApp& app,
    const QString& trimmedProjectId, const QSet<QString>& ignoredEvents, TimePoint now);

/// The JSON document in `body`, or the parser's description of the first fault (without its internal
/// error id); shared by the decoders of every answer of the service.
Result<nlohmann::json, QString> parseJsonDocument(const QByteArray& body);

} // namespace tidewick
