#include "client/HogQLResponse.h"

#include "client/TimestampParser.h"
#include "platform/SafeText.h"

#include <algorithm>

namespace tidewick {

namespace {

using Rows = QList<QList<HogQLCell>>;

// What a decoded answer keeps. The query asks for 25 rows; a longer answer is a broken or hostile
// one, and its surplus rows are dropped while parsing, so they never take memory as a parse tree.
constexpr std::size_t mostRows = 100;
// Texts are cut where no real one reaches (ids are 36-character uuids or e-mail-like strings, event
// names short words, paths and URLs rarely past a few hundred characters), so nothing the panel lays
// out is megabytes long.
constexpr qsizetype longestId = 200;
constexpr qsizetype longestName = 200;
constexpr qsizetype longestPath = 2'000;
constexpr qsizetype longestShortText = 64;
// The parser's own description quotes the token it stopped at, which can be the whole answer.
constexpr qsizetype longestParserMessage = 160;

Result<Rows, QString> failure(const QString& message)
{
    return Result<Rows, QString>::failure(message);
}

std::optional<QString> optionalField(const QList<HogQLCell>& row, qsizetype index)
{
    if (index >= row.size())
        return std::nullopt;
    return row.at(index).stringValue();
}

std::optional<QString> shownField(const QList<HogQLCell>& row, qsizetype index, qsizetype longest)
{
    const std::optional<QString> text = optionalField(row, index);
    if (!text)
        return std::nullopt;
    return oneLine(*text, longest);
}

// An id is compared and put into links, so it is never altered: one too long or with control
// characters in it is no id of the service.
std::optional<QString> idField(const std::optional<QString>& text)
{
    if (!text || text->size() > longestId || hasControlCharacters(*text))
        return std::nullopt;
    return text;
}

} // namespace

Result<nlohmann::json, QString> parseJsonDocument(const QByteArray& body, const nlohmann::json::parser_callback_t& keep)
{
    try {
        return Result<nlohmann::json, QString>::success(
            nlohmann::json::parse(body.constData(), body.constData() + body.size(), keep));
    } catch (const nlohmann::json::exception& e) {
        // Messages start with an id such as "[json.exception.parse_error.101] " that means nothing to a user.
        QString message = QString::fromUtf8(e.what());
        if (message.startsWith(QLatin1Char('['))) {
            const qsizetype close = message.indexOf(QLatin1String("] "));
            if (close >= 0)
                message.remove(0, close + 2);
        }
        return Result<nlohmann::json, QString>::failure(oneLine(message, longestParserMessage));
    }
}

Result<Rows, QString> decodeHogQLResults(const QByteArray& body)
{
    // Rows are the elements of the root's "results" (depth 2); past the most kept, they are dropped.
    bool inResults = false;
    std::size_t rowsSeen = 0;
    const auto keep = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (depth == 1 && event == Event::key)
            inResults = parsed == "results";
        const bool rowEnds = event == Event::array_end || event == Event::object_end || event == Event::value;
        if (inResults && depth == 2 && rowEnds)
            return ++rowsSeen <= mostRows;
        return true;
    };
    const auto document = parseJsonDocument(body, keep);
    if (!document)
        return failure(document.error());
    const nlohmann::json& root = document.value();
    if (!root.is_object())
        return failure(QStringLiteral("The answer is not a JSON object."));

    // The column names are not used (rows are read by position), but a malformed list means the
    // answer is not the shape the rows are read from.
    if (const auto columns = root.find("columns"); columns != root.end() && !columns->is_null()) {
        if (!columns->is_array())
            return failure(QStringLiteral("\"columns\" is neither null nor an array of strings."));
        for (const auto& name : *columns) {
            if (!name.is_string())
                return failure(QStringLiteral("\"columns\" is neither null nor an array of strings."));
        }
    }

    const auto results = root.find("results");
    if (results == root.end())
        return failure(QStringLiteral("The key \"results\" is missing."));
    if (!results->is_array())
        return failure(QStringLiteral("\"results\" is not an array of rows."));

    Rows rows;
    rows.reserve(static_cast<qsizetype>(results->size()));
    for (const auto& jsonRow : *results) {
        if (!jsonRow.is_array())
            return failure(QStringLiteral("\"results\"[%1] is not an array of cells.").arg(rows.size()));
        QList<HogQLCell> row;
        row.reserve(static_cast<qsizetype>(jsonRow.size()));
        for (const auto& cell : jsonRow)
            row.append(HogQLCell::fromJson(cell));
        rows.append(std::move(row));
    }
    return Result<Rows, QString>::success(std::move(rows));
}

Result<std::int64_t, QString> decodeVisitorCount(const QByteArray& body)
{
    const auto rows = decodeHogQLResults(body);
    if (!rows)
        return Result<std::int64_t, QString>::failure(rows.error());
    if (rows.value().isEmpty() || rows.value().first().isEmpty())
        return Result<std::int64_t, QString>::failure(QStringLiteral("The count answer has no rows."));
    const std::optional<QString> text = rows.value().first().first().stringValue();
    bool ok = false;
    const qint64 count = text ? text->toLongLong(&ok) : 0;
    if (!ok || count < 0)
        return Result<std::int64_t, QString>::failure(QStringLiteral("The count answer holds no whole number."));
    return Result<std::int64_t, QString>::success(count);
}

std::optional<PostHogEvent> eventFromRow(const QList<HogQLCell>& row, const MonitoredApp& app,
    const QString& trimmedProjectId, const QSet<QString>& ignoredEvents, TimePoint now)
{
    if (row.size() < 4)
        return std::nullopt;
    const std::optional<QString> uuid = idField(row.at(0).stringValue());
    const std::optional<QString> eventName = row.at(1).stringValue();
    const std::optional<QString> timestamp = row.at(2).stringValue();
    const std::optional<QString> distinctId = idField(row.at(3).stringValue());
    if (!uuid || !eventName || !timestamp || !distinctId)
        return std::nullopt;
    if (ignoredEvents.contains(*eventName))
        return std::nullopt;

    PostHogEvent event;
    event.id = app.id + QLatin1Char(':') + *uuid;
    event.appId = app.id;
    event.appName = app.name;
    event.projectId = trimmedProjectId;
    event.eventName = oneLine(*eventName, longestName);
    // A visitor's clock may run ahead (2099 has been seen): a future event happened no later than now,
    // and stamped later it would count as active for as long as the program runs.
    event.timestamp = std::min(parseTimestamp(*timestamp).value_or(now), now);
    event.distinctId = app.id + QLatin1Char(':') + *distinctId;
    event.pathname = shownField(row, 4, longestPath);
    event.currentURL = shownField(row, 5, longestPath);
    event.countryCode = shownField(row, 6, longestShortText);
    event.os = shownField(row, 7, longestShortText);
    event.deviceType = shownField(row, 8, longestShortText);
    event.sessionId = idField(optionalField(row, 9));
    event.personId = idField(optionalField(row, 10));
    event.isSimulated = false;
    return event;
}

} // namespace tidewick
