/*
 * Checks how a reply's HTTP status, Retry-After header and body become an error or none. Each
 * table row goes through read(), which hands it to the function for queries or the one for
 * projects, and the result is compared with the error the row expects. The two functions take
 * nearly the same input but differ in their rules for waiting and in their fallback text. The last
 * two tests leave replies aside and fix the wording and comparison of the client's errors and what
 * FetchError passes on.
 */
#include "client/ReplyReading.h"

#include "client/FetchError.h"

#include "WirePrinters.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tidewick;

namespace {

enum class Call
{
    query,
    projects
};

// An absent header (std::nullopt) and an empty one ("") are separate inputs. An expected value of
// std::nullopt means that the reply is accepted and there is no error.
struct Case
{
    const char* name;
    Call call;
    int status; // 0: the reply carried no HTTP status
    std::optional<QByteArray> retryAfter;
    QByteArray body;
    std::optional<PostHogClientError> expected;
};

// When the replies of the table arrived: 21 October 2015, 07:28:00 UTC.
const TimePoint readAt = TimePoint(std::chrono::seconds(1445412480));

// Only the query function is given the time of reading, which it needs to turn a Retry-After date
// into seconds. Status 0 is passed on as "no HTTP status", so the number itself must not matter
// then.
std::optional<PostHogClientError> read(const Case& c)
{
    if (c.call == Call::projects)
        return projectsReplyError(c.status != 0, c.status, c.retryAfter, c.body);
    return queryReplyError(c.status != 0, c.status, c.retryAfter, c.body, readAt);
}

PostHogClientError limited(int seconds)
{
    return PostHogClientError::rateLimited(seconds);
}

// Decodes the expected text from UTF-8, so rows can state non-ASCII messages as bytes, just as
// they arrive in a body.
PostHogClientError http(int status, const QByteArray& utf8)
{
    return PostHogClientError::httpError(status, QString::fromUtf8(utf8));
}

TEST(ReplyReading, RetryAfterRulesDifferBetweenQueryAndProjects)
{
    // For queries the header is trimmed, may be a number or a GMT date, and falls back to 60 when
    // unreadable. The date 07:29:30 read at 07:28:00 gives 90. A wait stated in the body counts
    // too, and the longer one wins: 30 against 3540 gives 3540. The result is at least 15, so 5,
    // -5 and a past date all give 15. For projects the number is taken as it is: 5 stays 5, -5
    // stays -5, and a space or tab around it makes it unreadable, which gives 60.
    const Case cases[] = {
        {"query 5 raised to 15", Call::query, 429, "5", {}, limited(15)},
        {"query 120", Call::query, 429, "120", {}, limited(120)},
        {"query absent", Call::query, 429, std::nullopt, {}, limited(60)},
        {"query empty", Call::query, 429, "", {}, limited(60)},
        {"query not a number", Call::query, 429, "abc", {}, limited(60)},
        {"query a date 90 s ahead", Call::query, 429, "Wed, 21 Oct 2015 07:29:30 GMT", {}, limited(90)},
        {"query a date an hour ahead", Call::query, 429, "Wed, 21 Oct 2015 08:28:00 GMT", {}, limited(3600)},
        {"query a date already past", Call::query, 429, "Wed, 21 Oct 2015 07:00:00 GMT", {}, limited(15)},
        {"query a date in another form", Call::query, 429, "Wednesday, 21-Oct-15 07:29:30 GMT", {}, limited(60)},
        {"query a date with a zone", Call::query, 429, "Wed, 21 Oct 2015 07:29:30 +0100", {}, limited(60)},
        // The service also says in words when it takes queries again; the longer wait holds.
        {"query body longer than the header", Call::query, 429, "30",
            R"({"detail":"Request was throttled. Expected available in 3540 seconds."})", limited(3540)},
        {"query header longer than the body", Call::query, 429, "300",
            R"({"detail":"Request was throttled. Expected available in 30 seconds."})", limited(300)},
        {"query body alone", Call::query, 429, std::nullopt,
            R"({"detail":"Too many concurrent queries. Expected available in 1 second."})", limited(15)},
        {"query body with a huge figure", Call::query, 429, std::nullopt,
            R"({"detail":"Expected available in 99999999999999 seconds."})", limited(60)},
        {"projects body ignored", Call::projects, 429, "5", R"({"detail":"Expected available in 500 seconds."})",
            limited(5)},
        {"query fraction", Call::query, 429, "1.5", {}, limited(60)},
        {"query spaces trimmed", Call::query, 429, " 30 ", {}, limited(30)},
        {"query tabs trimmed", Call::query, 429, "\t30\t", {}, limited(30)},
        {"query inner space", Call::query, 429, "3 0", {}, limited(60)},
        {"query plus sign", Call::query, 429, "+20", {}, limited(20)},
        {"query negative", Call::query, 429, "-5", {}, limited(15)},
        {"query sign alone", Call::query, 429, "-", {}, limited(60)},
        // Past the int range the wait is clamped, not dropped: the service asked for a very long time.
        {"query huge", Call::query, 429, "99999999999999999999", {}, limited(INT_MAX)},
        {"query just past int", Call::query, 429, "2147483648", {}, limited(INT_MAX)},
        {"projects 5 kept", Call::projects, 429, "5", {}, limited(5)},
        {"projects absent", Call::projects, 429, std::nullopt, {}, limited(60)},
        {"projects leading space", Call::projects, 429, " 30", {}, limited(60)},
        {"projects trailing tab", Call::projects, 429, "30\t", {}, limited(60)},
        {"projects negative", Call::projects, 429, "-5", {}, limited(-5)},
        {"projects huge", Call::projects, 429, "99999999999999999999", {}, limited(INT_MAX)},
        {"projects huge negative", Call::projects, 429, "-99999999999999999999", {}, limited(INT_MIN)},
        {"projects int min", Call::projects, 429, "-2147483648", {}, limited(INT_MIN)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c), c.expected);
    }
}

