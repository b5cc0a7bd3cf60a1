/*
 * Holds the base of a PostHog installation and builds URLs on it. cloud takes a region's fixed
 * host over https, while selfHosted puts typed text through a row of checks and answers with a
 * message for the first that fails. What passes is reduced to scheme, host and port; address and
 * url assemble their results from these three each time, so nothing else that was typed reaches a
 * URL.
 */
#include "core/PostHogInstance.h"

#include <algorithm>
#include <utility>

namespace tidewick {

namespace {

// Not QStrings: instances are built during static initialisation too (constant tables), before any
// QString of this file would be.
constexpr QLatin1StringView kHttps("https");
constexpr QLatin1StringView kHttp("http");

// QUrl has already turned every IPv4 spelling ("127.1", "0x7f.0.0.1") into four decimal parts and every
// IPv6 spelling of the loopback into "::1"; a name such as "127.example.com" must not pass for an address.
bool isLoopback(const QString& host)
{
    if (host == QLatin1String("localhost") || host == QLatin1String("::1"))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    const bool isIPv4 = parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
    });
    return isIPv4 && parts.first() == QLatin1String("127");
}

// Expects one of the two schemes selfHosted accepts; whatever is not https gets 80.
int defaultPort(QStringView scheme)
{
    return scheme == kHttps ? 443 : 80;
}

} // namespace

// A port of -1 means none is given, as in QUrl, and the scheme's default applies.
PostHogInstance::PostHogInstance(QString scheme, QString host, int port, std::optional<PostHogHost> region)
    : m_scheme(std::move(scheme))
    , m_host(std::move(host))
    , m_port(port)
    , m_region(region)
{ }

PostHogInstance PostHogInstance::cloud(PostHogHost region)
{
    return PostHogInstance(QString(kHttps), rawValue(region), -1, region);
}

Result<PostHogInstance, QString> PostHogInstance::selfHosted(const QString& address)
{
    using Answer = Result<PostHogInstance, QString>;
    const QString typed = address.trimmed();
    if (typed.isEmpty())
        return Answer::failure(
            QStringLiteral("Enter the address of your PostHog, such as https://posthog.example.com."));
    // Outer white space is already trimmed, so a space found here stands inside the text.
    if (std::any_of(
            typed.begin(), typed.end(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }))
        return Answer::failure(QStringLiteral("An address has no spaces or line breaks."));

    // A bare host name is the common paste; it means the secure scheme, never plain http.
    const QString withScheme = typed.contains(QStringLiteral("://")) ? typed : QStringLiteral("https://") + typed;
    // "localhost:8000" arrives here as https with port 8000. Strict mode makes QUrl reject
    // malformed text instead of repairing it.
    const QUrl url(withScheme, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return Answer::failure(
            QStringLiteral("This is not a web address. Enter one such as https://posthog.example.com."));
    const QString scheme = url.scheme().toLower();
    if (scheme != kHttps && scheme != kHttp)
        return Answer::failure(QStringLiteral("Use an address that starts with https://."));
    if (!url.userInfo().isEmpty())
        return Answer::failure(QStringLiteral(
            "Leave the user name and password out of the address: Tidewick signs in with your API key."));
    if (url.hasQuery() || url.hasFragment())
        return Answer::failure(
            QStringLiteral("Leave out everything from “?” or “#” on: the address names the instance alone."));
    // A single closing slash is accepted and then dropped, because the path is not passed on.
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return Answer::failure(QStringLiteral("Enter the address of the instance without a path, such as "
                                              "https://posthog.example.com, not one of its pages."));
    // Relies on the scheme check above: whatever is not http at this point is https.
    if (scheme == kHttp && !isLoopback(url.host()))
        return Answer::failure(QStringLiteral("Use https://. Plain http:// is only for a PostHog on this computer "
                                              "(localhost, 127.0.0.1, ::1): the key would travel unencrypted."));

    // https with port 443 is stored as -1, the same as https with no port, so both spellings give
    // the same parts. https with port 80 keeps its 80.
    const int port = url.port() == defaultPort(scheme) ? -1 : url.port();
    // The encoded host is plain ASCII: "bücher" is kept as "xn--bcher-kva".
    return Answer::success(PostHogInstance(scheme, url.host(QUrl::FullyEncoded), port, std::nullopt));
}

QString PostHogInstance::address() const
{
    QUrl origin;
    origin.setScheme(m_scheme);
    origin.setHost(m_host);
    origin.setPort(m_port);
    return origin.toString();
}

std::optional<QUrl> PostHogInstance::url(const QStringList& segments, bool trailingSlash, const QUrlQuery& query) const
{
    QString path;
    for (const QString& segment : segments) {
        // Percent-encoding leaves dots alone, so "." and ".." would remain path steps that can be
        // resolved to another page, and an empty segment would produce a double slash.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
        // Encodes "/", "?", "#" and "%" too, so a segment stays one segment whatever it holds.
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    // No segments at all still gives the path "/", with or without `trailingSlash`.
    if (trailingSlash || path.isEmpty())
        path += QLatin1Char('/');

    QUrl url;
    url.setScheme(m_scheme);
    url.setHost(m_host);
    url.setPort(m_port);
    // The path is already encoded: "a/b" has become "a%2Fb". The default mode of setPath would
    // take the percent sign literally and encode it again as "%25".
    url.setPath(path, QUrl::StrictMode);
    if (!query.isEmpty())
        url.setQuery(query);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace tidewick
