/*
 * Turns a list of events into one visitor per distinct id and derives how each looks and speaks.
 * Building fixes a visitor's latest event, event count and seed; the bubble text and the
 * celebration test then read only that event, and the hoodie colour only the seed. Nothing here
 * reads a clock or keeps changing state, so equal events give equal visitors.
 */
#include "diorama/PlazaVisitor.h"

#include "diorama/HoodiePalette.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <array>

namespace tidewick {

namespace {

// Counts in user-perceived characters, so a flag or an accented letter is one, as the reader sees it.
QString shortened(const QString& text, int longestWhole, int kept)
{
    // Text of up to `longestWhole` characters stays whole. With 10 and 9, ten characters pass
    // unchanged and eleven become nine plus the ellipsis. `kept` must not exceed `longestWhole`,
    // or the cut may still be 0 on return.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == kept)
            cut = finder.position();
        if (count > longestWhole)
            return text.left(cut) + QChar(0x2026);
    }
    return text;
}

} // namespace

// Expects events newest first: an id's first occurrence counts as its latest event and sets its
// place in the result. Counting runs over all events before the limit applies.
QList<PlazaVisitor> PlazaVisitor::buildVisitors(const QList<PostHogEvent>& events, int limit)
{
    QList<PlazaVisitor> visitors;
    if (limit <= 0 || events.isEmpty())
        return visitors;
    QHash<QString, std::int64_t> counts;
    QHash<QString, qsizetype> latestIndex;
    QList<QString> order;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const QString& id = events[i].distinctId;
        ++counts[id];
        if (!latestIndex.contains(id)) {
            latestIndex.insert(id, i);
            order.append(id);
        }
    }
    const qsizetype kept = std::min<qsizetype>(order.size(), limit);
    visitors.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i) {
        const QString& id = order[i];
        const PostHogEvent& latest = events[latestIndex.value(id)];
        visitors.append(PlazaVisitor {id, latest.appId, latest.appName, latest, counts.value(id), seedFor(id)});
    }
    return visitors;
}

std::uint64_t PlazaVisitor::seedFor(const QString& id)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const QByteArray bytes = id.toUtf8();
    for (const char byte : bytes) {
        // Through the unsigned cast, bytes from 0x80 up don't sign-extend into the hash's upper
        // bits where char is signed.
        hash ^= static_cast<std::uint8_t>(byte);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

QString PlazaVisitor::bubbleText() const
{
    const QString& name = latestEvent.eventName;
    if (name == QLatin1String("checkout_started") || name == QLatin1String("purchase_completed"))
        return QStringLiteral("💳 Checkout!");
    if (name == QLatin1String("signup_completed"))
        return QStringLiteral("🎉 Signed up!");
    if (name == QLatin1String("cta_clicked"))
        return QStringLiteral("👆 Clicked");
    if (name == QLatin1String("$pageview")) {
        const QString path = latestEvent.displayPath();
        if (path == QLatin1String("/"))
            return QStringLiteral("👋 Hi!");
        return QStringLiteral("👀 ") + shortened(path, 10, 9);
    }
    return QStringLiteral("✨ ") + shortened(latestEvent.displayName(), 14, 13);
}

// Matches parts of the name in any case, so "Plan_Upgraded" counts, whereas bubbleText() needs
// exact names.
bool PlazaVisitor::isCelebratory() const
{
    static const std::array<QLatin1String, 6> words {QLatin1String("checkout"), QLatin1String("purchase"),
        QLatin1String("signup"), QLatin1String("created"), QLatin1String("downloaded"), QLatin1String("upgraded")};
    const QString lowered = latestEvent.eventName.toLower();
    for (const QLatin1String& word : words) {
        if (lowered.contains(word))
            return true;
    }
    return false;
}

QColor PlazaVisitor::hoodieColor() const
{
    return HoodiePalette::colorFor(seed);
}

} // namespace tidewick
