// The settings window's half of PostHogClient: the account's project list and the connection test.

#include "client/PostHogClient.h"

#include "client/HogQLQuery.h"
#include "client/ProjectsResponse.h"
#include "client/ReplyReading.h"
#include "platform/Clock.h"
#include "platform/HttpSession.h"
#include "settings/SettingsStore.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace tidewick {

// Every early failure calls `done` before this function returns, so a caller must be ready for its
// callback before it holds the returned handle.
TaskHandle PostHogClient::discoverProjects(std::function<void(ProjectsResult)> done)
{
    const TaskHandle task = TaskHandle::create();
    // The task ends before `done` runs, so a callback that looks at the handle or starts another
    // request finds this one over.
    const auto deliver = [task, done = std::move(done)](ProjectsResult result) {
        task.finish();
        if (done)
            done(std::move(result));
    };

    const QString key = m_settings->apiKey().trimmed();
    if (key.isEmpty()) {
        deliver(ProjectsResult::failure(PostHogClientError::missingConfiguration()));
        return task;
    }
    const std::optional<QUrl> url = projectsURL(m_settings->host());
    if (!url) {
        deliver(ProjectsResult::failure(PostHogClientError::invalidURL()));
        return task;
    }

    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    QNetworkReply* reply = m_session->send(request, "GET");

    // awaitReply finishes the task itself before the handler runs; `deliver` finishing it again is a no-op.
    awaitReply(task, reply, [deliver](const ReceivedReply& received) {
        // The order of the checks matters: the transport is settled first, then the HTTP status,
        // and only a reply that passes both is decoded. Decoding earlier would report a refused
        // key as an unreadable project list.
        if (received.transportFailed) {
            deliver(ProjectsResult::failure(PostHogClientError::decodingError(received.transportDescription)));
            return;
        }
        if (const auto error
            = projectsReplyError(received.hasHttpStatus, received.statusCode, received.retryAfter, received.body)) {
            deliver(ProjectsResult::failure(*error));
            return;
        }
        auto projects = decodeProjectsResponse(received.body);
        if (!projects.ok()) {
            deliver(ProjectsResult::failure(PostHogClientError::decodingError(projects.error())));
            return;
        }
        deliver(ProjectsResult::success(std::move(projects.value())));
    });
    return task;
}

// Runs the same parallel fetch as a poll and feeds what it finds to ingest(), so a successful test
// also fills the live list. The back-off state is neither read nor changed here.
TaskHandle PostHogClient::testConnection(std::function<void(ConnectionTestOutcome)> done)
{
    const TaskHandle task = TaskHandle::create();
    const auto deliver = [task, done = std::move(done)](ConnectionTestOutcome outcome) {
        task.finish();
        if (done)
            done(std::move(outcome));
    };

    // This exit leaves the connection status as it was; only a finished fetch changes it.
    if (!m_settings->isConfigured()) {
        deliver(ConnectionTestOutcome::failure(PostHogClientError::missingConfiguration()));
        return task;
    }
    // Taken before the requests go out, so the result names the number of apps at the start even
    // if the settings change meanwhile.
    const int appCount = static_cast<int>(m_settings->enabledApps().size());

    // fetchAllInto leaves the outer task open, so `deliver` has to finish it on both paths.
    fetchAllInto(task, [this, appCount, deliver](EventsResult result) {
        if (result.ok()) {
            setConnectionStatus(ConnectionStatus::connected(m_clock->now()));
            // Counts what was fetched, before ingest() drops ids it already knows: ten events of
            // which seven are known still report ten.
            const int eventCount = static_cast<int>(result.value().size());
            ingest(result.value(), false);
            deliver(ConnectionTestOutcome::success(ConnectionTestResult {appCount, eventCount}));
            return;
        }
        // The window shows one kind of error: a transport failure becomes a decoding error with its text.
        const FetchError& error = result.error();
        const PostHogClientError clientError
            = error.clientError().value_or(PostHogClientError::decodingError(error.description()));
        setConnectionStatus(ConnectionStatus::error(clientError.description()));
        deliver(ConnectionTestOutcome::failure(clientError));
    });
    return task;
}

} // namespace tidewick
