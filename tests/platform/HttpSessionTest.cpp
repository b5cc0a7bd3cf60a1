#include "platform/HttpSession.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <httplib.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace tidewick;

namespace {

struct SeenRequest
{
    std::string method;
    std::string target;
    std::string body;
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
                std::lock_guard lock(m_mutex);
                m_seen.push_back({request.method, request.target, request.body, request.get_header_value("Cookie")});
            }
            response.set_header("Set-Cookie", "ph_session=planted; Path=/");
            response.set_content("ok", "text/plain");
        };
        const char* everything = R"(/.*)";
        m_server.Get(everything, handler);
        m_server.Post(everything, handler);
        m_server.Put(everything, handler);
        m_server.Delete(everything, handler);
        // Bound and listening from here on, so requests queue up even before the thread accepts.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    ~RecordingServer()
    {
        m_server.stop();
        m_thread.join();
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

    std::vector<SeenRequest> seen() const
    {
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

std::unique_ptr<QNetworkReply> finished(QNetworkReply* reply)
{
    std::unique_ptr<QNetworkReply> owned(reply);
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
        const auto reply = finished(session.send(request, c.verb, c.body));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(reply->readAll(), "ok");
        EXPECT_EQ(reply->request().transferTimeout(), 12'000);
    }

    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].method, cases[i].verb.toUpper().toStdString());
        EXPECT_EQ(seen[i].target, cases[i].target);
        EXPECT_EQ(seen[i].body, cases[i].body.toStdString());
        // Every answer planted a cookie; none may come back and colour a later poll.
        EXPECT_EQ(seen[i].cookie, "") << "request " << i;
    }
}

TEST(HttpSession, SilentServerEndsInTheTimeOutError)
{
    // Accepts the connection and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.push_back(silent.nextPendingConnection()); });

    HttpSession session;
    session.setRequestTimeout(100ms);
    session.addRoute(
        QStringLiteral("us.posthog.com"), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())));
    const auto reply = finished(
        session.send(QNetworkRequest(QUrl(QStringLiteral("https://us.posthog.com/api/projects/?limit=50"))), "GET"));

    EXPECT_FALSE(held.empty());
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(reply->errorString(), QStringLiteral("Operation canceled"));
}
