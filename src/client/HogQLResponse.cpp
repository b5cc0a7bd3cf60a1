#include "client/HogQLResponse.h"

#include "client/TimestampParser.h"

namespace tidewick {

namespace {

using Rows = QList<QList<HogQLCell>>;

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

} // namespace

Result<nlohmann::json, QString> parseJsonDocument(const QByteArray& body)
{
    try {
        return Result<nlohmann::json, QString>::success(
            nlohmann::json::parse(body.constData(), body.constData() + body.size()));
    } catch (const nlohmann::json::exception& e) {
        // Messages start with an id such as "[json.exception.parse_error.101] " that means nothing to a user.
        QString message = QString::fromUtf8(e.what());
        if (message.startsWith(QLatin1Char('['))) {
            const qsizetype close = message.indexOf(QLatin1String("] "));
            if (close >= 0)
                message.remove(0, close + 2);
        }
        return Result<nlohmann::json, QString>::failure(message);
    }
}

Result<Rows, QString> decodeHogQLResults(const QByteArray& body)
{
    const auto document = parseJsonDocument(body);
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

std::optional<PostHogEvent> eventFromRow(const QList<HogQLCell>& row, const MonitoredApp& app,
    const QString& trimmedProjectId, const QSet<QString>& ignoredEvents, TimePoint now)
{
    if (row.size() < 4)
        return std::nullopt;
    const std::optional<QString> uuid = row.at(0).stringValue();
    const std::optional<QString> eventName = row.at(1).stringValue();
    const std::optional<QString> timestamp = row.at(2).stringValue();
    const std::optional<QString> distinctId = row.at(3).stringValue();
    if (!uuid || !eventName || !timestamp || !distinctId)
        return std::nullopt;
    if (ignoredEvents.contains(*eventName))
        return std::nullopt;

    PostHogEvent event;
    event.id = app.id + QLatin1Char(':') + *uuid;
    event.appId = app.id;
    event.appName = app.name;
    event.projectId = trimmedProjectId;
    event.eventName = *eventName;
    event.timestamp = parseTimestamp(*timestamp).value_or(now);
    event.distinctId = app.id + QLatin1Char(':') + *distinctId;
    event.pathname = optionalField(row, 4);
    event.currentURL = optionalField(row, 5);
    event.countryCode = optionalField(row, 6);
    event.os = optionalField(row, 7);
    event.deviceType = optionalField(row, 8);
    event.sessionId = optionalField(row, 9);
    event.personId = optionalField(row, 10);
    event.isSimulated = false;
    return event;
}

} // namespace tidewick