TEST(ReplyReading, StatusAndBodyChecks)
{
    // Two different halves make the cut visible: the first 200 bytes are 150 times "a" and 50
    // times "b".
    const QByteArray ascii300 = QByteArray(150, 'a') + QByteArray(150, 'b');
    // "é" is two bytes; at offset 199 the 200-byte cut falls between them.
    const QByteArray cutInsideCharacter = QByteArray(199, 'x') + "\xc3\xa9" + "tail";
    // Here the two bytes of "é" are numbers 199 and 200, so the cut falls right after the
    // character and the text remains valid.
    const QByteArray endsOnCharacter = QByteArray(198, 'x') + "\xc3\xa9" + "tail";

    // Only 200 to 299 passes; a redirect is an error like any other. An error carries at most the
    // first 200 bytes of the body, and the cut comes before the decoding: a character split by it
    // makes the text invalid UTF-8, and the whole text gives way to "Unknown error" for queries or
    // "Check API key scopes" for projects. An empty body is valid and stays empty, so it does not
    // get the fallback. Retry-After has a say only with 429.
    const Case cases[] = {
        {"query 500 with 300 bytes", Call::query, 500, std::nullopt, ascii300, http(500, ascii300.left(200))},
        {"query 404 empty body", Call::query, 404, std::nullopt, {}, http(404, {})},
        {"query cut inside a character", Call::query, 500, std::nullopt, cutInsideCharacter,
            PostHogClientError::httpError(500, QStringLiteral("Unknown error"))},
        {"projects cut inside a character", Call::projects, 500, std::nullopt, cutInsideCharacter,
            PostHogClientError::httpError(500, QStringLiteral("Check API key scopes"))},
        {"cut after a whole character", Call::query, 502, std::nullopt, endsOnCharacter,
            http(502, QByteArray(198, 'x') + "\xc3\xa9")},
        {"overlong encoding", Call::query, 400, std::nullopt, "\xc0\xaf", http(400, "Unknown error")},
        {"encoded surrogate", Call::query, 400, std::nullopt, "\xed\xa0\x80", http(400, "Unknown error")},
        {"past U+10FFFF", Call::query, 400, std::nullopt, "\xf4\x90\x80\x80", http(400, "Unknown error")},
        {"Latin-1 body", Call::projects, 403, std::nullopt, "caf\xe9", http(403, "Check API key scopes")},
        {"four-byte character", Call::query, 400, std::nullopt, "\xf0\x9f\x98\x80", http(400, "\xf0\x9f\x98\x80")},
        {"projects 401 empty", Call::projects, 401, std::nullopt, {}, http(401, {})},
        {"retry-after ignored without 429", Call::query, 503, "5", "busy", http(503, "busy")},
        {"redirect is a failure", Call::query, 301, std::nullopt, {}, http(301, {})},
        {"199 is a failure", Call::projects, 199, std::nullopt, {}, http(199, {})},
        {"200 passes", Call::query, 200, std::nullopt, "{}", std::nullopt},
        {"299 passes", Call::projects, 299, std::nullopt, {}, std::nullopt},
        {"300 is a failure", Call::query, 300, std::nullopt, {}, http(300, {})},
        {"query without status", Call::query, 0, std::nullopt, {},
            PostHogClientError::decodingError(QStringLiteral("Non-HTTP response received."))},
        {"projects without status", Call::projects, 0, "5", {},
            PostHogClientError::decodingError(QStringLiteral("Non-HTTP response received."))},
    };
    // The whole error is compared, so a row fails on a wrong kind, status, wait or message alike.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c), c.expected);
    }
}

