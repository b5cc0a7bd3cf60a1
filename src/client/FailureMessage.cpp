/*
 * Chooses a plain sentence for a failed request by testing the error from the most specific case
 * to the most general. Client errors branch on their kind, HTTP errors go on to forStatus, which
 * looks at both status and body, and transport errors are sorted by their Qt code. Text that came
 * from the service is kept apart in detail, where serviceDetail has made it a single short line.
 */
#include "client/FailureMessage.h"

#include <QNetworkReply>
#include <QRegularExpression>

namespace tidewick {

namespace {

// Long enough for the service's sentences, short enough for one line of the banner.
constexpr qsizetype kDetailLength = 160;

QString timedOut()
{
    return QStringLiteral("The request timed out.");
}

bool looksLikeHtml(const QString& body)
{
    // Looks at the first 64 characters after leading white space, in lower case, so "<!DOCTYPE
    // html>" and "<HTML>" both match, as does a page with a little text before its html tag.
    const QString start = body.trimmed().left(64).toLower();
    return start.startsWith(QLatin1Char('<')) || start.contains(QLatin1String("<html"));
}

// The scope the service names in its refusal ("API key missing required scope 'project:read'").
QString namedScope(const QString& body)
{
    static const QRegularExpression scope(QStringLiteral("\\b([a-z_]+:(?:read|write))\\b"));
    return scope.match(body).captured(1);
}

// The order of the tests decides the message. The scope cases must precede the general 401 and 403
// answer, and the HTML test precedes 404, so a 404 that carries a web page is reported as trouble
// at the service, not as an unknown project.
FailureMessage forStatus(int statusCode, const QString& body)
{
    const QString detail = FailureMessage::serviceDetail(body);
    const QString lowered = body.toLower();
    if (statusCode == 403
        && (lowered.contains(QLatin1String("scope")) || lowered.contains(QLatin1String("permission")))) {
        // A scope named in the body wins over the word "access", because it tells the user exactly
        // what to add to the key. Without a match namedScope gives an empty string and the wider
        // cases follow.
        const QString scope = namedScope(body);
        if (!scope.isEmpty()) {
            return {QStringLiteral("The key lacks the %1 scope. Add it to the key in PostHog, or create a key with it.")
                        .arg(scope),
                detail};
        }
        if (lowered.contains(QLatin1String("access")))
            return {QStringLiteral("The key cannot see this project. Check the project ID, or give the key access to "
                                   "it in PostHog."),
                detail};
        return {QStringLiteral("The key lacks a scope this needs. Give it query:read and project:read in PostHog."),
            detail};
    }
    if (statusCode == 401 || statusCode == 403)
        return {QStringLiteral("PostHog did not accept the key. Check the key and the region."), detail};
    if (statusCode >= 500 || looksLikeHtml(body)) {
        return {QStringLiteral("PostHog is having trouble (HTTP %1). Tidewick keeps trying.").arg(statusCode), detail};
    }
    if (statusCode == 404)
        return {QStringLiteral("PostHog does not know this project (HTTP 404). Check the project ID and the region."),
            detail};
    return {QStringLiteral("PostHog refused the request (HTTP %1).").arg(statusCode), detail};
}

} // namespace

FailureMessage FailureMessage::of(const PostHogClientError& error)
{
    switch (error.kind()) {
    case PostHogClientError::Kind::rateLimited:
        return {QStringLiteral("PostHog is limiting requests for now. Polling resumes in %1 s.")
                    .arg(error.retryAfterSeconds()),
            {}};
    case PostHogClientError::Kind::httpError:
        // The error's message is passed as the response body, which forStatus searches for its
        // keywords and for the detail text.
        return forStatus(error.statusCode(), error.message());
    case PostHogClientError::Kind::decodingError:
        // A decoding error with a network code comes from a transfer that failed, so it gets the
        // transport's message instead of one about an unreadable answer.
        if (error.networkErrorCode() != 0)
            return ofTransport(error.networkErrorCode());
        return {QStringLiteral("PostHog's answer could not be read. Tidewick keeps trying; check the region if this "
                               "goes on."),
            {}};
    case PostHogClientError::Kind::timedOut:
        return {timedOut(), {}};
    // These already say what happened or what to do.
    case PostHogClientError::Kind::answerTooLarge:
    case PostHogClientError::Kind::missingConfiguration:
    case PostHogClientError::Kind::invalidURL:
    case PostHogClientError::Kind::malformedKey:
        return {error.description(), {}};
    }
    return {error.description(), {}};
}

FailureMessage FailureMessage::of(const FetchError& error)
{
    if (const std::optional<PostHogClientError> clientError = error.clientError())
        return of(*clientError);
    if (error.kind() == FetchError::Kind::transport)
        return ofTransport(error.networkErrorCode());
    return {timedOut(), {}};
}

FailureMessage FailureMessage::ofTransport(int networkErrorCode)
{
    switch (static_cast<QNetworkReply::NetworkError>(networkErrorCode)) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
    // What Qt reports when the transfer time-out aborts a request; the program's own cancellations are
    // never shown.
    case QNetworkReply::OperationCanceledError:
        return {timedOut(), {}};
    case QNetworkReply::SslHandshakeFailedError:
        return {QStringLiteral("The secure connection to PostHog failed. Check the date and time, and any proxy."), {}};
    default:
        return {QStringLiteral("Cannot reach PostHog. Check your internet connection."), {}};
    }
}

QString FailureMessage::serviceDetail(const QString& body)
{
    // The body may be cut short, so the value is found by pattern rather than by parsing.
    static const QRegularExpression detail(QStringLiteral("\"detail\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
    // The pattern takes a backslash together with the character after it, so an escaped quote does
    // not end the value. It also needs the closing quote: a body cut off inside the detail gives
    // no match, and so no detail.
    const QRegularExpressionMatch match = detail.match(body);
    if (!match.hasMatch())
        return {};
    QString text = match.captured(1);
    text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    text.replace(QStringLiteral("\\n"), QStringLiteral(" "));
    QString clean;
    for (const QChar c : text) {
        // Format characters include zero-width and direction marks, which are invisible but can
        // change how the line is displayed. Other kinds of space, such as the no-break space,
        // become plain ones below.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        clean += c.isSpace() ? QChar(u' ') : c;
    }
    clean = clean.simplified();
    // The ellipsis counts towards the limit: 200 characters become 159 plus the ellipsis, 160 in
    // all.
    if (clean.size() > kDetailLength)
        clean = clean.left(kDetailLength - 1) + QChar(u'…');
    return clean;
}

} // namespace tidewick
