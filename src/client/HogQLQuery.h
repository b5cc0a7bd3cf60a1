#pragma once

// The live-events request of one island: the HogQL text, its JSON body and the endpoint URLs.
// The host filter travels as a query placeholder value and the project id as one escaped path
// segment, so no setting can change the query or the path it is sent to.

#include "core/MonitoredApp.h"
#include "core/PostHogInstance.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tidewick {

/// The most rows the live-events query asks for; an answer this long may not hold every visitor.
inline constexpr int liveEventsRowLimit = 25;

/// The HogQL text of the live-events query, with the "{host}" placeholder line when `withHostFilter` is set.
QString liveEventsQueryText(bool withHostFilter);

/// The HogQL text that counts the distinct visitors in the live-events query's window and filters.
QString visitorCountQueryText(bool withHostFilter);

/// The host filter as sent: trimmed of white space and line breaks, with every single quote removed.
QString hostFilterValue(const QString& rawFilter);

/// The compact JSON body of the live-events query for `app`: "query" {"kind", "query", "values"?}, "name", "refresh".
QByteArray encodeLiveEventsBody(const MonitoredApp& app);

/// The same body for the visitor count of `app`, named "TidewickLiveVisitors-" and the island id.
QByteArray encodeVisitorCountBody(const MonitoredApp& app);

/// "<instance>/api/projects/<id>/query/" with the id as one percent-encoded segment; no value when
/// the id cannot be one segment (empty, "." or "..").
std::optional<QUrl> liveEventsURL(const PostHogInstance& instance, const QString& trimmedProjectId);

/// "<instance>/api/projects/?limit=50", the first page of the account's projects.
std::optional<QUrl> projectsURL(const PostHogInstance& instance);

/// The Authorization header's value for a trimmed key, "Bearer <key>", or no value when the key holds
/// anything but visible ASCII: a line break inside a header value starts a header of its own, and a key
/// pasted across a wrapped line or with a stray tab is a key to fix, not one to send.
std::optional<QByteArray> bearerAuthorization(const QString& trimmedKey);

} // namespace tidewick
