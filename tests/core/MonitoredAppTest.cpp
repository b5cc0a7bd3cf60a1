#include "core/MonitoredApp.h"

#include "core/CorePrinters.h"

#include <gtest/gtest.h>

using namespace tidewick;
using nlohmann::json;

namespace {

MonitoredApp sampleApp()
{
    return {QStringLiteral("app-1a2b3c4d"), QStringLiteral("Shop"), QStringLiteral(" 123 "),
        QStringLiteral("shop.example.com"), AppAccentColor::mint, AppLandmarkStyle::observatory, true};
}

json sampleObject()
{
    return json::parse(R"({"id":"app-1a2b3c4d","name":"Shop","projectId":"123","hostFilter":"",
        "accent":"coral","landmark":"rocket","isEnabled":false})");
}

QByteArray listOf(const json& element)
{
    return QByteArray::fromStdString(json::array({element}).dump());
}

} // namespace

TEST(MonitoredAppCoding, RoundTripsThroughTheStoredList)
{
    QList<MonitoredApp> apps;
    const QList<AppAccentColor> accents = allAppAccentColors();
    const QList<AppLandmarkStyle> landmarks = allAppLandmarkStyles();
    for (qsizetype i = 0; i < accents.size(); ++i) {
        MonitoredApp app = sampleApp();
        app.id = QStringLiteral("app-%1").arg(i, 8, 10, QLatin1Char('0'));
        app.accent = accents[i];
        app.landmark = landmarks[i % landmarks.size()];
        app.isEnabled = i % 2 == 0;
        apps.append(app);
    }
    MonitoredApp awkward = sampleApp();
    // A leading byte order mark is text like any other and must survive; so must quotes, NUL and emoji.
    awkward.name
        = QChar(0xFEFF) + QString::fromUtf8("\"Caf\xC3\xA9\" \\ \xF0\x9F\x8F\x9D\n") + QChar(0) + QStringLiteral("end");
    awkward.projectId = QString();
    awkward.hostFilter = QStringLiteral("  ");
    apps.append(awkward);

    const QByteArray bytes = MonitoredApp::encodeList(apps);
    QString error;
    const std::optional<QList<MonitoredApp>> decoded = MonitoredApp::decodeList(bytes, &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    EXPECT_EQ(*decoded, apps);

    for (const MonitoredApp& app : apps)
        EXPECT_EQ(MonitoredApp::fromJson(app.toJson()), app);

    EXPECT_EQ(MonitoredApp::encodeList({}), QByteArray("[]"));
    EXPECT_EQ(MonitoredApp::decodeList("[]"), QList<MonitoredApp>());
}

TEST(MonitoredAppCoding, StoredFormIsCompactUtf8WithTheSevenKeys)
{
    MonitoredApp app = sampleApp();
    app.name = QString::fromUtf8("Caf\xC3\xA9");
    const QByteArray bytes = MonitoredApp::encodeList({app});
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains(": "));
    EXPECT_TRUE(bytes.contains("Caf\xC3\xA9")) << "non-ASCII text is written as UTF-8, not escaped";

    const json stored = json::parse(bytes.toStdString());
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], json::parse(R"({"id":"app-1a2b3c4d","name":"Café","projectId":" 123 ",
        "hostFilter":"shop.example.com","accent":"mint","landmark":"observatory","isEnabled":true})"));
}

TEST(MonitoredAppCoding, DecodesKnownKeysAndIgnoresOthers)
{
    json object = sampleObject();
    object["addedLater"] = {1, 2, 3};
    const std::optional<QList<MonitoredApp>> decoded = MonitoredApp::decodeList(listOf(object));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_EQ(decoded->first(),
        (MonitoredApp {QStringLiteral("app-1a2b3c4d"), QStringLiteral("Shop"), QStringLiteral("123"), QString(),
            AppAccentColor::coral, AppLandmarkStyle::rocket, false}));
}

