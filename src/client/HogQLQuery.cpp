#include "client/HogQLQuery.h"

#include <QStringList>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tidewick {

namespace {

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

namespace {

// The window and filters both queries share, so a count always counts the visitors the rows come from.
QStringList windowAndFilters(bool withHostFilter)
{
    QStringList lines {
        QStringLiteral("FROM events"),
        QStringLiteral("WHERE timestamp > now() - INTERVAL 5 MINUTE"),
        QStringLiteral("  AND coalesce(properties.$virt_is_bot, false) = false"),
    };
    if (withHostFilter)
        lines << QStringLiteral("          AND properties.$host = {host}");
    return lines;
}

QByteArray encodeBody(const MonitoredApp& app, const QString& text, const QString& name)
{
    const QString filter = hostFilterValue(app.hostFilter);
    nlohmann::json query = {
        {"kind", "HogQLQuery"},
        {"query", toUtf8(text)},
    };
    if (!filter.isEmpty())
        query["values"] = {{"host", toUtf8(filter)}};

    const nlohmann::json body = {
        {"query", std::move(query)},
        {"name", toUtf8(name + app.id)},
        // The service otherwise answers repeated identical queries from a cache that lags behind.
        {"refresh", "force_blocking"},
    };
    // The replace handler keeps dump() from throwing, whatever bytes the settings text turned into.
    const std::string encoded = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size()));
}

} // namespace

QString liveEventsQueryText(bool withHostFilter)
{
    QStringList lines {
        QStringLiteral("SELECT"),
        QStringLiteral("    uuid,"),
        QStringLiteral("    event,"),
        QStringLiteral("    timestamp,"),
        QStringLiteral("    distinct_id,"),
        QStringLiteral("    properties.$pathname,"),
        QStringLiteral("    properties.$current_url,"),
        QStringLiteral("    properties.$geoip_country_code,"),
        QStringLiteral("    properties.$os,"),
        QStringLiteral("    properties.$device_type,"),
        QStringLiteral("    properties.$session_id,"),
        QStringLiteral("    person_id"),
    };
    lines << windowAndFilters(withHostFilter);
    lines << QStringLiteral("ORDER BY timestamp DESC") << QStringLiteral("LIMIT %1").arg(liveEventsRowLimit);
    return lines.join(QLatin1Char('\n'));
}

QString visitorCountQueryText(bool withHostFilter)
{
    QStringList lines {QStringLiteral("SELECT count(DISTINCT distinct_id)")};
    lines << windowAndFilters(withHostFilter);
    return lines.join(QLatin1Char('\n'));
}

QString hostFilterValue(const QString& rawFilter)
{
    // Quotes are dropped rather than escaped: a host name never holds one, and a filter saved with
    // quotes around it keeps matching the host it always matched.
    return rawFilter.trimmed().remove(QLatin1Char('\''));
}

QByteArray encodeLiveEventsBody(const MonitoredApp& app)
{
    return encodeBody(
        app, liveEventsQueryText(!hostFilterValue(app.hostFilter).isEmpty()), QStringLiteral("TidewickLiveEvents-"));
}

QByteArray encodeVisitorCountBody(const MonitoredApp& app)
{
    return encodeBody(app, visitorCountQueryText(!hostFilterValue(app.hostFilter).isEmpty()),
        QStringLiteral("TidewickLiveVisitors-"));
}

std::optional<QUrl> liveEventsURL(const PostHogInstance& instance, const QString& trimmedProjectId)
{
    return instance.url(
        {QStringLiteral("api"), QStringLiteral("projects"), trimmedProjectId, QStringLiteral("query")}, true);
}

std::optional<QUrl> projectsURL(const PostHogInstance& instance)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("50"));
    return instance.url({QStringLiteral("api"), QStringLiteral("projects")}, true, query);
}

std::optional<QByteArray> bearerAuthorization(const QString& trimmedKey)
{
    const bool visibleAscii = std::all_of(
        trimmedKey.begin(), trimmedKey.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
    if (trimmedKey.isEmpty() || !visibleAscii)
        return std::nullopt;
    return "Bearer " + trimmedKey.toLatin1();
}

} // namespace tidewick
