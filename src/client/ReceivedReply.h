#pragma once

// What the transport delivered for one request, read before the reply object goes away, and the one
// way the client waits for a reply under a cancellable task.

#include "client/PostHogClientError.h"
#include "platform/TaskHandle.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QNetworkReply;
class QObject;

namespace tidewick {

struct ReceivedReply
{
    /// Set when the request ended without an answer in a way the client names itself rather than
    /// passing the transport's words on: a time-out, or an answer too large to read.
    std::optional<PostHogClientError> failure;
    bool transportFailed = false;
    int networkErrorCode = 0;
    QString transportDescription;
    bool hasHttpStatus = false;
    int statusCode = 0;
    std::optional<QByteArray> retryAfter;
    QByteArray body;
};

/// Hands what `reply` delivered to `handler` (on `context`'s thread, never after `context` is gone)
/// unless `task` was cancelled first, in which case the reply is aborted and the handler never runs.
/// The reply is deleted once it ends, whatever happens to the task.
void awaitReply(
    QObject* context, const TaskHandle& task, QNetworkReply* reply, std::function<void(const ReceivedReply&)> handler);

} // namespace tidewick