TEST(MonitoredAppCoding, EveryMissingKeyFails)
{
    for (const char* key : {"id", "name", "projectId", "hostFilter", "accent", "landmark", "isEnabled"}) {
        json object = sampleObject();
        object.erase(key);
        QString error;
        EXPECT_EQ(MonitoredApp::decodeList(listOf(object), &error), std::nullopt) << key;
        EXPECT_TRUE(error.contains(QLatin1String(key))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String("missing"))) << error.toStdString();
    }
}

TEST(MonitoredAppCoding, WrongValuesFail)
{
    const struct
    {
        const char* key;
        json value;
        const char* reason;
    } rows[] = {
        {"id", 1, "not a string"},
        {"name", nullptr, "not a string"},
        {"projectId", 123, "not a string"}, // the service's ids are numbers; ours are text
        {"hostFilter", false, "not a string"},
        {"accent", 0, "not a string"},
        {"landmark", json::array(), "not a string"},
        {"isEnabled", "true", "not a boolean"},
        {"isEnabled", 1, "not a boolean"},
        {"isEnabled", nullptr, "not a boolean"},
        {"accent", "purple", "accent"},
        {"accent", "Coral", "accent"},
        {"accent", "", "accent"},
        {"landmark", "castle", "landmark"},
        {"landmark", "Rocket", "landmark"},
    };
    for (const auto& row : rows) {
        json object = sampleObject();
        object[row.key] = row.value;
        QString error;
        EXPECT_EQ(MonitoredApp::decodeList(listOf(object), &error), std::nullopt) << row.key << " " << row.value;
        EXPECT_TRUE(error.contains(QLatin1String(row.reason)) && error.contains(QLatin1String(row.key)))
            << error.toStdString();
        if (row.value.is_string() && !row.value.get<std::string>().empty()) {
            EXPECT_FALSE(error.contains(QString::fromStdString(row.value.get<std::string>())))
                << "the stored value is not echoed: " << error.toStdString();
        }
    }
}

TEST(MonitoredAppCoding, MalformedDocumentsFail)
{
    const QByteArray good = listOf(sampleObject());
    const struct
    {
        QByteArray bytes;
        const char* reason;
    } rows[] = {
        {QByteArray(), "not valid JSON"},
        {"[", "not valid JSON"},
        {"[{]", "not valid JSON"},
        {"[] []", "not valid JSON"},
        {good + "x", "not valid JSON"},
        {"{}", "not a JSON array"},
        {"null", "not a JSON array"},
        {"\"[]\"", "not a JSON array"},
        {"[1]", "island 0: island is not a JSON object"},
        {"[null]", "island 0: island is not a JSON object"},
        {"[[]]", "island 0: island is not a JSON object"},
        // One broken island loses the whole list rather than quietly dropping it.
        {"[" + good.mid(1, good.size() - 2) + ",{}]", "island 1: missing key"},
        // Ill-formed UTF-8: a stray byte, an overlong "/", an encoded surrogate, a lone escaped surrogate.
        {QByteArray(good).replace("Shop", "Sh\xFFp"), "not valid JSON"},
        {QByteArray(good).replace("Shop", "Sh\xC0\xAFp"), "not valid JSON"},
        {QByteArray(good).replace("Shop", "Sh\xED\xA0\x80p"), "not valid JSON"},
        {QByteArray(good).replace("Shop", "Sh\\ud800p"), "not valid JSON"},
        {QByteArray("[\0]", 3), "not valid JSON"},
    };
    for (const auto& row : rows) {
        QString error;
        EXPECT_EQ(MonitoredApp::decodeList(row.bytes, &error), std::nullopt) << row.bytes.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(row.reason))) << error.toStdString();
    }
}

TEST(MonitoredAppCoding, FromJsonRejectsTextThatIsNotUtf8)
{
    // A document built in memory skips the parser's check, so the record checks its own strings.
    json object = sampleObject();
    object["name"] = std::string("Sh\xFFp");
    QString error;
    EXPECT_EQ(MonitoredApp::fromJson(object, &error), std::nullopt);
    EXPECT_EQ(error, QStringLiteral("key \"name\" is not valid UTF-8"));
}
