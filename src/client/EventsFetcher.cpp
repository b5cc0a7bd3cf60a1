/*
 * Queries enabled islands over HTTP and turns their replies into one list of events, newest first.
 * A round reads the settings once, starts a fetchIsland for each island and gathers the outcomes
 * in a shared block; the last one to arrive records them in the ledger, merges the events and
 * calls done. fetchIsland checks its configuration before sending, decodes the rows, and asks for
 * a separate visitor count when the answer fills the row limit. Failures travel as values through
 * the callbacks, which may run before the starting call returns.
 */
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
#include <climits>
#include <memory>
#include <optional>
#include <vector>

namespace tidewick {

namespace {

void sortNewestFirst(QList<PostHogEvent>& events)
{
    // Stable, so events with equal timestamps keep the order in which they were merged. The
    // comparison must stay strict: with >= equal events would each come before the other, which
    // the sort does not allow.
    std::stable_sort(events.begin(), events.end(),
        [](const PostHogEvent& a, const PostHogEvent& b) { return a.timestamp > b.timestamp; });
}

} // namespace

EventsFetcher::EventsFetcher(
    SettingsStore* settings, HttpSession* session, Clock* clock, IslandLedger* ledger, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_session(session)
    , m_clock(clock)
    , m_ledger(ledger)
{ }

void EventsFetcher::fetchRecentEvents(const TaskHandle& task, const PostHogInstance& instance, const MonitoredApp& app,
    const QString& apiKey, const QSet<QString>& ignoredEvents, Done done)
{
    // Shares the whole path of a round, including the visitor count after a full answer, but
    // passes on the events alone and records nothing in the ledger.
    fetchIsland(task, instance, app, apiKey, ignoredEvents, [done = std::move(done)](IslandResult result) {
        if (result.ok())
            done(EventsResult::success(std::move(result.value().events)));
        else
            done(EventsResult::failure(result.error()));
    });
}

QNetworkReply* EventsFetcher::sendQuery(
    const PostHogInstance& instance, const QString& projectId, const QByteArray& authorization, const QByteArray& body)
{
    const std::optional<QUrl> url = liveEventsURL(instance, projectId);
    if (!url)
        return nullptr;
    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", authorization);
    request.setRawHeader("Content-Type", "application/json");
    return m_session->send(request, "POST", body);
}

void EventsFetcher::fetchIsland(const TaskHandle& task, const PostHogInstance& instance, const MonitoredApp& app,
    const QString& apiKey, const QSet<QString>& ignoredEvents, std::function<void(IslandResult)> done)
{
    const QString projectId = app.projectId.trimmed();
    const QString key = apiKey.trimmed();
    if (projectId.isEmpty() || key.isEmpty()) {
        done(IslandResult::failure(FetchError::client(PostHogClientError::missingConfiguration())));
        return;
    }
    // Checked before sending so that a bad address is reported as invalidURL; sendQuery builds the
    // same URL and could only answer null.
    if (!liveEventsURL(instance, projectId)) {
        done(IslandResult::failure(FetchError::client(PostHogClientError::invalidURL())));
        return;
    }
    const std::optional<QByteArray> authorization = bearerAuthorization(key);
    if (!authorization) {
        done(IslandResult::failure(FetchError::client(PostHogClientError::malformedKey())));
        return;
    }
    QNetworkReply* reply = sendQuery(instance, projectId, *authorization, encodeLiveEventsBody(app));

    // The reply can arrive after this call has returned, so instance, app and the ignored names
    // are captured by copy rather than by reference.
    awaitReply(this, task, reply,
        [this, task, instance, app, authorization = *authorization, projectId, ignoredEvents, done = std::move(done)](
            const ReceivedReply& received) {
            if (received.failure) {
                done(IslandResult::failure(FetchError::client(*received.failure)));
                return;
            }
            if (received.transportFailed) {
                done(IslandResult::failure(
                    FetchError::transport(received.networkErrorCode, received.transportDescription)));
                return;
            }
            // Must come before decoding: an error reply has a body too, and reading it as rows
            // would hide the status behind a decoding error.
            if (const auto error = queryReplyError(
                    received.hasHttpStatus, received.statusCode, received.retryAfter, received.body, m_clock->now())) {
                done(IslandResult::failure(FetchError::client(*error)));
                return;
            }
            const auto rows = decodeHogQLResults(received.body);
            if (!rows.ok()) {
                done(IslandResult::failure(FetchError::client(PostHogClientError::decodingError(rows.error()))));
                return;
            }
            // One reading of the clock serves every row, so all events of an answer are judged
            // against the same moment.
            const TimePoint now = m_clock->now();
            IslandAnswer answer;
            answer.events.reserve(rows.value().size());
            for (const auto& row : rows.value()) {
                // Ignored events still show that their visitor is there, as the service's count does.
                auto event = eventFromRow(row, app, projectId, {}, now);
                // A row that gives no event is skipped without failing the island, and its visitor
                // is not entered in the ledger's answer either.
                if (!event)
                    continue;
                // Keeps one entry per visitor with the latest time seen, whatever the row order:
                // rows at 12:00:05 and 12:00:02 for the same distinctId leave 12:00:05.
                TimePoint& newest = answer.ledger.visitors[event->distinctId];
                newest = std::max(newest, event->timestamp);
                if (!ignoredEvents.contains(event->eventName))
                    answer.events.append(std::move(*event));
            }
            // Compares the rows received, not the events kept, because skipped and ignored rows
            // use up the limit as well. An answer of exactly the limit counts as full, since it
            // cannot be told from one that was cut off.
            if (rows.value().size() < liveEventsRowLimit) {
                done(IslandResult::success(std::move(answer)));
                return;
            }
            // A full answer may leave visitors out: only the service can say how many there are.
            const TaskHandle count = TaskHandle::create();
            task.adopt(count);
            countVisitors(count, instance, app, authorization,
                [answer = std::move(answer), done = std::move(done)](std::optional<int> serviceCount) mutable {
                    answer.ledger.serviceCount = serviceCount;
                    // Set even when serviceCount is empty: it records that a second query was
                    // made, which the round adds to its tally, not that the query succeeded.
                    answer.counted = true;
                    done(IslandResult::success(std::move(answer)));
                });
        });
}

void EventsFetcher::countVisitors(const TaskHandle& task, const PostHogInstance& instance, const MonitoredApp& app,
    const QByteArray& authorization, std::function<void(std::optional<int>)> done)
{
    QNetworkReply* reply = sendQuery(instance, app.projectId.trimmed(), authorization, encodeVisitorCountBody(app));
    if (!reply) {
        done(std::nullopt);
        return;
    }
    // A count that fails leaves the rows' own count: the island did answer, and its events are shown.
    awaitReply(this, task, reply, [this, done = std::move(done)](const ReceivedReply& received) {
        if (received.failure || received.transportFailed
            || queryReplyError(
                received.hasHttpStatus, received.statusCode, received.retryAfter, received.body, m_clock->now())) {
            done(std::nullopt);
            return;
        }
        const auto count = decodeVisitorCount(received.body);
        // The count is 64 bits wide and is capped before narrowing: 3000000000 becomes 2147483647
        // instead of wrapping to a negative number.
        done(count.ok() ? std::optional<int>(static_cast<int>(std::min<std::int64_t>(count.value(), INT_MAX)))
                        : std::nullopt);
    });
}

void EventsFetcher::fetchAllEnabledApps(const TaskHandle& task, Done done)
{
    // Read once, before the first request, so that every island of the round is asked with the
    // same key, instance and ignored names.
    const QList<MonitoredApp> apps = m_settings->enabledApps();
    const Result<PostHogInstance, QString> chosen = m_settings->instance();
    const QString apiKey = m_settings->apiKey();
    const QSet<QString> ignored = m_settings->ignoredEventNames();
    if (apps.isEmpty() || apiKey.trimmed().isEmpty()) {
        done(EventsResult::failure(FetchError::client(PostHogClientError::missingConfiguration())));
        return;
    }
    if (!chosen) {
        done(EventsResult::failure(FetchError::client(PostHogClientError::unusableAddress(chosen.error()))));
        return;
    }
    const PostHogInstance& instance = chosen.value();

    QSet<QString> ids;
    for (const MonitoredApp& app : apps)
        ids.insert(app.id);
    m_ledger->keepOnly(ids);

    struct Outcome
    {
        MonitoredApp app;
        TimePoint at;
        IslandResult result;
    };
    struct Gathering
    {
        qsizetype remaining;
        std::vector<Outcome> outcomes;
        Done done;
    };
    // The counter starts at the full number of islands, before any is asked, because fetchIsland
    // can fail at once. With three islands and a blank project ID in the first, it goes from 3 to
    // 2 inside the loop; counting up as requests start would end the round there. The callbacks
    // share ownership, so the block outlives this function.
    auto gathering = std::make_shared<Gathering>(Gathering {apps.size(), {}, std::move(done)});

    for (const MonitoredApp& app : apps) {
        const TaskHandle child = TaskHandle::create();
        task.adopt(child);
        fetchIsland(child, instance, app, apiKey, ignored, [this, gathering, app](IslandResult result) {
            // Kept in the order the islands answer; that order breaks timestamp ties below.
            gathering->outcomes.push_back(Outcome {app, m_clock->now(), std::move(result)});
            if (--gathering->remaining > 0)
                return;
            // Needed before the loop below, since each recorded failure also tells the ledger
            // whether the whole round failed.
            const bool anyAnswered = std::any_of(gathering->outcomes.cbegin(), gathering->outcomes.cend(),
                [](const Outcome& o) { return o.result.ok(); });
            QList<PostHogEvent> merged;
            std::optional<FetchError> firstError;
            // One query per island, then one more for each that was counted: three islands with
            // one full answer give 4.
            m_lastRoundQueries = static_cast<int>(gathering->outcomes.size());
            for (Outcome& outcome : gathering->outcomes) {
                if (outcome.result.ok()) {
                    m_lastRoundQueries += outcome.result.value().counted ? 1 : 0;
                    merged.append(outcome.result.value().events);
                    m_ledger->recordAnswer(
                        outcome.app.id, outcome.app.name, outcome.at, std::move(outcome.result.value().ledger));
                    continue;
                }
                // First means first to finish, not first in the settings, as the outcomes are
                // stored in order of arrival.
                if (!firstError)
                    firstError = outcome.result.error();
                m_ledger->recordFailure(
                    outcome.app.id, outcome.app.name, outcome.at, outcome.result.error(), !anyAnswered);
            }
            // While one island answers the connection stands; the others' failures show in their health.
            if (!anyAnswered) {
                // Always set here: apps was not empty and no outcome was ok, so the loop stored at
                // least one error.
                gathering->done(EventsResult::failure(*firstError));
                return;
            }
            sortNewestFirst(merged);
            gathering->done(EventsResult::success(std::move(merged)));
        });
    }
}

} // namespace tidewick
