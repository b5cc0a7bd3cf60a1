/*
 * Pins the outgoing side of the live events request: the query text, the JSON body around it and
 * the URLs it goes to. Bodies are encoded from a sample app and parsed again, so they are compared
 * by value and not by key order, while URLs are compared in their encoded form. The two query
 * texts below are the expected values for both the text builder and the body tests.
 */
#include "client/HogQLQuery.h"

#include "WirePrinters.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tidewick;

namespace {

// The column order matters beyond this text: the row mapping reads cells by position, from uuid at
// 0 and distinct_id at 3 to person_id at 10. Moving a column here means moving it there too.
const char* const queryWithoutFilter = "SELECT\n"
                                       "    uuid,\n"
                                       "    event,\n"
                                       "    timestamp,\n"
                                       "    distinct_id,\n"
                                       "    properties.$pathname,\n"
                                       "    properties.$current_url,\n"
                                       "    properties.$geoip_country_code,\n"
                                       "    properties.$os,\n"
                                       "    properties.$device_type,\n"
                                       "    properties.$session_id,\n"
                                       "    person_id\n"
                                       "FROM events\n"
                                       "WHERE timestamp > now() - INTERVAL 5 MINUTE\n"
                                       "  AND coalesce(properties.$virt_is_bot, false) = false\n"
                                       "ORDER BY timestamp DESC\n"
                                       "LIMIT 25";

// Differs from the text above by the host line alone. Its ten leading spaces are part of the
// pinned text, and {host} stays in it literally because the value travels separately.
const char* const queryWithFilter = "SELECT\n"
                                    "    uuid,\n"
                                    "    event,\n"
                                    "    timestamp,\n"
                                    "    distinct_id,\n"
                                    "    properties.$pathname,\n"
                                    "    properties.$current_url,\n"
                                    "    properties.$geoip_country_code,\n"
                                    "    properties.$os,\n"
                                    "    properties.$device_type,\n"
                                    "    properties.$session_id,\n"
                                    "    person_id\n"
                                    "FROM events\n"
                                    "WHERE timestamp > now() - INTERVAL 5 MINUTE\n"
                                    "  AND coalesce(properties.$virt_is_bot, false) = false\n"
                                    "          AND properties.$host = {host}\n"
                                    "ORDER BY timestamp DESC\n"
                                    "LIMIT 25";

// The project id is padded with spaces, yet the body is expected to carry only the app id, inside
// the query name.
MonitoredApp island(const QString& hostFilter)
{
    MonitoredApp app;
    app.id = QStringLiteral("app-1a2b3c4d");
    app.name = QStringLiteral("Shop");
    app.projectId = QStringLiteral(" 12345 ");
    app.hostFilter = hostFilter;
    return app;
}

nlohmann::json decodedBody(const MonitoredApp& app)
{
    // The bytes need a named variable because the parser reads through pointers into them. Invalid
    // JSON makes parse throw, which fails the calling test.
    const QByteArray body = encodeLiveEventsBody(app);
    return nlohmann::json::parse(body.constData(), body.constData() + body.size());
}

TEST(HogQLQuery, QueryTextIsPinnedWithAndWithoutTheFilterLine)
{
    EXPECT_EQ(liveEventsQueryText(false), QString::fromUtf8(queryWithoutFilter));
    EXPECT_EQ(liveEventsQueryText(true), QString::fromUtf8(queryWithFilter));
}

TEST(HogQLQuery, BodyCarriesKindQueryNameAndForcedRefresh)
{
    const QByteArray encoded = encodeLiveEventsBody(island(QString()));
    // Line breaks inside the query text are escaped in JSON as a backslash and an "n", so a raw
    // newline byte could only come from indented output.
    EXPECT_FALSE(encoded.contains('\n')) << "compact output expected";

    const nlohmann::json body = decodedBody(island(QString()));
    // The whole body is compared, so an additional key, such as "values" when there is no filter,
    // fails the test.
    const nlohmann::json expected = {
        {"query", {{"kind", "HogQLQuery"}, {"query", queryWithoutFilter}}},
        {"name", "TidewickLiveEvents-app-1a2b3c4d"},
        {"refresh", "force_blocking"},
    };
    EXPECT_EQ(body, expected) << body.dump(2);
}

struct FilterCase
{
    const char* raw;
    std::optional<const char*> sentValue; // no value: no filter line and no "values"
};

TEST(HogQLQuery, HostFilterTravelsOnlyAsAPlaceholderValue)
{
    // Trimming comes before the removal of single quotes and is not repeated: "' '" has nothing to
    // trim at its ends, loses its quotes and is sent as one space. In the other order it would end
    // up empty. "''" is empty once the quotes are gone and counts as no filter. Double quotes,
    // braces and inner line breaks pass unchanged.
    const FilterCase cases[] = {
        {"", std::nullopt},
        {"   \n\t", std::nullopt},
        {"''", std::nullopt},
        {"shop.example.com", "shop.example.com"},
        {"  shop.example.com \n", "shop.example.com"},
        {"'shop.example.com'", "shop.example.com"},
        {"' '", " "},
        {"' OR 1=1 --", " OR 1=1 --"},
        {"x' OR 1=1 --", "x OR 1=1 --"},
        {"a.com'\nOR true", "a.com\nOR true"},
        {"{host}", "{host}"},
        {"\"quoted\".com", "\"quoted\".com"},
        {"bücher.example", "bücher.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        const QString raw = QString::fromUtf8(c.raw);
        const nlohmann::json body = decodedBody(island(raw));
        const nlohmann::json& query = body.at("query");

        // Whatever the filter holds, the query text is one of the two fixed texts.
        EXPECT_EQ(query.at("query"), c.sentValue ? queryWithFilter : queryWithoutFilter);
        if (c.sentValue) {
            // The doubled braces build an object with the key "host"; a single pair would build a
            // two-element array. Equality also rules out further placeholders.
            EXPECT_EQ(query.at("values"), nlohmann::json({{"host", *c.sentValue}}));
            EXPECT_EQ(hostFilterValue(raw), QString::fromUtf8(*c.sentValue));
        } else {
            // Without a filter the key is absent altogether, not present with an empty object.
            EXPECT_FALSE(query.contains("values"));
        }
    }
}

struct URLCase
{
    PostHogInstance instance;
    const char* projectId;
    std::optional<const char*> encoded;
};

const PostHogInstance us = PostHogInstance::cloud(PostHogHost::us);
const PostHogInstance eu = PostHogInstance::cloud(PostHogHost::eu);

// Takes the value out at once, so it is meant only for addresses that the instance type accepts.
PostHogInstance selfHosted(const char* address)
{
    return PostHogInstance::selfHosted(QString::fromUtf8(address)).value();
}

TEST(HogQLQuery, LiveEventsURLKeepsTheProjectIdOneSegment)
{
    // A slash in the id becomes %2F, and a percent sign is encoded too, so the id "%2F" becomes
    // %252F and cannot turn into a slash when decoded. "." and ".." give no URL, since encoding
    // leaves dots as they are and they would act as path steps. "../../admin" is accepted because
    // its encoded slashes make it one ordinary segment.
    const URLCase cases[] = {
        {us, "12345", "https://us.posthog.com/api/projects/12345/query/"},
        {eu, "7", "https://eu.posthog.com/api/projects/7/query/"},
        {us, "a/b", "https://us.posthog.com/api/projects/a%2Fb/query/"},
        {us, "1?limit=1", "https://us.posthog.com/api/projects/1%3Flimit%3D1/query/"},
        {us, "1 2", "https://us.posthog.com/api/projects/1%202/query/"},
        {us, "../../admin", "https://us.posthog.com/api/projects/..%2F..%2Fadmin/query/"},
        {us, "#top", "https://us.posthog.com/api/projects/%23top/query/"},
        {us, "%2F", "https://us.posthog.com/api/projects/%252F/query/"},
        {us, "ü", "https://us.posthog.com/api/projects/%C3%BC/query/"},
        {us, "", std::nullopt},
        {us, ".", std::nullopt},
        {us, "..", std::nullopt},
        {selfHosted("https://posthog.example.com:8443/"), "7",
            "https://posthog.example.com:8443/api/projects/7/query/"},
        {selfHosted("http://[::1]:8010"), "a/b", "http://[::1]:8010/api/projects/a%2Fb/query/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projectId);
        const std::optional<QUrl> url = liveEventsURL(c.instance, QString::fromUtf8(c.projectId));
        // Both sides must agree before either is dereferenced below, so a mismatch ends the test
        // here.
        ASSERT_EQ(url.has_value(), c.encoded.has_value());
        if (!url)
            continue;
        EXPECT_EQ(url->toEncoded(), QByteArray(*c.encoded));
        // "/api/projects/7/query/" splits into six parts, counting the empty ones before the first
        // and after the last slash. The fully encoded form is needed: decoded, "a/b" would add a
        // seventh.
        EXPECT_EQ(url->path(QUrl::FullyEncoded).split(QLatin1Char('/')).size(), 6) << "one segment for the id";
        // Ids such as "1?limit=1" and "#top" would start a query or a fragment if their marks were
        // left unencoded.
        EXPECT_FALSE(url->hasQuery());
        EXPECT_FALSE(url->hasFragment());
    }
}

TEST(HogQLQuery, ProjectsURLAsksForTheFirstFiftyProjects)
{
    // Here the query part is wanted, and a self-hosted address keeps its scheme and port.
    EXPECT_EQ(projectsURL(us)->toEncoded(), QByteArray("https://us.posthog.com/api/projects/?limit=50"));
    EXPECT_EQ(projectsURL(eu)->host(), QStringLiteral("eu.posthog.com"));
    EXPECT_EQ(projectsURL(selfHosted("http://localhost:8010"))->toEncoded(),
        QByteArray("http://localhost:8010/api/projects/?limit=50"));
}

} // namespace
