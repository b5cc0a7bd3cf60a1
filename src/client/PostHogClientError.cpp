/*
 * Builds the client's error values and turns them into the text shown to the user. Each factory
 * sets the kind and fills only the fields that belong to it, so the rest keep their defaults of
 * zero or empty. Two factories share a kind with another one and differ from it only in an extra
 * field. description() then chooses by kind, and for an invalid URL also by whether a message is
 * present.
 */
#include "client/PostHogClientError.h"

#include <utility>

namespace tidewick {

PostHogClientError PostHogClientError::rateLimited(int retryAfterSeconds)
{
    PostHogClientError error(Kind::rateLimited);
    error.m_retryAfterSeconds = retryAfterSeconds;
    return error;
}

PostHogClientError PostHogClientError::httpError(int statusCode, QString message)
{
    PostHogClientError error(Kind::httpError);
    error.m_statusCode = statusCode;
    error.m_message = std::move(message);
    return error;
}

PostHogClientError PostHogClientError::decodingError(QString message)
{
    PostHogClientError error(Kind::decodingError);
    error.m_message = std::move(message);
    return error;
}

// The kind stays `decodingError`, so code that looks only at kind() treats this like an unreadable
// answer; a non-zero networkErrorCode() tells them apart. The code also takes part in operator==.
PostHogClientError PostHogClientError::transportFailure(int networkErrorCode, QString description)
{
    PostHogClientError error = decodingError(std::move(description));
    error.m_networkErrorCode = networkErrorCode;
    return error;
}

PostHogClientError PostHogClientError::missingConfiguration()
{
    return PostHogClientError(Kind::missingConfiguration);
}

PostHogClientError PostHogClientError::invalidURL()
{
    return PostHogClientError(Kind::invalidURL);
}

PostHogClientError PostHogClientError::unusableAddress(QString reason)
{
    PostHogClientError error(Kind::invalidURL);
    error.m_message = std::move(reason);
    return error;
}

PostHogClientError PostHogClientError::timedOut()
{
    return PostHogClientError(Kind::timedOut);
}

PostHogClientError PostHogClientError::answerTooLarge()
{
    return PostHogClientError(Kind::answerTooLarge);
}

PostHogClientError PostHogClientError::malformedKey()
{
    return PostHogClientError(Kind::malformedKey);
}

QString PostHogClientError::description() const
{
    switch (m_kind) {
    case Kind::rateLimited:
        return QStringLiteral("PostHog rate limit reached. Backing off for %1s.").arg(m_retryAfterSeconds);
    case Kind::httpError:
        // The message is appended after arg() has run, so a "%1" inside a body text is left alone.
        // Status 503 with "busy" gives "HTTP 503: busy".
        return QStringLiteral("HTTP %1: ").arg(m_statusCode) + m_message;
    case Kind::decodingError:
        return QStringLiteral("Invalid HogQL response: ") + m_message;
    case Kind::missingConfiguration:
        return QStringLiteral("Project ID and Personal API Key are required.");
    case Kind::invalidURL:
        return m_message.isEmpty() ? QStringLiteral("Could not construct a valid PostHog query URL.")
                                   : QStringLiteral("Self-hosted address: ") + m_message;
    case Kind::timedOut:
        return QStringLiteral("The request timed out.");
    case Kind::answerTooLarge:
        return QStringLiteral("The answer was too large");
    case Kind::malformedKey:
        return QStringLiteral(
            "The Personal API Key contains spaces, line breaks or control characters. Paste it again as one line.");
    }
    // Every enumerator returns above. With no default label, a compiler can warn when a new kind
    // has no text.
    return {};
}

} // namespace tidewick
