// The demo's stand-in as a child process: the real tidewick-posthog-sim, driven over its pipes and
// reached over HTTP, and the clear errors when the program is missing or misbehaves.

#include "shell/demo/DemoStandIn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tidewick;

namespace {

// The client's own question, for the newest events of the last five minutes.
QJsonArray liveEvents(const QUrl& base, const QString& key, const QString& projectId)
{
    QNetworkAccessManager network;
    QNetworkRequest request(base.resolved(QUrl(QStringLiteral("/api/projects/%1/query/").arg(projectId))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    QNetworkReply* reply = network.post(request,
        R"({"query":{"kind":"HogQLQuery","query":"SELECT uuid, timestamp FROM events WHERE )"
        R"(timestamp > now() - INTERVAL 5 MINUTE ORDER BY timestamp DESC LIMIT 1000"},"refresh":"force_blocking"})");
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10'000))
        return {};
    const QJsonArray results
        = QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("results")).toArray();
    reply->deleteLater();
    return results;
}

TEST(DemoStandIn, RunsTheStandInAsAChildThatEndsWithItsInput)
{
    DemoStandIn standIn(3, std::nullopt);
    QString error;
    ASSERT_TRUE(standIn.start(&error)) << error.toStdString();
    EXPECT_EQ(standIn.baseUrl().host(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(standIn.apiKey().startsWith(QLatin1String("phx_")));
    const QList<DemoIsland> expected {{QStringLiteral("Harbor Shop"), QStringLiteral("10001")},
        {QStringLiteral("Lighthouse Docs"), QStringLiteral("10002")},
        {QStringLiteral("Tidepool App"), QStringLiteral("10003")}};
    ASSERT_EQ(standIn.islands().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(standIn.islands()[i].name, expected[i].name);
        EXPECT_EQ(standIn.islands()[i].projectId, expected[i].projectId);
    }

    EXPECT_TRUE(standIn.admitFirstVisitor());
    standIn.startLiveTraffic();
    // Five minutes of a shop's traffic, all at once.
    EXPECT_GT(liveEvents(standIn.baseUrl(), standIn.apiKey(), QStringLiteral("10001")).size(), 10);

    EXPECT_TRUE(standIn.stop());
    EXPECT_TRUE(liveEvents(standIn.baseUrl(), standIn.apiKey(), QStringLiteral("10001")).isEmpty());
}

TEST(DemoStandIn, SaysWhyTheStandInCannotServe)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/nonexistent/tidewick-posthog-sim"),
            QStringLiteral("the local PostHog stand-in /nonexistent/tidewick-posthog-sim is missing (build the "
                           "tidewick-posthog-sim target)")},
        {QStringLiteral("/bin/false"), QStringLiteral("the local PostHog stand-in ended with exit code 1")},
        // Echoes its arguments: a line, but not the one that says where the stand-in listens.
        {QStringLiteral("/bin/echo"), QStringLiteral("the local PostHog stand-in did not say where it listens")},
    };
    for (const auto& [program, message] : cases) {
        DemoStandIn standIn(1, std::nullopt);
        standIn.setProgram(program);
        QString error;
        EXPECT_FALSE(standIn.start(&error)) << program.toStdString();
        EXPECT_EQ(error, message);
        EXPECT_FALSE(standIn.admitFirstVisitor());
    }
}

} // namespace
