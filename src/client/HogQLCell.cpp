/*
 * Converts JSON values into typed cells and cells into text. The factories store each value in a
 * variant at a fixed index, kind() reads that index back, and the payload getters return a default
 * when the kind differs. stringValue renders the cell held, leaving doubles to
 * shortestRoundTripText.
 */
#include "client/HogQLCell.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace tidewick {

HogQLCell HogQLCell::fromString(QString text)
{
    // The index names the alternative outright, so no conversion between bool, integer and double
    // can choose another one.
    return HogQLCell(Value(std::in_place_index<0>, std::move(text)));
}

HogQLCell HogQLCell::fromInteger(std::int64_t value)
{
    return HogQLCell(Value(std::in_place_index<1>, value));
}

HogQLCell HogQLCell::fromFloating(double value)
{
    return HogQLCell(Value(std::in_place_index<2>, value));
}

HogQLCell HogQLCell::fromBoolean(bool value)
{
    return HogQLCell(Value(std::in_place_index<3>, value));
}

HogQLCell HogQLCell::fromJson(const nlohmann::json& value)
{
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null:
        return null();
    case Type::string: {
        const auto& text = value.get_ref<const std::string&>();
        return fromString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    case Type::number_integer:
        return fromInteger(value.get<std::int64_t>());
    // The JSON parser gives non-negative integers this type, so a plain 42 comes through here and
    // still ends as an integer cell.
    case Type::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // Ids above the signed range still arrive as numbers; they keep their magnitude as a double.
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return fromInteger(static_cast<std::int64_t>(number));
        // For example, 9223372036854775808, one above the signed maximum, later reads as
        // "9.223372036854776e+18".
        return fromFloating(static_cast<double>(number));
    }
    case Type::number_float:
        return fromFloating(value.get<double>());
    case Type::boolean:
        return fromBoolean(value.get<bool>());
    case Type::array:
    case Type::object:
    case Type::binary:
    case Type::discarded:
        break;
    }
    return null();
}

HogQLCell::Kind HogQLCell::kind() const
{
    // The cast holds only while Kind and the variant list their cases in the same order; change
    // both together.
    return static_cast<Kind>(m_value.index());
}

QString HogQLCell::stringPayload() const
{
    const auto* text = std::get_if<0>(&m_value);
    return text ? *text : QString();
}

std::int64_t HogQLCell::integerPayload() const
{
    const auto* number = std::get_if<1>(&m_value);
    return number ? *number : 0;
}

double HogQLCell::floatingPayload() const
{
    const auto* number = std::get_if<2>(&m_value);
    return number ? *number : 0.0;
}

bool HogQLCell::booleanPayload() const
{
    const auto* flag = std::get_if<3>(&m_value);
    return flag ? *flag : false;
}

std::optional<QString> HogQLCell::stringValue() const
{
    switch (kind()) {
    case Kind::string: {
        const QString& text = std::get<0>(m_value);
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    case Kind::integer:
        return QString::number(std::get<1>(m_value));
    case Kind::floating:
        return shortestRoundTripText(std::get<2>(m_value));
    case Kind::boolean:
        return std::get<3>(m_value) ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::null:
        break;
    }
    return std::nullopt;
}

QString shortestRoundTripText(double value)
{
    // Handled first so that the spelling of these values does not depend on the library's
    // to_chars.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // to_chars without a precision gives the shortest digits that read back exactly, in the chosen notation.
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero needs its own test, as it lies below 1e-4 but should read "0.0", not "0e+00".
    const bool fixed = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto [end, ec] = std::to_chars(
        buffer, buffer + sizeof buffer, value, fixed ? std::chars_format::fixed : std::chars_format::scientific);
    if (ec != std::errc())
        return QString::number(value, 'g', 17);

    QString text = QString::fromLatin1(buffer, end - buffer);
    // Keeps whole doubles distinct from integer cells: 3.0 is written as "3" and becomes "3.0".
    // Exponent forms such as "1e+16" stay as they are.
    if (fixed && !text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

} // namespace tidewick
