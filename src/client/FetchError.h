#pragma once

// What one request of the client can end with instead of an answer: an error of the client itself, or
// a failure of the transport passed on unchanged. A cancelled request ends with neither: its task never
// calls back.

#include "client/PostHogClientError.h"

#include <QString>

#include <optional>

namespace tidewick {

class FetchError
{
public:
    enum class Kind
    {
        client,
        transport
    };

    /// A failure the client detected (configuration, status, decoding).
    static FetchError client(PostHogClientError error);
    /// The transport could not carry the request out; `description` is its localized text
    /// (QNetworkReply::errorString()).
    static FetchError transport(int networkErrorCode, QString description);

    /// Which of the two this is.
    Kind kind() const { return m_kind; }
    /// The client's error when the kind is `client`.
    std::optional<PostHogClientError> clientError() const { return m_clientError; }
    /// The QNetworkReply::NetworkError value of a `transport` failure; 0 otherwise.
    int networkErrorCode() const { return m_networkErrorCode; }
    /// The text shown for the failure: the client error's description or the transport's own text.
    QString description() const;

    bool operator==(const FetchError&) const = default;

private:
    explicit FetchError(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind;
    std::optional<PostHogClientError> m_clientError;
    int m_networkErrorCode = 0;
    QString m_transportDescription;
};

} // namespace tidewick
