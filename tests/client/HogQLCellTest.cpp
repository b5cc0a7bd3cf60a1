/*
 * Checks how a cell takes its type from parsed JSON and how it reads back as text. Two tests walk
 * tables of cases and name the current row in a trace, so a failure in one row still lets the
 * following rows run. The third test sends random doubles through the text form and back, covering
 * values that the tables do not list.
 */
#include "client/HogQLCell.h"

#include "WirePrinters.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using namespace tidewick;

namespace {

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

struct DecodeCase
{
    const char* json;
    HogQLCell expected;
};

TEST(HogQLCell, DecodesEveryJsonTypeInTheDocumentedOrder)
{
    // The JSON library holds 9223372036854775808 as an unsigned integer but 18446744073709551616
    // already as a double, so the oversized rows reach the same kind of cell by two routes. Arrays
    // and objects become null cells rather than errors.
    const DecodeCase cases[] = {
        {"null", HogQLCell::null()},
        {R"("abc")", HogQLCell::fromString(QStringLiteral("abc"))},
        {R"("")", HogQLCell::fromString(QString())},
        {R"("ünï😀")", HogQLCell::fromString(QStringLiteral("ünï😀"))},
        {"0", HogQLCell::fromInteger(0)},
        {"-42", HogQLCell::fromInteger(-42)},
        {"9223372036854775807", HogQLCell::fromInteger(int64Max)},
        {"-9223372036854775808", HogQLCell::fromInteger(int64Min)},
        // Past the signed 64-bit range an integer keeps its magnitude as a double.
        {"9223372036854775808", HogQLCell::fromFloating(9223372036854775808.0)},
        {"18446744073709551615", HogQLCell::fromFloating(18446744073709551615.0)},
        {"18446744073709551616", HogQLCell::fromFloating(18446744073709551616.0)},
        {"-9223372036854775809", HogQLCell::fromFloating(-9223372036854775809.0)},
        // A number written with a fraction or an exponent is a double even when it is integral.
        {"1.0", HogQLCell::fromFloating(1.0)},
        {"1.5", HogQLCell::fromFloating(1.5)},
        {"1e3", HogQLCell::fromFloating(1000.0)},
        {"-0.0", HogQLCell::fromFloating(-0.0)},
        {"true", HogQLCell::fromBoolean(true)},
        {"false", HogQLCell::fromBoolean(false)},
        {"[]", HogQLCell::null()},
        {"[1, 2]", HogQLCell::null()},
        {R"({"a": 1})", HogQLCell::null()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(HogQLCell::fromJson(nlohmann::json::parse(c.json)), c.expected);
    }
}

struct TextCase
{
    HogQLCell cell;
    // No value means the cell has no text, which holds for an empty string as well as for null; a
    // single space still counts as text.
    std::optional<QString> expected;
};

TEST(HogQLCell, ReadsAsText)
{
    const auto text = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
    // Doubles keep a mark of their type: 1.0 reads "1.0", where the integer would read "1". Fixed
    // notation reaches down to 0.0001 and up to 1e15; 0.00001 and 1e16 switch to an exponent of at
    // least two digits.
    const TextCase cases[] = {
        {HogQLCell::fromString(QStringLiteral("abc")), text("abc")},
        {HogQLCell::fromString(QStringLiteral(" ")), text(" ")},
        {HogQLCell::fromString(QString()), std::nullopt},
        {HogQLCell::fromInteger(0), text("0")},
        {HogQLCell::fromInteger(-42), text("-42")},
        {HogQLCell::fromInteger(int64Min), text("-9223372036854775808")},
        {HogQLCell::fromInteger(int64Max), text("9223372036854775807")},
        {HogQLCell::fromFloating(1.0), text("1.0")},
        {HogQLCell::fromFloating(100.0), text("100.0")},
        {HogQLCell::fromFloating(0.0), text("0.0")},
        {HogQLCell::fromFloating(-0.0), text("-0.0")},
        {HogQLCell::fromFloating(1.5), text("1.5")},
        {HogQLCell::fromFloating(-0.5), text("-0.5")},
        {HogQLCell::fromFloating(0.1), text("0.1")},
        {HogQLCell::fromFloating(1.0 / 3.0), text("0.3333333333333333")},
        {HogQLCell::fromFloating(0.0001), text("0.0001")},
        {HogQLCell::fromFloating(0.00001), text("1e-05")},
        {HogQLCell::fromFloating(1e15), text("1000000000000000.0")},
        {HogQLCell::fromFloating(1e16), text("1e+16")},
        {HogQLCell::fromFloating(9223372036854775808.0), text("9.223372036854776e+18")},
        {HogQLCell::fromFloating(std::numeric_limits<double>::infinity()), text("inf")},
        {HogQLCell::fromBoolean(true), text("true")},
        {HogQLCell::fromBoolean(false), text("false")},
        {HogQLCell::null(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.cell));
        EXPECT_EQ(c.cell.stringValue(), c.expected);
    }
}

TEST(HogQLCell, DoubleTextReadsBackAsTheSameNumber)
{
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(20240501);
    for (int i = 0; i < 20000; ++i) {
        // Random bits, unlike random numbers from a range, reach tiny, huge and negative doubles
        // alike.
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // NaN never equals itself, and "inf" has neither a point nor an "e", so both checks below
        // would fail on such values.
        if (!std::isfinite(value))
            continue;
        const QByteArray text = shortestRoundTripText(value).toLatin1();
        ASSERT_EQ(std::strtod(text.constData(), nullptr), value) << text.constData();
        // Fixed notation always carries a decimal point, so the text never reads as an integer.
        ASSERT_TRUE(text.contains('.') || text.contains('e')) << text.constData();
    }
}

} // namespace
