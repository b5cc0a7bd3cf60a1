/*
 * Runs HttpSession against real servers on this machine. Each test routes a public host to a local
 * server before sending, so the requests carry ordinary https URLs. One kind of server answers
 * normally and records what it received; the other plays a script of pauses, stalls or oversized
 * answers. Replies are owned by the test and make progress only while Qt's event loop runs, which
 * is why the tests wait through QSignalSpy or qWaitFor. The stall test moves a virtual clock,
 * while the others run in real time.
 */
#include "platform/HttpSession.h"

#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "support/HostileServer.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <httplib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace tidewick;
using tidewick::test::HostileServer;

namespace {

struct SeenRequest
{
    std::string method;
    std::string target;
    std::string body;
    // Empty when the request carried no Cookie header.
    std::string cookie;
};

// A real HTTP server on 127.0.0.1 that records what reaches it and tries to plant a cookie.
class RecordingServer
{
public:
    RecordingServer()
    {
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            {
                // Handlers run on the server's own threads while the test reads the list from its
                // thread, so both sides take the mutex.
                std::lock_guard lock(m_mutex);
                m_seen.push_back({request.method, request.target, request.body, request.get_header_value("Cookie")});
            }
            response.set_header("Set-Cookie", "ph_session=planted; Path=/");
            response.set_content("ok", "text/plain");
        };
        // The pattern is matched against the path alone; the recorded target still includes the
        // query, which the test compares as well.
        const char* everything = R"(/.*)";
        m_server.Get(everything, handler);
        m_server.Post(everything, handler);
        m_server.Put(everything, handler);
        m_server.Delete(everything, handler);
        // Bound and listening from here on, so requests queue up even before the thread accepts.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // Listening blocks until the server is stopped, so it needs a thread of its own.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    ~RecordingServer()
    {
        // Stopping comes first: the thread returns only once listening ends, and joining before
        // that would wait forever.
        m_server.stop();
        m_thread.join();
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

    std::vector<SeenRequest> seen() const
    {
        // The list is copied under the lock, so the caller can walk its copy while requests still
        // arrive.
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<SeenRequest> m_seen;
};

// Takes ownership of the reply and runs the event loop until it has finished. After ten seconds
// without an answer it records a failure and returns the reply unfinished.
std::unique_ptr<QNetworkReply> finished(QNetworkReply* reply)
{
    std::unique_ptr<QNetworkReply> owned(reply);
    // A reply that has already finished will not emit the signal again, so waiting for it would
    // run into the time-out.
    if (!reply->isFinished()) {
        QSignalSpy spy(reply, &QNetworkReply::finished);
        EXPECT_TRUE(spy.wait(10'000)) << "no answer";
    }
    return owned;
}

} // namespace

TEST(HttpSession, RoutedRequestsReachTheLocalServerWithPathQueryAndBody)
{
    RecordingServer server;
    HttpSession session;
    session.addRoute(QStringLiteral("us.posthog.com"), server.url());

    const struct
    {
        QByteArray verb;
        QString url;
        QByteArray body;
        std::string target;
    } cases[] = {
        {"POST", QStringLiteral("https://us.posthog.com/api/projects/42/query/"), R"({"query":{}})",
            "/api/projects/42/query/"},
        {"GET", QStringLiteral("https://us.posthog.com/api/projects/?limit=50"), {}, "/api/projects/?limit=50"},
        {"get", QStringLiteral("https://us.posthog.com/api/projects/?limit=50&offset=50"), {},
            "/api/projects/?limit=50&offset=50"},
        {"DELETE", QStringLiteral("https://us.posthog.com/api/x/"), "gone", "/api/x/"},
    };
    for (const auto& c : cases) {
        QNetworkRequest request {QUrl(c.url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // Each request finishes before the next is sent, so the recorded order is the order of the
        // cases.
        const auto reply = finished(session.send(request, c.verb, c.body));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(HttpSession::takeBody(reply.get()), "ok");
    }

    const auto seen = server.seen();
    // The loop below indexes the cases by position, so a differing count has to end the test here.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The verb given as "get" must reach the server as "GET".
        EXPECT_EQ(seen[i].method, cases[i].verb.toUpper().toStdString());
        EXPECT_EQ(seen[i].target, cases[i].target);
        EXPECT_EQ(seen[i].body, cases[i].body.toStdString());
        // Every answer planted a cookie; none may come back and colour a later poll.
        EXPECT_EQ(seen[i].cookie, "") << "request " << i;
    }
}

TEST(HttpSession, EveryRequestEndsAtItsDeadlineHoweverTheServerStalls)
{
    // Virtual time: the deadline falls only when the test moves the clock, never on its own.
    ManualClock clock;
    ManualScheduler scheduler(clock);
    HttpSession session;
    session.setScheduler(&scheduler);

    const struct
    {
        const char* name;
        HostileServer::Script script;
    } cases[] = {
        {"silent before the headers", {HostileServer::hang()}},
        {"silent after the headers", {HostileServer::send(HostileServer::head(200, 100)), HostileServer::hang()}},
        // Every byte would restart a time-out that only bounds silence.
        {"dripping a byte at a time",
            {HostileServer::send(HostileServer::head(200, 1'000'000)), HostileServer::drip("AAAA")}},
    };
    for (const auto& c : cases) {
        // Each case has a server and port of its own, so the route for the same host is set again
        // and the newest one must win.
        HostileServer server(c.script);
        session.addRoute(QStringLiteral("us.posthog.com"), server.url());
        std::unique_ptr<QNetworkReply> reply(session.send(
            QNetworkRequest(QUrl(QStringLiteral("https://us.posthog.com/api/projects/?limit=50"))), "GET"));
        // The deadline is armed once Qt reports the request sent, which can come after the server holds it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.startedRequestCount() == 1; })) << c.name;

        // The virtual clock stands at 11.9 s and then at 12.1 s after the start, so the session's
        // default deadline must fall between the two.
        scheduler.advanceBy(11.9);
        // Gives a cut-off that came too early the chance to show before the reply is checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(reply->isFinished()) << c.name;
        scheduler.advanceBy(0.2);
        // The deadline has passed in virtual time; this short real wait only lets the reply's end
        // come through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 1'000)) << c.name;
        // The error code below only says that the request was cancelled; the cut-off tells that
        // the deadline was the reason.
        EXPECT_EQ(HttpSession::cutOffOf(reply.get()), HttpSession::CutOff::deadline) << c.name;
        EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError) << c.name;
    }
    // Checked after all the cases, so a timer left by any one of them would show.
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "a finished request left a timer behind";
}

TEST(HttpSession, RequestsWaitingInQtsQueueKeepTheirWholeDeadline)
{
    // Over HTTP/1.1 Qt opens six connections per host and queues the rest. 50 answers of 250 ms come
    // back in about nine rounds, 2.3 s in all, well past a 1.2 s deadline that each single answer
    // meets with room to spare; a deadline counted from the queue would fail the last twenty.
    HostileServer server(
        {HostileServer::pause(250ms), HostileServer::send(HostileServer::answer(200, R"({"results":[]})"))});
    HttpSession session;
    // No scheduler is set here, so this deadline runs in real time, as the server's pauses do.
    session.setRequestTimeout(1'200ms);
    session.addRoute(QStringLiteral("us.posthog.com"), server.url());

    std::vector<std::unique_ptr<QNetworkReply>> replies;
    for (int i = 0; i < 50; ++i) {
        replies.emplace_back(
            session.send(QNetworkRequest(QUrl(QStringLiteral("https://us.posthog.com/api/projects/%1/query/").arg(i))),
                "POST", "{}"));
    }
    // The 20 s limit only keeps a hanging test from running forever; it is far above the expected
    // total.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(replies.begin(), replies.end(), [](const auto& r) { return r->isFinished(); }); },
        20'000));
    int failed = 0;
    for (const auto& reply : replies)
        failed += reply->error() != QNetworkReply::NoError;
    EXPECT_EQ(failed, 0);
    // Exactly 50 requests means that none was lost in the queue and none was sent twice.
    EXPECT_EQ(server.requests().size(), 50);
}

TEST(HttpSession, AnswersPastTheBoundAreCutOffAsTooLarge)
{
    HttpSession session;
    session.setAnswerLimitBytes(64 * 1024);
    // Exactly 65536 bytes, the largest answer allowed. The same block also feeds the endless
    // answers, where the chunk size "10000" is 65536 in hexadecimal.
    const QByteArray within(64 * 1024, 'a');

    const struct
    {
        const char* name;
        HostileServer::Script script;
        HttpSession::CutOff cutOff;
    } cases[] = {
        {"exactly the bound", {HostileServer::send(HostileServer::answer(200, within))}, HttpSession::CutOff::none},
        {"announced too long", {HostileServer::send(HostileServer::head(200, 50'000'000)), HostileServer::hang()},
            HttpSession::CutOff::tooLarge},
        {"endless without a length",
            {HostileServer::send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"), HostileServer::endless(within)},
            HttpSession::CutOff::tooLarge},
        {"endless in chunks",
            {HostileServer::send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"),
                HostileServer::endless("10000\r\n" + within + "\r\n")},
            HttpSession::CutOff::tooLarge},
    };
    for (const auto& c : cases) {
        HostileServer server(c.script);
        session.addRoute(QStringLiteral("us.posthog.com"), server.url());
        // The ten seconds that finished() waits end before the default deadline could fall, so a
        // stalled answer has to be cut off for its size. For the one announced too long, the
        // header alone must be enough, since no body follows.
        const auto reply = finished(
            session.send(QNetworkRequest(QUrl(QStringLiteral("https://us.posthog.com/api/projects/"))), "GET"));
        EXPECT_EQ(HttpSession::cutOffOf(reply.get()), c.cutOff) << c.name;
        if (c.cutOff == HttpSession::CutOff::none) {
            // An answer right at the bound must arrive whole, not merely without a cut-off.
            EXPECT_EQ(HttpSession::takeBody(reply.get()), within) << c.name;
        }
        // Cut off soon after the bound, not when the server tires (what sits in socket buffers counts here).
        EXPECT_LT(server.bytesWritten(), 64 * 1024 * 1024) << c.name;
    }
}
