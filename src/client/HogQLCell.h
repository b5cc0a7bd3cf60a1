#pragma once

// One cell of a HogQL result row. The service sends whatever JSON type the column holds, so a cell
// keeps the type it arrived with and is read as text only where an event field needs it.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace tidewick {

class HogQLCell
{
public:
    // `int`, `double` and `bool` are keywords in C++, hence the longer case names.
    enum class Kind
    {
        string,
        integer,
        floating,
        boolean,
        null
    };

    /// A null cell.
    HogQLCell() = default;

    /// A text cell.
    static HogQLCell fromString(QString text);
    /// A signed 64-bit integer cell.
    static HogQLCell fromInteger(std::int64_t value);
    /// A 64-bit floating-point cell.
    static HogQLCell fromFloating(double value);
    /// A flag cell.
    static HogQLCell fromBoolean(bool value);
    /// A null cell.
    static HogQLCell null() { return {}; }

    /// Decodes one JSON value: null, string, integer that fits in 64 signed bits, any other number, flag,
    /// and null for arrays and objects; never fails.
    static HogQLCell fromJson(const nlohmann::json& value);

    /// Which type the cell holds.
    Kind kind() const;
    /// The text of a string cell; empty for other kinds.
    QString stringPayload() const;
    /// The number of an integer cell; 0 for other kinds.
    std::int64_t integerPayload() const;
    /// The number of a floating-point cell; 0 for other kinds.
    double floatingPayload() const;
    /// The flag of a boolean cell; false for other kinds.
    bool booleanPayload() const;

    /// The cell as text: the string unless empty, decimal digits, the shortest round-trip form of a
    /// double with a decimal point ("1.0"), "true"/"false"; no value for null and for an empty string.
    std::optional<QString> stringValue() const;

    bool operator==(const HogQLCell&) const = default;

private:
    // Index order follows Kind.
    using Value = std::variant<QString, std::int64_t, double, bool, std::monostate>;

    explicit HogQLCell(Value value)
        : m_value(std::move(value))
    { }

    Value m_value = std::monostate {};
};

/// The shortest decimal text that reads back as `value`: fixed notation with at least one fraction
/// digit for magnitudes from 1e-4 up to 1e16, exponent notation outside ("1e+16", "1.5e-05").
QString shortestRoundTripText(double value);

} // namespace tidewick
