/*
 * Keeps two stages of answers per island, pending and committed, beside a health record and the
 * visitor counts worked out from them. An answer updates health at once but reaches recount() only
 * after commitAnswers(), while a failure leaves the stored visitors alone. keepOnly() trims this
 * state without recounting, so the counts stay as they were until the next recount().
 */
#include "client/IslandLedger.h"

#include "client/LiveFeed.h"

#include <algorithm>

namespace tidewick {

IslandLedger::IslandLedger(QObject* parent)
    : ObservableModel(parent)
    , m_logger(QStringLiteral("PostHogClient"))
{ }

void IslandLedger::recordAnswer(const QString& appId, const QString& name, TimePoint at, Answer answer)
{
    m_pendingAnswers.insert(appId, std::move(answer));
    if (m_announcedFailures.remove(appId))
        m_logger.info(QStringLiteral("PostHog island \"%1\" answers again.").arg(name));
    // Changed as a copy because assign() compares old and new: an edit in place would leave no
    // difference and healthChanged would not fire.
    QHash<QString, IslandHealth> health = m_health;
    health.insert(appId, IslandHealth {at, std::nullopt, FailureMessage()});
    assign(m_health, std::move(health), &IslandLedger::healthChanged);
}

void IslandLedger::commitAnswers()
{
    // Replaces an island's earlier answer whole; islands without a pending one keep theirs.
    for (auto answer = m_pendingAnswers.begin(); answer != m_pendingAnswers.end(); ++answer)
        m_answers.insert(answer.key(), std::move(answer.value()));
    m_pendingAnswers.clear();
}

void IslandLedger::recordFailure(
    const QString& appId, const QString& name, TimePoint at, const FetchError& error, bool quietly)
{
    const QString message = error.description();
    // What the island showed before stays until it answers again or leaves the window.
    if (!quietly && !m_announcedFailures.contains(appId)) {
        // A quiet failure is not entered here, so a later loud one is still logged and no "answers
        // again" line follows a quiet one alone.
        m_announcedFailures.insert(appId);
        m_logger.error(QStringLiteral("PostHog island \"%1\" failing: %2").arg(name, message));
    }
    QHash<QString, IslandHealth> health = m_health;
    health.insert(appId, IslandHealth {at, message, FailureMessage::of(error)});
    assign(m_health, std::move(health), &IslandLedger::healthChanged);
}

void IslandLedger::keepOnly(const QSet<QString>& appIds)
{
    // Must run before m_answers is trimmed below, since the ids to forget are read from it.
    for (auto answer = m_answers.cbegin(); answer != m_answers.cend(); ++answer)
        if (!appIds.contains(answer.key()))
            m_forgotten.insert(answer.key());
    // An island that is polled again counts its feed events again.
    m_forgotten -= appIds;
    QHash<QString, IslandHealth> health = m_health;
    health.removeIf([&](const auto& entry) { return !appIds.contains(entry.key()); });
    m_answers.removeIf([&](const auto& entry) { return !appIds.contains(entry.key()); });
    m_pendingAnswers.removeIf([&](const auto& entry) { return !appIds.contains(entry.key()); });
    m_announcedFailures.removeIf([&](const QString& id) { return !appIds.contains(id); });
    assign(m_health, std::move(health), &IslandLedger::healthChanged);
}

int IslandLedger::recount(TimePoint now, const QList<PostHogEvent>& feed)
{
    const TimePoint cutoff = now - secondsToDuration(LiveFeed::activityWindowSeconds);
    QHash<QString, QSet<QString>> visitors;
    for (auto answer = m_answers.cbegin(); answer != m_answers.cend(); ++answer) {
        QSet<QString>& ids = visitors[answer.key()];
        for (auto visitor = answer->visitors.cbegin(); visitor != answer->visitors.cend(); ++visitor)
            if (visitor.value() >= cutoff)
                ids.insert(visitor.key());
    }
    // The sets merge by id, so a visitor found in both the answer and the feed counts once.
    for (const PostHogEvent& event : feed)
        if (event.timestamp >= cutoff && !m_forgotten.contains(event.appId))
            visitors[event.appId].insert(event.distinctId);

    QHash<QString, int> counts;
    int total = 0;
    for (auto island = visitors.cbegin(); island != visitors.cend(); ++island) {
        int count = static_cast<int>(island->size());
        // The service counted at the poll; once nobody of the answer is left, nobody it counted is either.
        const auto answer = m_answers.constFind(island.key());
        // With 18 visitors found and a service count of 40 the result is 40; with none left in the
        // window it stays 0.
        if (answer != m_answers.constEnd() && answer->serviceCount && count > 0)
            count = std::max(count, *answer->serviceCount);
        // Islands without visitors get no entry, so a missing id means zero.
        if (count > 0)
            counts.insert(island.key(), count);
        total += count;
    }
    assign(m_counts, std::move(counts), &IslandLedger::islandCountsChanged);
    return total;
}

int IslandLedger::failingCount() const
{
    return static_cast<int>(
        std::count_if(m_health.cbegin(), m_health.cend(), [](const IslandHealth& h) { return h.isFailing(); }));
}

} // namespace tidewick
