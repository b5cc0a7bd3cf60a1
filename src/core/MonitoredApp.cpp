/*
 * Converts islands to the stored JSON bytes and back. Encoding runs from encodeList through toJson
 * for each island; decoding runs from decodeList through fromJson to stringValue, which fetches
 * and checks one text at a time. Decoding stops at the first fault: the inner function writes a
 * message through the error pointer and returns nothing, and each caller passes the failure up. No
 * state is kept between calls.
 */
#include "core/MonitoredApp.h"

#include <QDebug>
#include <QStringDecoder>

#include <exception>

namespace tidewick {

namespace {

using nlohmann::json;

// These spellings are the stored format. toJson writes them and fromJson demands each one, so
// renaming a key makes lists saved earlier undecodable.
constexpr const char* kId = "id";
constexpr const char* kName = "name";
constexpr const char* kProjectId = "projectId";
constexpr const char* kHostFilter = "hostFilter";
constexpr const char* kAccent = "accent";
constexpr const char* kLandmark = "landmark";
constexpr const char* kIsEnabled = "isEnabled";

// nlohmann::json keeps its texts as std::string and expects UTF-8 in them, hence the detour
// through bytes.
std::string toUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// A leading byte order mark is part of the value, not a marker to strip: it must survive a round trip.
std::optional<QString> fromUtf8(const std::string& bytes)
{
    // Stateless treats the bytes as one complete text, with no continuation expected from a later
    // call.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoder does its work only when its result is converted to a QString, so hasError is
    // meaningful only after this line.
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The pointer may be null, as it is by default in fromJson and decodeList. It is written on
// failure alone, so after a success it still holds whatever the caller had in it.
void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

QString quoted(const char* key)
{
    return QLatin1Char('"') + QLatin1String(key) + QLatin1Char('"');
}

// The messages name the key but never echo the stored value: the bytes may be arbitrarily long or binary.
std::optional<QString> stringValue(const json& object, const char* key, QString* error)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        setError(error, QStringLiteral("missing key %1").arg(quoted(key)));
        return std::nullopt;
    }
    // This check must come before get_ref below, which throws when the value is not a string.
    if (!it->is_string()) {
        setError(error, QStringLiteral("key %1 is not a string").arg(quoted(key)));
        return std::nullopt;
    }
    std::optional<QString> text = fromUtf8(it->get_ref<const std::string&>());
    if (!text)
        setError(error, QStringLiteral("key %1 is not valid UTF-8").arg(quoted(key)));
    return text;
}

} // namespace

// The default nlohmann object sorts its keys, so the output starts with accent, hostFilter and id
// whatever the order of these assignments.
json MonitoredApp::toJson() const
{
    json object = json::object();
    object[kId] = toUtf8(id);
    object[kName] = toUtf8(name);
    object[kProjectId] = toUtf8(projectId);
    object[kHostFilter] = toUtf8(hostFilter);
    object[kAccent] = toUtf8(rawValue(accent));
    object[kLandmark] = toUtf8(rawValue(landmark));
    object[kIsEnabled] = isEnabled;
    return object;
}

