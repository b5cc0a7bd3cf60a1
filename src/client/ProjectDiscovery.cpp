#include "client/ProjectDiscovery.h"

#include "client/HogQLQuery.h"
#include "client/ProjectsResponse.h"
#include "client/ReceivedReply.h"
#include "client/ReplyReading.h"
#include "platform/HttpSession.h"
#include "settings/SettingsStore.h"

#include <QNetworkRequest>

namespace tidewick {

ProjectDiscovery::ProjectDiscovery(SettingsStore* settings, HttpSession* session, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_session(session)
{ }

TaskHandle ProjectDiscovery::discoverProjects(std::function<void(ProjectsResult)> done)
{
    const TaskHandle task = TaskHandle::create();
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

    const std::optional<QByteArray> authorization = bearerAuthorization(key);
    if (!authorization) {
        deliver(ProjectsResult::failure(PostHogClientError::malformedKey()));
        return task;
    }

    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", *authorization);
    QNetworkReply* reply = m_session->send(request, "GET");

    // awaitReply finishes the task itself before the handler runs; `deliver` finishing it again is a no-op.
    awaitReply(this, task, reply, [deliver](const ReceivedReply& received) {
        if (received.failure) {
            deliver(ProjectsResult::failure(*received.failure));
            return;
        }
        if (received.transportFailed) {
            deliver(ProjectsResult::failure(
                PostHogClientError::transportFailure(received.networkErrorCode, received.transportDescription)));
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

} // namespace tidewick
