/*
 * Derives what an event is shown with from its raw fields: name, path, symbol, summary line and
 * web link. Name and symbol first look the event up in a fixed table, then fall back on the text
 * of the event name. Path and summary take the first field with content, and hasText makes an
 * empty optional count as a missing one. The methods neither change the event nor depend on one
 * another's results, so their order does not matter.
 */
#include "core/PostHogEvent.h"

#include "core/TimePointText.h"

#include <QDebug>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <iterator>

namespace tidewick {

namespace {

// Both texts must stay within Latin-1, because lookup compares through QLatin1String and its
// callers decode with fromLatin1.
struct NameEntry
{
    const char* eventName;
    const char* text;
};

constexpr NameEntry kDisplayNames[] = {
    {"$pageview", "Pageview"},
    {"$pageleave", "Pageleave"},
    {"$autocapture", "Interaction"},
    {"$identify", "Identify"},
    {"$web_vitals", "Web Vitals"},
    {"$rageclick", "Rage Click"},
    {"$exception", "Exception"},
};

// "$web_vitals" has a display name but no row here, so symbolName gives it the general
// "bolt.fill".
constexpr NameEntry kSymbolNames[] = {
    {"$pageview", "globe"},
    {"$pageleave", "arrow.up.right.square"},
    {"$autocapture", "cursorarrow.click.2"},
    {"$identify", "person.crop.circle.badge.checkmark"},
    {"$rageclick", "exclamationmark.triangle.fill"},
    {"$exception", "ladybug.fill"},
    {"signup_completed", "person.badge.plus"},
    {"feature_used", "sparkles"},
    {"cta_clicked", "hand.tap.fill"},
};

// Matches whole names, case included. Null tells the caller to derive a text from the event name
// itself.
const char* lookup(const NameEntry* begin, const NameEntry* end, const QString& eventName)
{
    for (const NameEntry* entry = begin; entry != end; ++entry) {
        if (eventName == QLatin1String(entry->eventName))
            return entry->text;
    }
    return nullptr;
}

// A word is a run of non-space characters. QString's case mappings are the locale-free Unicode ones, which
// keeps "INFO_LIST" from turning into "Info Lıst" under a Turkish locale.
QString capitalizeWords(const QString& text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            result.append(text.at(i));
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        // The first letter may be a surrogate pair; splitting it would upper-case half a character.
        const qsizetype firstLength
            = (text.at(i).isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        // Upper-casing can lengthen a text ("ß" becomes "SS"), so positions are counted in `text`,
        // not in `result`.
        result.append(text.mid(i, firstLength).toUpper());
        result.append(text.mid(i + firstLength, end - i - firstLength).toLower());
        i = end;
    }
    return result;
}

// A text of spaces alone still counts as content.
bool hasText(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

// The first `count` user-perceived characters, so an emoji or an accented letter is never cut in half.
QString leadingCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        // A text shorter than `count` ends here: "abc" gives the boundaries 1, 2 and 3, then -1,
        // and `end` stays at 3, so the whole text is returned.
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

QString PostHogEvent::displayName() const
{
    if (const char* fixed = lookup(std::begin(kDisplayNames), std::end(kDisplayNames), eventName))
        return QString::fromLatin1(fixed);
    // For example, "$feature_flag_called" becomes "$feature flag called", then "feature flag
    // called", and finally "Feature Flag Called".
    QString tidied = eventName;
    tidied.replace(QLatin1Char('_'), QLatin1Char(' '));
    tidied.remove(QLatin1Char('$'));
    return capitalizeWords(tidied);
}

QString PostHogEvent::displayPath() const
{
    if (hasText(pathname))
        return *pathname;
    if (hasText(currentURL)) {
        const QUrl url(*currentURL, QUrl::StrictMode);
        if (url.isValid()) {
            // Only the path is taken, without query or fragment, and it is decoded: "/a%20b" shows
            // as "/a b". A `pathname`, by contrast, is returned above as it is stored.
            const QString path = url.path(QUrl::FullyDecoded);
            if (!path.isEmpty())
                return path;
        }
    }
    return QStringLiteral("/");
}

QString PostHogEvent::symbolName() const
{
    if (const char* fixed = lookup(std::begin(kSymbolNames), std::end(kSymbolNames), eventName))
        return QString::fromLatin1(fixed);
    const auto contains
        = [this](const char* word) { return eventName.contains(QLatin1String(word), Qt::CaseInsensitive); };
    // These words match anywhere in the name and in either case. The order decides when several
    // fit: "signup_checkout" gets the card, since payment words are tested first.
    if (contains("purchase") || contains("checkout") || contains("upgrade"))
        return QStringLiteral("creditcard.fill");
    if (contains("sign") || contains("login"))
        return QStringLiteral("person.badge.plus");
    return QStringLiteral("bolt.fill");
}

QString PostHogEvent::metadataSummary() const
{
    QStringList parts;
    if (hasText(countryCode))
        parts.append(flagEmoji(*countryCode) + QLatin1Char(' ') + countryCode->toUpper());
    // The device type only stands in for a missing os; the two are not shown together.
    if (hasText(os))
        parts.append(*os);
    else if (hasText(deviceType))
        parts.append(*deviceType);
    // With neither place nor device known, the start of the distinct id is what still tells
    // visitors apart.
    if (parts.isEmpty())
        parts.append(leadingCharacters(distinctId, 10));
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<QUrl> PostHogEvent::replayURL(const PostHogInstance& instance, const QString& fallbackProjectId) const
{
    // The event's own project wins over the fallback, and an id of spaces alone counts as none.
    QString project = projectId.trimmed();
    if (project.isEmpty())
        project = fallbackProjectId.trimmed();
    if (project.isEmpty())
        return std::nullopt;
    // A simulated event leads to the activity page even when it carries a person id. The result
    // can still be nothing here, as instance.url refuses "." or ".." as a segment.
    if (!isSimulated && hasText(personId))
        return instance.url({QStringLiteral("project"), project, QStringLiteral("persons"), *personId});
    return instance.url({QStringLiteral("project"), project, QStringLiteral("activity"), QStringLiteral("explore")});
}

QString PostHogEvent::flagEmoji(const QString& countryCode)
{
    const QString code = countryCode.toUpper();
    const auto isAsciiCapital = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    // Any two letters pass, whether or not such a country exists.
    if (code.size() == 2 && isAsciiCapital(code.at(0)) && isAsciiCapital(code.at(1))) {
        // Regional indicator symbols start at U+1F1E6 for "A".
        constexpr char32_t offset = 0x1F1E6 - U'A';
        // For "US", U is 85 and the offset 127397, giving 127482 or U+1F1FA; S is 83 and gives
        // U+1F1F8. The pair is displayed as one flag.
        const char32_t flag[] = {code.at(0).unicode() + offset, code.at(1).unicode() + offset};
        return QString::fromUcs4(flag, 2);
    }
    return QStringLiteral("\U0001F30D");
}

QDebug operator<<(QDebug debug, const PostHogEvent& event)
{
    QDebugStateSaver saver(debug);
    // Passing the time as a C string prints it without the quotes a QString would get; the
    // temporary bytes live until the end of this statement.
    debug.nospace() << "PostHogEvent(id " << event.id << ", app " << event.appId << " " << event.appName << ", project "
                    << event.projectId << ", " << event.eventName << " at "
                    << isoTextWithMicroseconds(event.timestamp).toLatin1().constData() << ", distinct "
                    << event.distinctId;
    const auto optional = [&debug](const char* label, const std::optional<QString>& value) {
        debug << ", " << label << ' ';
        if (value)
            debug << *value;
        else
            debug << "none";
    };
    optional("person", event.personId);
    optional("pathname", event.pathname);
    optional("url", event.currentURL);
    optional("country", event.countryCode);
    optional("os", event.os);
    optional("device", event.deviceType);
    optional("session", event.sessionId);
    debug << (event.isSimulated ? ", simulated)" : ")");
    return debug;
}

} // namespace tidewick
