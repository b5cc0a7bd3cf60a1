/*
 * Checks how HttpSession rewrites URLs by host, sending nothing: each URL goes through routedUrl
 * and is compared as text with the expected one.
 */
#include "platform/HttpSession.h"

#include <gtest/gtest.h>

using namespace tidewick;

TEST(HttpSessionRouting, SwapsOnlySchemeHostAndPortOfRoutedHosts)
{
    HttpSession session;
    // The route's own path, "/ignored", must not appear in any result.
    session.addRoute(QStringLiteral("us.posthog.com"), QUrl(QStringLiteral("http://127.0.0.1:8123/ignored")));
    // Mixed case here and in a requested URL shows that hosts match regardless of case.
    session.addRoute(QStringLiteral("EU.PostHog.com"), QUrl(QStringLiteral("http://localhost:9000")));

    const struct
    {
        const char* requested;
        const char* expected;
    } cases[] = {
        {"https://us.posthog.com/api/projects/42/query/", "http://127.0.0.1:8123/api/projects/42/query/"},
        {"https://US.posthog.com/api/projects/?limit=50", "http://127.0.0.1:8123/api/projects/?limit=50"},
        {"https://eu.posthog.com:443/api/projects/?limit=50&offset=50",
            "http://localhost:9000/api/projects/?limit=50&offset=50"},
        {"https://app.posthog.com/api/projects/", "https://app.posthog.com/api/projects/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(session.routedUrl(QUrl(QString::fromLatin1(c.requested))).toString(), QString::fromLatin1(c.expected))
            << c.requested;

    // Without routes, even a host routed before comes back unchanged.
    session.clearRoutes();
    const QUrl real(QStringLiteral("https://us.posthog.com/api/projects/"));
    EXPECT_EQ(session.routedUrl(real), real);
}
