#include "client/ReceivedReply.h"

#include "platform/HttpSession.h"
#include "platform/SafeText.h"

#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace tidewick {

void awaitReply(
    QObject* context, const TaskHandle& task, QNetworkReply* reply, std::function<void(const ReceivedReply&)> handler)
{
    // Whatever happens to the client, the reply is released once it ends (aborts end it too).
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);

    auto finished = std::make_shared<QMetaObject::Connection>();
    *finished = QObject::connect(reply, &QNetworkReply::finished, context, [task, reply, handler = std::move(handler)] {
        if (!task.isActive())
            return;
        task.finish();
        ReceivedReply received;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        received.hasHttpStatus = status.isValid();
        received.statusCode = status.toInt();
        const QNetworkReply::NetworkError error = reply->error();
        // Network-layer and proxy errors (codes below 200) mean the answer never fully arrived, even
        // when a status line did (a connection dropped mid-body); the others are Qt's names for HTTP
        // statuses, which the status itself describes better.
        received.transportFailed = error != QNetworkReply::NoError && (!received.hasHttpStatus || error < 200);
        received.networkErrorCode = static_cast<int>(error);
        received.transportDescription = reply->errorString();
        if (reply->hasRawHeader("Retry-After"))
            received.retryAfter = reply->rawHeader("Retry-After");
        switch (HttpSession::cutOffOf(reply)) {
        case HttpSession::CutOff::deadline:
            received.failure = PostHogClientError::timedOut();
            break;
        case HttpSession::CutOff::tooLarge:
            received.failure = PostHogClientError::answerTooLarge();
            break;
        case HttpSession::CutOff::none:
            if (error == QNetworkReply::TimeoutError)
                received.failure = PostHogClientError::timedOut();
            break;
        }
        // An answer that echoes the request (a proxy's error page, a debugging service) may hold the
        // key; no text taken from it, shown or logged, may.
        const QByteArray sentKey = reply->request().rawHeader("Authorization").mid(7);
        received.body = withoutSecret(HttpSession::takeBody(reply), sentKey);
        received.transportDescription = withoutSecret(received.transportDescription, QString::fromLatin1(sentKey));
        handler(received);
    });

    const QPointer<QNetworkReply> guard(reply);
    task.onCancel([guard, finished] {
        // Silenced first: abort() reports the reply finished at once, and a cancelled task must not
        // deliver anything.
        QObject::disconnect(*finished);
        if (guard)
            guard->abort();
    });
}

} // namespace tidewick
