/*
 * Follows an answer through its two stages: decodeHogQLResults turns the body into rows of cells
 * or an error text, and eventFromRow turns one row into an event or drops it. The mapping tests
 * share a fixture with a sample app, a set of ignored names and a fixed current time, so no result
 * depends on the real clock. The last two tests feed oversized input to each stage and check the
 * limits on what comes out.
 */
#include "client/HogQLResponse.h"

#include "client/TimestampParser.h"

#include "WirePrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tidewick;
using namespace std::chrono_literals;

namespace {

using Row = QList<HogQLCell>;

HogQLCell s(const char* text)
{
    return HogQLCell::fromString(QString::fromUtf8(text));
}

// The unnamed namespace keeps this type apart from the one of the same name in the cell tests, so
// both can be linked into one program.
struct DecodeCase
{
    const char* name;
    QByteArray body;
    std::optional<QList<Row>> rows; // expected rows, or
    const char* errorPart = nullptr; // a part of the expected error text
};

TEST(HogQLResponse, DecodesResultsOrDescribesTheFault)
{
    // "columns" may be missing or null, but when given it must be an array of strings. Rows may
    // differ in length, and an empty row is kept as a row. The index in an error counts from zero:
    // in [[], 3] the faulty row is "results"[1].
    const DecodeCase cases[] = {
        {"empty results", R"({"results": []})", QList<Row> {}},
        {"every cell type", R"({"columns": ["a"], "results": [["x", 7, 1.5, true, null, [1], {"k": 2}], []]})",
            QList<Row> {{s("x"), HogQLCell::fromInteger(7), HogQLCell::fromFloating(1.5), HogQLCell::fromBoolean(true),
                            HogQLCell::null(), HogQLCell::null(), HogQLCell::null()},
                {}}},
        {"null columns and other keys", R"({"columns": null, "types": [], "hasMore": false, "results": [["u"]]})",
            QList<Row> {{s("u")}}},
        {"results missing", R"({"columns": []})", std::nullopt, "The key \"results\" is missing."},
        {"results null", R"({"results": null})", std::nullopt, "\"results\" is not an array of rows."},
        {"results an object", R"({"results": {}})", std::nullopt, "\"results\" is not an array of rows."},
        {"row not an array", R"({"results": [[], 3]})", std::nullopt, "\"results\"[1] is not an array of cells."},
        {"columns of numbers", R"({"columns": [1], "results": []})", std::nullopt, "\"columns\""},
        {"columns a string", R"({"columns": "a", "results": []})", std::nullopt, "\"columns\""},
        {"top level array", "[]", std::nullopt, "The answer is not a JSON object."},
        {"empty body", "", std::nullopt, "parse error"},
        {"cut short", R"({"results": [["a")", std::nullopt, "parse error"},
        {"invalid UTF-8 in a cell", "{\"results\": [[\"\xff\"]]}", std::nullopt, "parse error"},
        {"trailing garbage", R"({"results": []} x)", std::nullopt, "parse error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeHogQLResults(c.body);
        if (c.rows) {
            // Stops at an unexpected error, with its text, before the value is read.
            ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
            EXPECT_EQ(decoded.value(), *c.rows);
        } else {
            ASSERT_FALSE(decoded.ok());
            EXPECT_TRUE(decoded.error().contains(QString::fromUtf8(c.errorPart))) << decoded.error().toStdString();
            // The JSON library opens its exception messages with a "[json.exception...]" tag,
            // which must not reach the error text.
            EXPECT_FALSE(decoded.error().contains(QLatin1String("json.exception"))) << decoded.error().toStdString();
        }
    }
}

class RowMapping : public testing::Test
{
protected:
    RowMapping()
    {
        m_app.id = QStringLiteral("app-0000beef");
        m_app.name = QStringLiteral("Shop");
        // Padded on purpose: map passes "42" separately, and the finished event must carry that
        // form rather than this one.
        m_app.projectId = QStringLiteral(" 42 ");
    }

    std::optional<PostHogEvent> map(const Row& row, const MonitoredApp& app) const
    {
        return eventFromRow(row, app, QStringLiteral("42"), m_ignored, m_now);
    }
    std::optional<PostHogEvent> map(const Row& row) const { return map(row, m_app); }

    // The event of a four-cell row with uuid "u1", all optional fields absent.
    PostHogEvent bareEvent() const
    {
        PostHogEvent e;
        // The app id is put in front of both the event id and the distinct id, joined by a colon.
        e.id = QStringLiteral("app-0000beef:u1");
        e.appId = QStringLiteral("app-0000beef");
        e.appName = QStringLiteral("Shop");
        e.projectId = QStringLiteral("42");
        e.eventName = QStringLiteral("$pageview");
        e.timestamp = m_stamp;
        e.distinctId = QStringLiteral("app-0000beef:visitor");
        return e;
    }

    // The six-digit fraction names the same instant as the ".25" in m_stamp, so both spellings
    // must parse to equal time points.
    static Row bareRow() { return {s("u1"), s("$pageview"), s("2024-05-01T12:00:00.250000Z"), s("visitor")}; }

    MonitoredApp m_app;
    QSet<QString> m_ignored {QStringLiteral("$autocapture")};
    // Has to lie after the 2024 stamp and before the 2099 one used further down, because a stamp
    // later than this is replaced by it.
    TimePoint m_now = TimePoint(1'800'000'000s);
    TimePoint m_stamp = *parseTimestamp(QStringLiteral("2024-05-01T12:00:00.25Z"));
};

TEST_F(RowMapping, FullRowFillsEveryFieldAndIgnoresExtraCells)
{
    Row row = bareRow();
    // These fill the optional positions 4 to 10; the last cell lands at index 11, past the final
    // one that is read.
    row << s("/pricing") << s("https://shop.example/pricing") << s("DE") << s("Mac OS X") << s("Desktop") << s("sess-1")
        << s("person-9") << s("cell 11 is not read");

    PostHogEvent expected = bareEvent();
    expected.pathname = QStringLiteral("/pricing");
    expected.currentURL = QStringLiteral("https://shop.example/pricing");
    expected.countryCode = QStringLiteral("DE");
    expected.os = QStringLiteral("Mac OS X");
    expected.deviceType = QStringLiteral("Desktop");
    expected.sessionId = QStringLiteral("sess-1");
    expected.personId = QStringLiteral("person-9");
    EXPECT_EQ(map(row), expected);
}

TEST_F(RowMapping, EdgeCases)
{
    struct Case
    {
        const char* name;
        Row row;
        std::function<void(PostHogEvent&)> expect; // null: the row is dropped
    };
    // A local copy lets the lambdas capture the value itself instead of the fixture.
    const TimePoint now = m_now;
    // The first four cells are required, and a null or empty one drops the row. A timestamp that
    // is present but unreadable keeps the row and takes the current time instead. That includes
    // the number 1714564800: it is the sample instant in seconds, but numbers are not read that
    // way. Optional cells are more lenient: null or empty leaves the field unset, and other types
    // are stored as their text, so 7 becomes "7".
    const Case cases[] = {
        {"exactly four cells", bareRow(), [](PostHogEvent&) {}},
        {"numeric uuid", {HogQLCell::fromInteger(12345), s("$pageview"), s("2024-05-01T12:00:00.25Z"), s("visitor")},
            [](PostHogEvent& e) { e.id = QStringLiteral("app-0000beef:12345"); }},
        {"unreadable timestamp", {s("u1"), s("$pageview"), s("yesterday"), s("visitor")},
            [now](PostHogEvent& e) { e.timestamp = now; }},
        {"numeric timestamp", {s("u1"), s("$pageview"), HogQLCell::fromInteger(1714564800), s("visitor")},
            [now](PostHogEvent& e) { e.timestamp = now; }},
        {"null and empty optional cells", bareRow() << HogQLCell::null() << s("") << s("US"),
            [](PostHogEvent& e) { e.countryCode = QStringLiteral("US"); }},
        {"optional cells of other types", bareRow() << HogQLCell::fromInteger(7) << HogQLCell::fromBoolean(true),
            [](PostHogEvent& e) {
                e.pathname = QStringLiteral("7");
                e.currentURL = QStringLiteral("true");
            }},
        {"ignored names match exactly", {s("u1"), s("$Autocapture"), s("2024-05-01T12:00:00.25Z"), s("visitor")},
            [](PostHogEvent& e) { e.eventName = QStringLiteral("$Autocapture"); }},
        {"ignored event", {s("u1"), s("$autocapture"), s("2024-05-01T12:00:00.25Z"), s("visitor")}, nullptr},
        {"three cells", {s("u1"), s("$pageview"), s("2024-05-01T12:00:00.25Z")}, nullptr},
        {"no cells", {}, nullptr},
        {"empty event name", {s("u1"), s(""), s("2024-05-01T12:00:00.25Z"), s("visitor")}, nullptr},
        {"null uuid", {HogQLCell::null(), s("$pageview"), s("2024-05-01T12:00:00.25Z"), s("visitor")}, nullptr},
        {"null timestamp", {s("u1"), s("$pageview"), HogQLCell::null(), s("visitor")}, nullptr},
        {"empty distinct id", {s("u1"), s("$pageview"), s("2024-05-01T12:00:00.25Z"), s("")}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PostHogEvent> event = map(c.row);
        // A function built from nullptr tests as false, which marks the rows that must give no
        // event.
        if (!c.expect) {
            EXPECT_EQ(event, std::nullopt);
            continue;
        }
        // Each case edits only what differs from the plain event, so an unintended change in
        // another field also fails.
        PostHogEvent expected = bareEvent();
        c.expect(expected);
        EXPECT_EQ(event, expected);
    }
}

// The same row is mapped for two apps. Without the app id in front, both events would be "u1" and
// both visitors "visitor", and they could be taken for one.
TEST_F(RowMapping, SameServiceEventOnTwoIslandsGivesTwoIdentities)
{
    MonitoredApp other = m_app;
    other.id = QStringLiteral("app-0000cafe");
    const auto first = map(bareRow());
    const auto second = map(bareRow(), other);
    // Both must exist before the comparisons below dereference them.
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    EXPECT_NE(first->distinctId, second->distinctId);
    EXPECT_EQ(second->distinctId, QStringLiteral("app-0000cafe:visitor"));
}

} // namespace

TEST_F(RowMapping, TextsFromOutsideAreCutToOneLineAndFutureStampsCountAsNow)
{
    Row row = bareRow();
    // Cell 1 is the event name, which is cut to 200 characters, while the URL in cell 5 may keep
    // 2,000. Overlong text shortens the field and does not drop the row.
    row[1] = s(std::string(1'000'000, 'E').c_str());
    row[2] = s("2099-01-01T00:00:00Z");
    row << s("/a\nForged: line") << s(std::string(10'000, 'u').c_str());
    const auto event = map(row);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventName.size(), 200);
    EXPECT_EQ(event->timestamp, m_now) << "a visitor's clock running ahead never keeps the panel live";
    // The line break becomes two visible characters, a backslash and an "n", so the text cannot
    // start a new line where it is shown.
    EXPECT_EQ(event->pathname, QStringLiteral("/a\\nForged: line"));
    EXPECT_EQ(event->currentURL->size(), 2'000);

    // Ids are compared and linked, so a strange one is no id at all rather than an altered one.
    for (const std::string& badId : {std::string("u1\n"), std::string(201, 'i')}) {
        // One id ends in a line break and the other is 201 characters long; either drops the whole
        // row.
        Row odd = bareRow();
        odd[0] = s(badId.c_str());
        EXPECT_FALSE(map(odd)) << badId.size();
        // Starts again from a good row, so that this time only the distinct id in cell 3 can be
        // the reason for the drop.
        odd = bareRow();
        odd[3] = s(badId.c_str());
        EXPECT_FALSE(map(odd)) << badId.size();
    }
}

TEST(HogQLResponse, AHostileAnswerIsReadWithinBounds)
{
    std::string many = R"({"columns":["uuid"],"results":[)";
    for (int i = 0; i < 10'000; ++i)
        many += (i ? "," : "") + std::string(R"(["u","e","t","d"])");
    many += "]}";
    // Ten thousand well-formed rows are no error: the decoder reports success and keeps the first
    // 100 at most.
    const auto rows = decodeHogQLResults(QByteArray::fromStdString(many));
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.value().size(), 100) << "surplus rows are dropped while parsing";

    // An endless string cut off: the parser's message would quote all of it.
    const auto endless = decodeHogQLResults(QByteArray(R"({"results":[[")") + QByteArray(1'000'000, 'A'));
    ASSERT_FALSE(endless.ok());
    // The limit covers the complete error text, however long the input was.
    EXPECT_LE(endless.error().size(), 160);
}
