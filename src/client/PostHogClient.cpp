#include "client/PostHogClient.h"

#include "platform/Clock.h"
#include "platform/HttpSession.h"
#include "platform/Scheduler.h"
#include "platform/SleepWakeMonitor.h"
#include "settings/SettingsStore.h"

#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace tidewick {

PostHogClient::PostHogClient(SettingsStore* settings, HttpSession* session, Clock* clock, Scheduler* scheduler,
    SleepWakeMonitor* sleepWake, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_session(session)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_sleepWake(sleepWake)
    , m_logger(QStringLiteral("PostHogClient"))
{ }

PostHogClient::~PostHogClient()
{
    // Scheduler callbacks check a QPointer and reply handlers use this object as their context, so
    // they would stay silent anyway; cancelling also aborts the replies still in flight.
    for (OptionalTask* task : {&m_pollingTask, &m_sleepObserverTask, &m_wakeObserverTask, &m_cooldownTask,
             &m_arrivalPeekTask, &m_hoverExpandTask, &m_hoverCollapseTask})
        cancelTask(*task);
}

void PostHogClient::awaitReply(const TaskHandle& task, QNetworkReply* reply, ReplyHandler handler)
{
    // Whatever happens to the client, the reply is released once it ends (aborts end it too).
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);

    auto finished = std::make_shared<QMetaObject::Connection>();
    *finished = connect(reply, &QNetworkReply::finished, this, [task, reply, handler = std::move(handler)] {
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
        // An aborted reply (the transport's time-out) is closed and has nothing left to read.
        if (reply->isOpen())
            received.body = reply->readAll();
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

void PostHogClient::setConnectionStatus(const ConnectionStatus& status)
{
    if (m_connectionStatus == status)
        return;
    m_connectionStatus = status;
    Q_EMIT connectionStatusChanged();
}

void PostHogClient::setDisplaySleeping(bool sleeping)
{
    if (m_isDisplaySleeping == sleeping)
        return;
    m_isDisplaySleeping = sleeping;
    Q_EMIT isDisplaySleepingChanged();
}

void PostHogClient::setConsecutiveRateLimits(int count)
{
    if (m_consecutiveRateLimits == count)
        return;
    m_consecutiveRateLimits = count;
    Q_EMIT consecutiveRateLimitsChanged();
}

void PostHogClient::setRateLimitedUntil(OptionalTimePoint until)
{
    if (m_rateLimitedUntil == until)
        return;
    m_rateLimitedUntil = until;
    Q_EMIT rateLimitedUntilChanged();
}

void PostHogClient::setEvents(QList<PostHogEvent> events)
{
    if (m_events == events)
        return;
    m_events = std::move(events);
    Q_EMIT eventsChanged();
}

void PostHogClient::setPulseToken(int token)
{
    if (m_pulseToken == token)
        return;
    m_pulseToken = token;
    Q_EMIT pulseTokenChanged();
}

void PostHogClient::setActiveUserCount(int count)
{
    if (m_activeUserCount == count)
        return;
    m_activeUserCount = count;
    Q_EMIT activeUserCountChanged();
}

void PostHogClient::setPreviewPinned(bool pinned)
{
    if (m_isPreviewPinned == pinned)
        return;
    m_isPreviewPinned = pinned;
    Q_EMIT isPreviewPinnedChanged();
}

void PostHogClient::setArrivalAttentionActive(bool active)
{
    if (m_isArrivalAttentionActive == active)
        return;
    m_isArrivalAttentionActive = active;
    Q_EMIT isArrivalAttentionActiveChanged();
}

void PostHogClient::setOnNotchStateChange(std::function<void(NotchState)> listener)
{
    m_onNotchStateChange = std::move(listener);
}

void PostHogClient::assignTask(OptionalTask& member, OptionalTask task, void (PostHogClient::*changed)())
{
    if (member == task)
        return;
    member = std::move(task);
    Q_EMIT(this->*changed)();
}

void PostHogClient::cancelTask(const OptionalTask& member)
{
    // The member keeps its cancelled handle until it is replaced, so observers see no change.
    if (member)
        member->cancel();
}

void PostHogClient::cancelAndClearTask(OptionalTask& member, void (PostHogClient::*changed)())
{
    cancelTask(member);
    assignTask(member, std::nullopt, changed);
}

} // namespace tidewick
