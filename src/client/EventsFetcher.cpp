#include "client/EventsFetcher.h"

#include "client/HogQLQuery.h"
#include "client/HogQLResponse.h"
#include "client/ReceivedReply.h"
#include "client/ReplyReading.h"
#include "platform/Clock.h"
#include "platform/HttpSession.h"
#include "settings/SettingsStore.h"

#include <QNetworkRequest>

#include <algorithm>
#include <memory>
#include <optional>

namespace tidewick {

namespace {

void sortNewestFirst(QList<PostHogEvent>& events)
{
    std::stable_sort(events.begin(), events.end(),
        [](const PostHogEvent& a, const PostHogEvent& b) { return a.timestamp > b.timestamp; });
}

} // namespace

EventsFetcher::EventsFetcher(SettingsStore* settings, HttpSession* session, Clock* clock, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_session(session)
    , m_clock(clock)
{ }

void EventsFetcher::fetchRecentEvents(const TaskHandle& task, PostHogHost host, const MonitoredApp& app,
    const QString& apiKey, const QSet<QString>& ignoredEvents, Done done)
{
    const QString projectId = app.projectId.trimmed();
    const QString key = apiKey.trimmed();
    if (projectId.isEmpty() || key.isEmpty()) {
        done(EventsResult::failure(FetchError::client(PostHogClientError::missingConfiguration())));
        return;
    }
    const std::optional<QUrl> url = liveEventsURL(host, projectId);
    if (!url) {
        done(EventsResult::failure(FetchError::client(PostHogClientError::invalidURL())));
        return;
    }

    const std::optional<QByteArray> authorization = bearerAuthorization(key);
    if (!authorization) {
        done(EventsResult::failure(FetchError::client(PostHogClientError::malformedKey())));
        return;
    }

    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", *authorization);
    request.setRawHeader("Content-Type", "application/json");
    QNetworkReply* reply = m_session->send(request, "POST", encodeLiveEventsBody(app));

    awaitReply(this, task, reply,
        [this, app, projectId, ignoredEvents, done = std::move(done)](const ReceivedReply& received) {
            if (received.failure) {
                done(EventsResult::failure(FetchError::client(*received.failure)));
                return;
            }
            if (received.transportFailed) {
                done(EventsResult::failure(
                    FetchError::transport(received.networkErrorCode, received.transportDescription)));
                return;
            }
            if (const auto error
                = queryReplyError(received.hasHttpStatus, received.statusCode, received.retryAfter, received.body)) {
                done(EventsResult::failure(FetchError::client(*error)));
                return;
            }
            const auto rows = decodeHogQLResults(received.body);
            if (!rows.ok()) {
                done(EventsResult::failure(FetchError::client(PostHogClientError::decodingError(rows.error()))));
                return;
            }
            const TimePoint now = m_clock->now();
            QList<PostHogEvent> fetched;
            fetched.reserve(rows.value().size());
            for (const auto& row : rows.value())
                if (auto event = eventFromRow(row, app, projectId, ignoredEvents, now))
                    fetched.append(std::move(*event));
            done(EventsResult::success(std::move(fetched)));
        });
}

void EventsFetcher::fetchAllEnabledApps(const TaskHandle& task, Done done)
{
    const QList<MonitoredApp> apps = m_settings->enabledApps();
    const PostHogHost host = m_settings->host();
    const QString apiKey = m_settings->apiKey();
    const QSet<QString> ignored = m_settings->ignoredEventNames();
    if (apps.isEmpty() || apiKey.trimmed().isEmpty()) {
        done(EventsResult::failure(FetchError::client(PostHogClientError::missingConfiguration())));
        return;
    }

    struct Gathering
    {
        qsizetype remaining;
        QList<PostHogEvent> merged;
        std::optional<FetchError> firstError;
        Done done;
    };
    auto gathering = std::make_shared<Gathering>(Gathering {apps.size(), {}, std::nullopt, std::move(done)});

    for (const MonitoredApp& app : apps) {
        const TaskHandle child = TaskHandle::create();
        task.adopt(child);
        fetchRecentEvents(child, host, app, apiKey, ignored, [gathering](EventsResult result) {
            // Results arrive in the order the islands answer; that order breaks timestamp ties below.
            if (result.ok())
                gathering->merged.append(result.value());
            else if (!gathering->firstError)
                gathering->firstError = result.error();
            if (--gathering->remaining > 0)
                return;
            // One island's empty success must not hide another island's failure.
            if (gathering->merged.isEmpty() && gathering->firstError) {
                gathering->done(EventsResult::failure(*gathering->firstError));
                return;
            }
            sortNewestFirst(gathering->merged);
            gathering->done(EventsResult::success(std::move(gathering->merged)));
        });
    }
}

} // namespace tidewick
