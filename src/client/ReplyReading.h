#pragma once

// The checks a reply of the service goes through before its body is decoded, as pure functions of
// what the transport delivered, so that every status and header case can be tested without a server.

#include "client/PostHogClientError.h"
#include "core/TimePoint.h"

#include <QByteArray>

#include <optional>

namespace tidewick {

/// The error of a live-events reply, or no value for a 2xx reply whose body is to be decoded. A 429
/// reports the longest wait the service gave: the trimmed "Retry-After" as seconds or as an HTTP date
/// (counted from `now`), and the body's "Expected available in N seconds"; 60 when it gave none, never
/// less than 15.
std::optional<PostHogClientError> queryReplyError(bool hasHttpStatus, int statusCode,
    const std::optional<QByteArray>& retryAfter, const QByteArray& body, TimePoint now);

/// The error of a project-list reply, or no value for a 2xx reply; "Retry-After" is read as received
/// (60 when absent or unreadable, no lower bound) and an undecodable body reads "Check API key scopes".
std::optional<PostHogClientError> projectsReplyError(
    bool hasHttpStatus, int statusCode, const std::optional<QByteArray>& retryAfter, const QByteArray& body);

/// A "Retry-After" value as a decimal integer with an optional sign; values past the int range are
/// clamped to it. No value for anything else, including surrounding white space.
std::optional<int> parseRetryAfterInteger(const QByteArray& text);

/// A "Retry-After" HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT") as whole seconds from `now`, rounded up
/// and 0 for a date already past. No value for anything else.
std::optional<int> parseRetryAfterDate(const QByteArray& text, TimePoint now);

/// The seconds of the service's "Expected available in N seconds" in a refusal's body, if it says so.
std::optional<int> expectedAvailableSeconds(const QByteArray& body);

/// The first 200 bytes of `body` as one line of text (control characters escaped) when they are
/// valid UTF-8, otherwise no value.
std::optional<QString> httpErrorMessage(const QByteArray& body);

} // namespace tidewick