// Checks the plain texts first, then accent, landmark and isEnabled, and returns at the first
// fault, so the message names one problem even when there are several. Inside this function the
// parameter `json` hides the type alias of the same name.
std::optional<MonitoredApp> MonitoredApp::fromJson(const json& json, QString* error)
{
    if (!json.is_object()) {
        setError(error, QStringLiteral("island is not a JSON object"));
        return std::nullopt;
    }
    MonitoredApp app;
    // Pairs each plain text key with the member of `app` it fills. A new text field needs a row
    // here and a line in toJson, and since every key is required, lists stored without it would
    // then be refused.
    const struct
    {
        const char* key;
        QString* field;
    } texts[] = {{kId, &app.id}, {kName, &app.name}, {kProjectId, &app.projectId}, {kHostFilter, &app.hostFilter}};
    for (const auto& [key, field] : texts) {
        std::optional<QString> value = stringValue(json, key, error);
        if (!value)
            return std::nullopt;
        *field = std::move(*value);
    }

    const std::optional<QString> accentText = stringValue(json, kAccent, error);
    if (!accentText)
        return std::nullopt;
    // An unknown colour fails the island instead of leaving the member's default, coral, in place.
    // The landmark below follows the same rule.
    const std::optional<AppAccentColor> accent = appAccentColorFromRawValue(*accentText);
    if (!accent) {
        setError(error, QStringLiteral("key %1 is not a known accent colour").arg(quoted(kAccent)));
        return std::nullopt;
    }
    app.accent = *accent;

    const std::optional<QString> landmarkText = stringValue(json, kLandmark, error);
    if (!landmarkText)
        return std::nullopt;
    const std::optional<AppLandmarkStyle> landmark = appLandmarkStyleFromRawValue(*landmarkText);
    if (!landmark) {
        setError(error, QStringLiteral("key %1 is not a known landmark").arg(quoted(kLandmark)));
        return std::nullopt;
    }
    app.landmark = *landmark;

    const auto enabled = json.find(kIsEnabled);
    if (enabled == json.end()) {
        setError(error, QStringLiteral("missing key %1").arg(quoted(kIsEnabled)));
        return std::nullopt;
    }
    // The number 1 or the text "true" is refused here; get<bool> would throw on either.
    if (!enabled->is_boolean()) {
        setError(error, QStringLiteral("key %1 is not a boolean").arg(quoted(kIsEnabled)));
        return std::nullopt;
    }
    app.isEnabled = enabled->get<bool>();
    return app;
}

// An empty list becomes the two characters [], which decodeList reads back as an empty list. Empty
// bytes are different: they are not JSON and decode to nothing.
QByteArray MonitoredApp::encodeList(const QList<MonitoredApp>& apps)
{
    json array = json::array();
    for (const MonitoredApp& app : apps)
        array.push_back(app.toJson());
    // QString always yields valid UTF-8, so "replace" never fires; it only rules out the throwing path.
    return QByteArray::fromStdString(array.dump(-1, ' ', false, json::error_handler_t::replace));
}

// All or nothing: one bad element discards the islands already decoded, so a caller cannot mistake
// a shortened list for the whole one.
std::optional<QList<MonitoredApp>> MonitoredApp::decodeList(const QByteArray& bytes, QString* error)
{
    try {
        // The parser checks UTF-8 itself and rejects ill-formed sequences, lone surrogates included.
        const json document = json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
        // With exceptions switched off in the call above, the parser reports a syntax error as a
        // discarded value, which has to be tested before the document is used.
        if (document.is_discarded()) {
            setError(error, QStringLiteral("the island list is not valid JSON"));
            return std::nullopt;
        }
        if (!document.is_array()) {
            setError(error, QStringLiteral("the island list is not a JSON array"));
            return std::nullopt;
        }
        QList<MonitoredApp> apps;
        apps.reserve(static_cast<qsizetype>(document.size()));
        for (std::size_t i = 0; i < document.size(); ++i) {
            QString reason;
            std::optional<MonitoredApp> app = fromJson(document[i], &reason);
            if (!app) {
                // The index counts from zero: if the second island lacks its name, the message
                // reads: island 1: missing key "name".
                setError(error, QStringLiteral("island %1: %2").arg(i).arg(reason));
                return std::nullopt;
            }
            apps.append(std::move(*app));
        }
        return apps;
    } catch (const std::exception& e) {
        // Only allocation failure can get here; losing the list beats losing the program.
        setError(error, QStringLiteral("the island list could not be read: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

QDebug operator<<(QDebug debug, const MonitoredApp& app)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "MonitoredApp(" << app.id << ", " << app.name << ", project " << app.projectId << ", host "
                    << app.hostFilter << ", " << rawValue(app.accent) << ", " << rawValue(app.landmark)
                    << (app.isEnabled ? ", enabled)" : ", disabled)");
    return debug;
}

} // namespace tidewick
