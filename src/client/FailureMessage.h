#pragma once

// What a failed request means to the person using the program: one plain sentence that says what
// happened and what to do next, and the service's own explanation (its JSON "detail", cleaned) for a
// smaller line below it. The status line, the settings window's banner and the tray's status item all
// show this; log lines keep the technical description of the error instead.

#include "client/FetchError.h"
#include "client/PostHogClientError.h"

#include <QString>

namespace tidewick {

struct FailureMessage
{
    /// What happened and what to do next.
    QString message;
    /// The service's own explanation, one line of plain text; empty when it gave none.
    QString detail;

    /// The message for an error of the client.
    static FailureMessage of(const PostHogClientError& error);
    /// The message for a failed request, whether the client or the transport failed.
    static FailureMessage of(const FetchError& error);
    /// The message for a failure of the transport with QNetworkReply error `networkErrorCode`.
    static FailureMessage ofTransport(int networkErrorCode);

    /// The "detail" text of a service's error body, cleaned for one line; empty for anything else.
    static QString serviceDetail(const QString& body);

    bool operator==(const FailureMessage&) const = default;
};

} // namespace tidewick
