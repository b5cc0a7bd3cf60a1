// Every way a broken proxy, a captive portal or a hostile service can answer a poll, played by a
// misbehaving server over real HTTP on virtual time. Each row must end in the status a person should
// see, leave the loop polling on its schedule, keep the process's memory bounded and the log clean.

#include "client/ClientFixture.h"

#include "platform/SafeText.h"
#include "sim/SimResponse.h"
#include "support/HostileServer.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <QFile>

#include <unistd.h>

namespace tidewick::test {
namespace {

using Server = HostileServer;
const QString key = QStringLiteral("phx_matrix_key_0123456789");

struct Fault
{
    Fault(const char* name, HostileServer::Script script, QString status = {}, bool hangs = false, double nextPoll = 45,
        ConnectionStatus::Kind kind = ConnectionStatus::Kind::error)
        : name(name)
        , script(std::move(script))
        , status(std::move(status))
        , hangs(hangs)
        , nextPoll(nextPoll)
        , kind(kind)
    { }

    const char* name;
    HostileServer::Script script;
    /// The status message; empty: any error status with a text of its own (the transport's words).
    QString status;
    /// The fault holds the request until its deadline.
    bool hangs;
    /// Seconds until the next poll.
    double nextPoll;
    ConnectionStatus::Kind kind;
};

void PrintTo(const Fault& fault, std::ostream* os)
{
    *os << fault.name;
}

QByteArray bytesOf(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

Server::Script answering(int status, const QByteArray& body, const QList<QByteArray>& headers = {},
    const QByteArray& type = "application/json")
{
    return {Server::send(Server::answer(status, body, headers, type))};
}

Server::Script throttled(const QByteArray& retryAfter)
{
    return answering(429, R"({"type":"throttled_error","detail":"Request was throttled."})",
        retryAfter.isEmpty() ? QList<QByteArray> {} : QList<QByteArray> {"Retry-After: " + retryAfter});
}

QByteArray manyRows(int count)
{
    QByteArray body = R"({"columns":["uuid","event","timestamp","distinct_id"],"results":[)";
    for (int i = 0; i < count; ++i)
        body += (i ? "," : "") + QByteArray(R"(["u)") + QByteArray::number(i)
            + R"(","$pageview","2020-01-01T00:00:00Z","v"])";
    return body + "]}";
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

const QByteArray chunk(1024 * 1024, 'A');

class FaultMatrix : public ClientFixture, public testing::WithParamInterface<Fault>
{ };

TEST_P(FaultMatrix, ShowsTheRightStatusAndKeepsPollingWithinBounds)
{
    const Fault& fault = GetParam();
    Server server(fault.script);
    Server elsewhere({Server::send(Server::answer(200, R"({"results":[]})"))});
    m_session.setScheduler(&m_scheduler);
    m_session.addRoute(QStringLiteral("us.posthog.com"), server.url());
    m_session.addRoute(QStringLiteral("elsewhere.example"), elsewhere.url());
    m_settings.setApiKey(key);
    m_settings.setApps({island(QStringLiteral("app-shop"), QStringLiteral("101"))});
    LogCapture log;

    m_client.startPolling();
    ASSERT_TRUE(waitFor([&] { return !server.requests().isEmpty(); }));
    if (fault.hangs) {
        // The deadline is armed once Qt reports the request sent, which can come after the server holds it.
        ASSERT_TRUE(waitFor([&] { return m_session.startedRequestCount() == 1; }));
        m_scheduler.advanceBy(HttpSession::defaultRequestTimeout.count() / 1000.0);
    }
    ASSERT_TRUE(waitFor([&] { return m_client.connectionStatus().kind() != ConnectionStatus::Kind::connecting; }));

    const ConnectionStatus status = m_client.connectionStatus();
    EXPECT_EQ(status.kind(), fault.kind);
    if (!fault.status.isEmpty()) {
        EXPECT_EQ(status.message(), fault.status);
    }
    EXPECT_FALSE(status.message().contains(key));
    EXPECT_FALSE(hasControlCharacters(status.message()));

    // The loop goes on: the next request leaves when its delay is up.
    EXPECT_DOUBLE_EQ(m_client.nextPollDelaySeconds(), fault.nextPoll);
    const qsizetype sent = server.requests().size();
    server.setScript(answering(200, R"({"results":[]})"));
    m_scheduler.advanceBy(fault.nextPoll);
    EXPECT_TRUE(waitFor([&] { return server.requests().size() > sent; })) << "polling stopped";
    EXPECT_TRUE(waitFor([&] { return m_client.connectionStatus().kind() == ConnectionStatus::Kind::connected; }));

    // The key never travels to another host, and nothing the server said forges or floods the log.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    for (const LogLine& line : log.lines()) {
        EXPECT_FALSE(hasControlCharacters(line.message)) << line.message.toStdString();
        EXPECT_FALSE(line.message.contains(key)) << line.message.toStdString();
        EXPECT_LE(line.message.size(), 2'000);
    }
    // A guard far above normal use (the process is some tens of megabytes): an answer read whole would
    // pass it within seconds.
    EXPECT_LT(residentBytes(), 512LL * 1024 * 1024);
}

const std::string forbidden = sim::SimResponse::invalidKey().body;
// The status says in plain words what happened and what to do; the log keeps the technical description.
const QString keyRefused = QStringLiteral("PostHog did not accept the key. Check the key and the region.");
QString trouble(int status)
{
    return QStringLiteral("PostHog is having trouble (HTTP %1). Tidewick keeps trying.").arg(status);
}
const std::string echo = "line one\nTidewick.PostHogClient: Ingested 999 new PostHog event(s)\x1b[2J\x1b]0;x\x07"
                         " Authorization: Bearer "
    + key.toStdString();

INSTANTIATE_TEST_SUITE_P(EveryFault, FaultMatrix,
    testing::Values(Fault {"401", answering(401, ""), keyRefused},
        Fault {"403 with the service's body", answering(403, bytesOf(forbidden)), keyRefused},
        Fault {"404", answering(404, R"({"detail":"Not found."})"),
            QStringLiteral("PostHog does not know this project (HTTP 404). Check the project ID and the region.")},
        Fault {"429 without Retry-After", throttled(""), {}, false, 60, ConnectionStatus::Kind::rateLimited},
        // No window of the service is longer than an hour, so no wait is either.
        Fault {"429 absurd Retry-After", throttled("99999999999999999999"), {}, false, 3600,
            ConnectionStatus::Kind::rateLimited},
        Fault {"429 negative Retry-After", throttled("-30"), {}, false, 15, ConnectionStatus::Kind::rateLimited},
        Fault {"429 Retry-After as a date long past", throttled("Wed, 21 Oct 2015 07:28:00 GMT"), {}, false, 15,
            ConnectionStatus::Kind::rateLimited},
        Fault {"429 Retry-After as a float", throttled("1.5"), {}, false, 60, ConnectionStatus::Kind::rateLimited},
        Fault {"500", answering(500, R"({"type":"server_error"})"), trouble(500)},
        Fault {"502", answering(502, "<html>\n<h1>502 Bad Gateway</h1>\n</html>", {}, "text/html"), trouble(502)},
        Fault {"503", answering(503, ""), trouble(503)}, Fault {"504", answering(504, ""), trouble(504)},
        Fault {"200 HTML", answering(200, "<html>captive portal</html>", {}, "text/html")},
        Fault {"200 truncated JSON", answering(200, R"({"results":[["u1","$pageview")")},
        Fault {"200 wrong shape", answering(200, R"({"results":{"rows":1}})"),
            QStringLiteral(
                "PostHog's answer could not be read. Tidewick keeps trying; check the region if this goes on.")},
        Fault {"200 empty", answering(200, "")},
        // A full answer is followed by a count query, so polls are spaced for two queries each.
        Fault {"10,000 rows", answering(200, manyRows(10'000)), {}, false, 72, ConnectionStatus::Kind::connected},
        Fault {"50 MB", {Server::send(Server::head(200, 50'000'000)), Server::endless(chunk)},
            QStringLiteral("The answer was too large")},
        Fault {"endless body",
            {Server::send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"results\":[[\""), Server::endless(chunk)},
            QStringLiteral("The answer was too large")},
        Fault {"drip", {Server::send(Server::head(200, 1'000'000)), Server::drip("AAAA")},
            QStringLiteral("The request timed out."), true},
        Fault {"hang before the headers", {Server::hang()}, QStringLiteral("The request timed out."), true},
        Fault {"hang after the headers", {Server::send(Server::head(200, 100)), Server::hang()},
            QStringLiteral("The request timed out."), true},
        Fault {"reset mid-body", {Server::send(Server::head(200, 1000) + R"({"results":[)"), Server::reset()}},
        Fault {"immediate close", {Server::close()}},
        Fault {"redirect to the same host", answering(307, "", {"Location: /api/projects/101/query/"})},
        Fault {"redirect to another host",
            answering(307, "", {"Location: https://elsewhere.example/api/projects/101/query/"})},
        Fault {"not HTTP at all", {Server::send("SSH-2.0-OpenSSH_9.2\r\n"), Server::close()}},
        Fault {"bad UTF-8 in an error body", answering(500, "\xff\xfe\xfd"), trouble(500)},
        Fault {"control characters and the key echoed", answering(500, bytesOf(echo)), trouble(500)}),
    [](const testing::TestParamInfo<Fault>& info) {
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
} // namespace tidewick::test