TEST(PostHogClientError, DescriptionsAreExact)
{
    // The texts are fixed to the letter, including the space that remains after "HTTP 404:" when
    // the message is empty. The "%1" in a message must come out as written, which shows that text
    // from a server is not taken for a placeholder.
    const std::pair<PostHogClientError, const char*> cases[] = {
        {PostHogClientError::rateLimited(15), "PostHog rate limit reached. Backing off for 15s."},
        {PostHogClientError::rateLimited(-5), "PostHog rate limit reached. Backing off for -5s."},
        {PostHogClientError::httpError(404, QString()), "HTTP 404: "},
        {PostHogClientError::httpError(500, QStringLiteral("oops %1")), "HTTP 500: oops %1"},
        {PostHogClientError::decodingError(QStringLiteral("Non-HTTP response received.")),
            "Invalid HogQL response: Non-HTTP response received."},
        {PostHogClientError::missingConfiguration(), "Project ID and Personal API Key are required."},
        {PostHogClientError::invalidURL(), "Could not construct a valid PostHog query URL."},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(error.description(), QString::fromUtf8(text));
    // Errors with the same status but different messages are unequal. The tables above rely on
    // this, since otherwise a wrong message would go unnoticed there.
    EXPECT_NE(PostHogClientError::httpError(500, QStringLiteral("a")),
        PostHogClientError::httpError(500, QStringLiteral("b")));
}

// A FetchError made from a client error gives back that error and its description. One made from a
// transport failure has no client error, and keeps the network code and the text it was given.
TEST(FetchError, DescribesTheClientErrorOrTheTransportsOwnText)
{
    const FetchError client = FetchError::client(PostHogClientError::invalidURL());
    // Stops the test if the client error is absent, before its description is compared.
    ASSERT_TRUE(client.clientError());
    EXPECT_EQ(client.description(), QStringLiteral("Could not construct a valid PostHog query URL."));

    const FetchError transport = FetchError::transport(3, QStringLiteral("Host us.posthog.com not found"));
    EXPECT_EQ(transport.clientError(), std::nullopt);
    EXPECT_EQ(transport.description(), QStringLiteral("Host us.posthog.com not found"));
    EXPECT_EQ(transport.networkErrorCode(), 3);
}

} // namespace
