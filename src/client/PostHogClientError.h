#pragma once

// The failures of the PostHog client. Each case carries a fixed, user-visible description that the
// status line and the settings window show as they are.

#include <QString>

namespace tidewick {

class PostHogClientError
{
public:
    enum class Kind
    {
        rateLimited,
        httpError,
        decodingError,
        missingConfiguration,
        invalidURL,
        timedOut,
        answerTooLarge,
        malformedKey
    };

    /// The service answered 429; `retryAfterSeconds` is the wait the service asked for (already adjusted by the
    /// caller).
    static PostHogClientError rateLimited(int retryAfterSeconds);
    /// The service answered a status outside 200…299 other than 429, with the body text as message.
    static PostHogClientError httpError(int statusCode, QString message);
    /// The answer could not be read; the message says why.
    static PostHogClientError decodingError(QString message);
    /// A failure of the transport reported as a decoding error with its text, keeping its QNetworkReply
    /// error code so that what the person is told can still tell a time-out from being offline.
    static PostHogClientError transportFailure(int networkErrorCode, QString description);
    /// The project id or the API key is empty after trimming.
    static PostHogClientError missingConfiguration();
    /// No valid request URL could be built.
    static PostHogClientError invalidURL();
    /// The self-hosted address chosen cannot be used (an `invalidURL` whose message, `reason`, says why), so
    /// nothing was sent: not to it, and not to a cloud region in its place.
    static PostHogClientError unusableAddress(QString reason);
    /// The request did not end within its deadline.
    static PostHogClientError timedOut();
    /// The answer was longer than any answer of the service, so it was not read.
    static PostHogClientError answerTooLarge();
    /// The API key holds white space, line breaks or other characters a key never has, so nothing was sent.
    static PostHogClientError malformedKey();

    /// Which failure this is.
    Kind kind() const { return m_kind; }
    /// The wait of a `rateLimited` error in seconds; 0 for every other kind.
    int retryAfterSeconds() const { return m_retryAfterSeconds; }
    /// The HTTP status of an `httpError`; 0 for every other kind.
    int statusCode() const { return m_statusCode; }
    /// The message of an `httpError`, a `decodingError` or an unusable address; empty for every other kind.
    const QString& message() const { return m_message; }

    /// The QNetworkReply error of a `transportFailure`; 0 for every other error.
    int networkErrorCode() const { return m_networkErrorCode; }

    /// The user-visible text of the error.
    QString description() const;

    bool operator==(const PostHogClientError&) const = default;

private:
    explicit PostHogClientError(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind;
    int m_retryAfterSeconds = 0;
    int m_statusCode = 0;
    QString m_message;
    int m_networkErrorCode = 0;
};

} // namespace tidewick
