/*
 * Runs a small subset of SELECT over events held in memory: plain columns or one distinct count,
 * AND-ed conditions, one ORDER BY field and a LIMIT. The text goes through tokenize() and then a
 * recursive-descent parser that fills a HogQLSelect; run() later filters, sorts, cuts and projects
 * one project's events. Because parsing and running are apart, one parsed query can run with
 * different placeholder values, times and zones. print() writes the query back out in two dialects
 * from the same parsed members. Errors travel as text in a Result, and the first one ends the
 * work.
 */
#include "sim/HogQLSelect.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

namespace tidewick::sim {

namespace {

// One lexical piece with the place where it starts, which error messages quote. The default kind
// is end, so a default token serves as the end marker that tokenize() appends.
struct Token
{
    enum class Kind
    {
        word,
        number,
        string,
        placeholder,
        symbol,
        end,
    };
    Kind kind = Kind::end;
    // The word, digits or symbol as written, a string with its escapes resolved, or a
    // placeholder's name without braces; empty for the end.
    std::string text;
    // Line and column count from 1. The column counts bytes, so a multi-byte character moves it by
    // more than one.
    int line = 1;
    int column = 1;
};

// A dollar sign may start a word, so a property name such as $os reads as one token. The cast is
// needed because the character functions are undefined for a negative char.
bool isWordStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

bool isWordChar(char c)
{
    return isWordStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

// Compares in place, without lowercase copies. Both texts must end together, so "AND" does not
// match "ANDY".
bool equalsIgnoringCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

std::string syntaxError(const Token& at, const std::string& message)
{
    return "Syntax error at line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " + message;
}

// The end token has no text to quote, so it is named in words.
std::string describe(const Token& token)
{
    return token.kind == Token::Kind::end ? std::string("end of input") : "'" + token.text + "'";
}

// Cuts the text into tokens in one pass, with one branch for each kind of first character. A
// successful result ends with an end token even for empty text, and the parser's peek() depends on
// that.
Result<std::vector<Token>, std::string> tokenize(const std::string& text)
{
    std::vector<Token> tokens;
    int line = 1;
    int column = 1;
    std::size_t i = 0;
    // The only place that moves i, so line and column stay in step with it. The branches measure a
    // token first and then advance over it.
    auto advance = [&](std::size_t count) {
        for (std::size_t k = 0; k < count && i < text.size(); ++k, ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
    };
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            advance(1);
            continue;
        }
        // Tested ahead of the symbols, or a comment would read as two minus signs.
        if (text.compare(i, 2, "--") == 0) {
            while (i < text.size() && text[i] != '\n')
                advance(1);
            continue;
        }
        // The start is noted before anything is consumed, so an unterminated string is reported at
        // its opening quote.
        Token token;
        token.line = line;
        token.column = column;
        if (isWordStart(c)) {
            std::size_t end = i;
            while (end < text.size() && isWordChar(text[end]))
                ++end;
            token.kind = Token::Kind::word;
            token.text = text.substr(i, end - i);
            advance(end - i);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Digits only: 1.5 becomes the three tokens 1, . and 5, and a sign is a symbol of its
            // own.
            std::size_t end = i;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            token.kind = Token::Kind::number;
            token.text = text.substr(i, end - i);
            advance(end - i);
        } else if (c == '\'') {
            std::string value;
            advance(1);
            bool closed = false;
            while (i < text.size()) {
                const char d = text[i];
                // A backslash makes n and t a line break and a tab and takes any other character
                // as it is; two quotes in a row stand for one. So 'it\'s' and 'it''s' both give
                // it's. A backslash that ends the whole text is kept, and the literal then fails
                // as unterminated.
                if (d == '\\' && i + 1 < text.size()) {
                    const char e = text[i + 1];
                    value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    advance(2);
                } else if (d == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
                    value += '\'';
                    advance(2);
                } else if (d == '\'') {
                    advance(1);
                    closed = true;
                    break;
                } else {
                    value += d;
                    advance(1);
                }
            }
            if (!closed)
                return Result<std::vector<Token>, std::string>::failure(
                    syntaxError(token, "unterminated string literal"));
            token.kind = Token::Kind::string;
            token.text = value;
        } else if (c == '{') {
            // Spaces may pad the name, so { since } gives the placeholder since; tabs and line
            // breaks may not, and an empty name is refused.
            std::size_t end = i + 1;
            while (end < text.size() && text[end] == ' ')
                ++end;
            const std::size_t nameStart = end;
            while (end < text.size() && isWordChar(text[end]))
                ++end;
            const std::size_t nameEnd = end;
            while (end < text.size() && text[end] == ' ')
                ++end;
            if (nameEnd == nameStart || end >= text.size() || text[end] != '}')
                return Result<std::vector<Token>, std::string>::failure(
                    syntaxError(token, "a placeholder is written {name}"));
            token.kind = Token::Kind::placeholder;
            token.text = text.substr(nameStart, nameEnd - nameStart);
            // end stands on the closing brace, so the length covers both braces: for {id} at
            // position 0, end is 3 and 4 bytes are passed.
            advance(end + 1 - i);
        } else {
            // The first match wins, so the two-character symbols have to come first; otherwise >=
            // would be read as > and =.
            static const char* const symbols[]
                = {"!=", "<>", ">=", "<=", "==", "=", ">", "<", "(", ")", ",", ".", "-", "+", "*", ";"};
            for (const char* symbol : symbols) {
                if (text.compare(i, std::char_traits<char>::length(symbol), symbol) == 0) {
                    token.text = symbol;
                    break;
                }
            }
            if (token.text.empty())
                return Result<std::vector<Token>, std::string>::failure(
                    syntaxError(token, "unexpected character '" + std::string(1, c) + "'"));
            token.kind = Token::Kind::symbol;
            advance(token.text.size());
        }
        tokens.push_back(std::move(token));
    }
    // The end marker sits just past the text, which is where an "end of input" error points.
    Token end;
    end.line = line;
    end.column = column;
    tokens.push_back(end);
    return Result<std::vector<Token>, std::string>::success(std::move(tokens));
}

// Takes the singular or the plural in any case, so day and DAYS both give 24 hours. Any other
// unit, MONTH for one, gives nothing, and parseCondition() reports it.
std::optional<std::chrono::microseconds> unitLength(const std::string& unit)
{
    using namespace std::chrono;
    static const std::pair<const char*, microseconds> units[] = {
        {"SECOND", seconds(1)},
        {"MINUTE", minutes(1)},
        {"HOUR", hours(1)},
        {"DAY", days(1)},
        {"WEEK", weeks(1)},
    };
    for (const auto& [name, length] : units) {
        if (equalsIgnoringCase(unit, name) || equalsIgnoringCase(unit, (std::string(name) + "S").c_str()))
            return length;
    }
    return std::nullopt;
}

// A string comes back without quotes and anything else as compact JSON, so 5 becomes the text 5.
// Invalid UTF-8 inside is replaced, because dump() would otherwise throw on it.
std::string propertyText(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>()
                             : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A column's value for one event, as the service answers it: properties come back as text (the
// service stores them as JSON and extracts strings), missing ones as null.
nlohmann::json valueOf(const HogQLSelect::Field& field, const SimEvent& event, const SimTimeZone& zone)
{
    using Kind = HogQLSelect::FieldKind;
    switch (field.kind) {
    case Kind::uuid:
        return event.uuid;
    case Kind::event:
        return event.event;
    case Kind::timestamp:
        return zone.format(event.timestamp);
    case Kind::distinctId:
        return event.distinctId;
    case Kind::personId:
        return event.personId ? nlohmann::json(*event.personId) : nlohmann::json(nullptr);
    case Kind::properties:
        return propertyText(event.properties);
    case Kind::property: {
        // Goes down one key per path part. A missing key, or a step into something that is not an
        // object, gives null. For properties.a.b on {"a":{"b":3}} the answer is the text "3".
        const nlohmann::json* node = &event.properties;
        for (const auto& key : field.path) {
            if (!node->is_object() || !node->contains(key))
                return nullptr;
            node = &(*node)[key];
        }
        // A stored JSON null has to be caught here, or it would come back as the text "null" and
        // count as a value.
        if (node->is_null())
            return nullptr;
        return propertyText(*node);
    }
    case Kind::distinctCount:
        // Computed over the matching rows as a whole, never per event.
        return nullptr;
    }
    return nullptr;
}

// Only booleans and the exact lowercase texts count. "True" or 1 gives nothing, which
// looselyEqual() treats as unequal.
std::optional<bool> asBool(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "true")
            return true;
        if (text == "false")
            return false;
    }
    return std::nullopt;
}

// Equality as the comparison of a property text with a constant behaves: booleans against "true" and
// "false", numbers by value, everything else by its text.
bool looselyEqual(const nlohmann::json& a, const nlohmann::json& b)
{
    // One boolean side is enough to take this path: true equals "true", while true against "1" has
    // no second boolean and is unequal.
    if (a.is_boolean() || b.is_boolean()) {
        const auto x = asBool(a);
        const auto y = asBool(b);
        return x && y && *x == *y;
    }
    // Properties are text by the time they get here, so two numbers meet when the fallback of a
    // coalesce stands in for a missing property.
    if (a.is_number() && b.is_number())
        return a == b;
    // The constant 5 matches a property stored as 5 or as "5", since both read as the text 5.
    return propertyText(a) == propertyText(b);
}

// Null sorts first, like the service's default NULLS FIRST for ascending order.
bool lessThan(const nlohmann::json& a, const nlohmann::json& b)
{
    // Two nulls give false, as the strict ordering that std::stable_sort requires demands.
    if (a.is_null() || b.is_null())
        return a.is_null() && !b.is_null();
    // Text order holds for numeric properties too, so "10" comes before "9".
    return propertyText(a) < propertyText(b);
}

// Writes a constant so that tokenize() would read the same value back: it's becomes 'it\'s'.
// Numbers, booleans and null are printed bare.
std::string literalText(const nlohmann::json& value)
{
    if (!value.is_string())
        return propertyText(value);
    std::string text = "'";
    for (char c : value.get<std::string>()) {
        if (c == '\'' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + "'";
}

// Expects an operator in the form parseComparison() returns. at() throws for anything else, such
// as the spellings == and <>.
std::string comparisonName(const std::string& op)
{
    static const std::map<std::string, std::string> names = {{"=", "equals"}, {"!=", "notEquals"}, {">", "greater"},
        {">=", "greaterOrEquals"}, {"<", "less"}, {"<=", "lessOrEquals"}};
    return names.at(op);
}

// Lowercases the unit, drops one plural s and capitalises the rest, so DAYS becomes toIntervalDay.
// The unit must not be empty, since the first character is written; print() tests for that before
// it calls.
std::string unitFunction(const std::string& unit)
{
    std::string name;
    for (char c : unit)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty() && name.back() == 's')
        name.pop_back();
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return "toInterval" + name;
}

} // namespace

// Recursive descent over the token list with one shared position. The take methods step on only
// when they match, the expect methods also record an error when they do not, and the parse methods
// for parts set m_error and return nothing. Once one of them fails the caller must stop, and
// parse() hands the recorded text out through failure().
class HogQLSelect::Parser
{
public:
    explicit Parser(std::vector<Token> tokens)
        : m_tokens(std::move(tokens))
    { }

    Result<HogQLSelect, std::string> parse()
    {
        HogQLSelect query;
        if (!expectWord("SELECT"))
            return failure();
        do {
            if (isDistinctCountAhead()) {
                auto counted = parseDistinctCount();
                if (!counted)
                    return failure();
                query.m_distinctOf = counted->first;
                query.m_columns.push_back(counted->second);
                // In a do-while, continue jumps to the condition, so a comma after the count is
                // still taken and a further column is parsed before the check below refuses the
                // mix.
                continue;
            }
            auto field = parseField();
            if (!field)
                return failure();
            query.m_columns.push_back(*field);
        } while (takeSymbol(","));
        // A count stands alone: count(DISTINCT event), uuid is refused, and so are two counts side
        // by side.
        if (query.m_distinctOf && query.m_columns.size() > 1)
            return Result<HogQLSelect, std::string>::failure(
                "Unsupported query: a count next to plain columns needs GROUP BY, which does not run here.");

        if (!expectWord("FROM"))
            return failure();
        const Token& table = peek();
        // The table name is matched with its case, unlike the keywords. Another word is an unknown
        // table, while anything that is not a word is a syntax error with its position.
        if (table.kind != Token::Kind::word || table.text != "events") {
            if (table.kind == Token::Kind::word)
                return Result<HogQLSelect, std::string>::failure("Unknown table \"" + table.text + "\".");
            m_error = syntaxError(table, "expected a table name, found " + describe(table));
            return failure();
        }
        ++m_position;

        if (takeWord("WHERE")) {
            do {
                auto condition = parseCondition();
                if (!condition)
                    return failure();
                query.m_conditions.push_back(std::move(*condition));
            } while (takeWord("AND"));
            // Caught here to give a message of its own; otherwise OR would end in the general
            // "unexpected" error at the end of the query.
            if (peekWord("OR"))
                return Result<HogQLSelect, std::string>::failure(
                    "Unsupported condition: only AND-ed conditions run here.");
        }

        if (takeWord("ORDER")) {
            if (!expectWord("BY"))
                return failure();
            auto field = parseField();
            if (!field)
                return failure();
            query.m_orderBy = *field;
            // Ascending is the default, so a written ASC is read and changes nothing.
            if (takeWord("DESC"))
                query.m_descending = true;
            else
                takeWord("ASC");
        }

        if (takeWord("LIMIT")) {
            const Token& count = peek();
            std::int64_t limit = 0;
            // Parsed before the kind is checked, and the test below needs both: the string '12'
            // parses but has the wrong kind, and digits past 64 bits have the right kind but
            // overflow.
            const auto* begin = count.text.data();
            const auto parsed = std::from_chars(begin, begin + count.text.size(), limit);
            if (count.kind != Token::Kind::number || parsed.ec != std::errc()) {
                m_error = syntaxError(count, "LIMIT needs a whole number, found " + describe(count));
                return failure();
            }
            ++m_position;
            // A limit above the maximum is lowered without an error.
            query.m_limit = std::min(limit, maximumLimit);
        }

        // One closing semicolon is optional; anything after it is an error.
        takeSymbol(";");
        if (peek().kind != Token::Kind::end) {
            m_error = syntaxError(peek(), "unexpected " + describe(peek()));
            return failure();
        }
        return Result<HogQLSelect, std::string>::success(std::move(query));
    }

private:
    // The index is clamped to the last token, so looking ahead near the end yields the end token
    // again. This needs a list that is not empty, which tokenize() provides.
    const Token& peek(std::size_t ahead = 0) const
    {
        return m_tokens[std::min(m_position + ahead, m_tokens.size() - 1)];
    }

    bool peekWord(const char* word, std::size_t ahead = 0) const
    {
        const Token& token = peek(ahead);
        return token.kind == Token::Kind::word && equalsIgnoringCase(token.text, word);
    }

    bool takeWord(const char* word)
    {
        if (!peekWord(word))
            return false;
        ++m_position;
        return true;
    }

    bool takeSymbol(const char* symbol)
    {
        if (peek().kind != Token::Kind::symbol || peek().text != symbol)
            return false;
        ++m_position;
        return true;
    }

    // The keyword in the message is the one the grammar wants, and the position is that of the
    // token found instead, which stays unread.
    bool expectWord(const char* word)
    {
        if (takeWord(word))
            return true;
        m_error = syntaxError(peek(), std::string("expected ") + word + ", found " + describe(peek()));
        return false;
    }

    bool expectSymbol(const char* symbol)
    {
        if (takeSymbol(symbol))
            return true;
        m_error = syntaxError(peek(), std::string("expected '") + symbol + "', found " + describe(peek()));
        return false;
    }

    Result<HogQLSelect, std::string> failure() const { return Result<HogQLSelect, std::string>::failure(m_error); }

    // Looks two tokens ahead without moving. A bare count without a bracket therefore goes on to
    // parseField(), which reports it as a field it cannot resolve.
    bool isDistinctCountAhead() const
    {
        return (peekWord("count") || peekWord("uniq")) && peek(1).kind == Token::Kind::symbol && peek(1).text == "(";
    }

    /// count(DISTINCT field) or uniq(field): the counted field and the result column.
    std::optional<std::pair<Field, Field>> parseDistinctCount()
    {
        // Noted before the function name is passed, because uniq takes its field without DISTINCT
        // and is printed back differently.
        const bool isUniq = peekWord("uniq");
        ++m_position;
        if (!expectSymbol("("))
            return std::nullopt;
        if (!isUniq && !expectWord("DISTINCT"))
            return std::nullopt;
        auto counted = parseField();
        if (!counted || !expectSymbol(")"))
            return std::nullopt;
        // The result column carries only its kind and printed form. The field to count travels
        // beside it and ends up in m_distinctOf, where run() reads it.
        Field column;
        column.kind = FieldKind::distinctCount;
        column.text = isUniq ? "uniq(" + counted->text + ")" : "count(DISTINCT " + counted->text + ")";
        return std::pair {*counted, column};
    }

    // Reads a dotted chain first and resolves it afterwards, so the error for an unknown field can
    // show the whole name. It accepts a plain column standing alone, or properties with an
    // optional path below it. Column names are matched with their case.
    std::optional<Field> parseField()
    {
        const Token& first = peek();
        if (first.kind != Token::Kind::word) {
            m_error = syntaxError(first, "expected a column, found " + describe(first));
            return std::nullopt;
        }
        ++m_position;
        std::vector<std::string> chain {first.text};
        while (takeSymbol(".")) {
            const Token& part = peek();
            // A number may follow a dot, so properties.items.0 parses; valueOf() then looks for a
            // key named 0 in an object, not for an array position.
            if (part.kind != Token::Kind::word && part.kind != Token::Kind::number) {
                m_error = syntaxError(part, "expected a property name, found " + describe(part));
                return std::nullopt;
            }
            chain.push_back(part.text);
            ++m_position;
        }

        Field field;
        for (const auto& part : chain)
            field.text += (field.text.empty() ? "" : ".") + part;
        static const std::pair<const char*, FieldKind> plain[]
            = {{"uuid", FieldKind::uuid}, {"event", FieldKind::event}, {"timestamp", FieldKind::timestamp},
                {"distinct_id", FieldKind::distinctId}, {"person_id", FieldKind::personId}};
        for (const auto& [name, kind] : plain) {
            // The size test keeps event.name from resolving as the plain column event.
            if (chain.front() == name && chain.size() == 1) {
                field.kind = kind;
                return field;
            }
        }
        if (chain.front() == "properties") {
            field.kind = chain.size() == 1 ? FieldKind::properties : FieldKind::property;
            // The path leaves out the leading word: properties.a.b gives {a, b}, and properties
            // alone gives an empty path.
            field.path.assign(chain.begin() + 1, chain.end());
            return field;
        }
        m_error = "Unable to resolve field: " + field.text;
        return std::nullopt;
    }

    // Folds the spellings into six operators, with == becoming = and <> becoming !=, so run() and
    // comparisonName() need to know only those six.
    std::optional<std::string> parseComparison()
    {
        const Token& token = peek();
        if (token.kind == Token::Kind::symbol) {
            static const std::pair<const char*, const char*> ops[] = {{"=", "="}, {"==", "="}, {"!=", "!="},
                {"<>", "!="}, {">", ">"}, {">=", ">="}, {"<", "<"}, {"<=", "<="}};
            for (const auto& [written, op] : ops) {
                if (token.text == written) {
                    ++m_position;
                    return std::string(op);
                }
            }
        }
        m_error = syntaxError(token, "expected a comparison, found " + describe(token));
        return std::nullopt;
    }

    // Reads one constant or placeholder and steps past it only on success. A placeholder keeps
    // just its name here; run() looks up the value. A minus sign is a symbol, so a negative number
    // is refused.
    std::optional<Operand> parseOperand()
    {
        const Token& token = peek();
        Operand operand;
        switch (token.kind) {
        case Token::Kind::placeholder:
            operand.placeholder = token.text;
            break;
        case Token::Kind::string:
            operand.literal = token.text;
            break;
        case Token::Kind::number:
            // Digits only: numbers past 64 bits become floating point, as in JSON, and only numbers
            // past the floating-point range fail.
            operand.literal = nlohmann::json::parse(token.text, nullptr, false);
            if (operand.literal.is_discarded()) {
                m_error = syntaxError(token, "number out of range");
                return std::nullopt;
            }
            break;
        case Token::Kind::word:
            if (equalsIgnoringCase(token.text, "true") || equalsIgnoringCase(token.text, "false")) {
                operand.literal = equalsIgnoringCase(token.text, "true");
                break;
            }
            if (equalsIgnoringCase(token.text, "null")) {
                operand.literal = nullptr;
                break;
            }
            m_error = "Unsupported expression: only constants and placeholders can be compared with, found '"
                + token.text + "'";
            return std::nullopt;
        default:
            m_error = syntaxError(token, "expected a constant or a placeholder, found " + describe(token));
            return std::nullopt;
        }
        ++m_position;
        return operand;
    }

    // Reads a field, bare or in coalesce or ifNull with a default, then a comparison, then either
    // a now() bound or a constant. For timestamp >= now() - INTERVAL 7 DAY the result has the
    // operator >=, amount 7, unit DAY and a lookback of 604800 seconds.
    std::optional<Condition> parseCondition()
    {
        Condition condition;
        if ((peekWord("coalesce") || peekWord("ifNull")) && peek(1).kind == Token::Kind::symbol
            && peek(1).text == "(") {
            // Steps over the function name and its bracket, both checked just above.
            m_position += 2;
            auto field = parseField();
            if (!field || !expectSymbol(","))
                return std::nullopt;
            auto fallback = parseOperand();
            if (!fallback)
                return std::nullopt;
            // run() resolves placeholders for operands only, so one used as the default would
            // never get a value.
            if (fallback->placeholder) {
                m_error = "Unsupported expression: the default of coalesce must be a constant";
                return std::nullopt;
            }
            if (!expectSymbol(")"))
                return std::nullopt;
            condition.field = *field;
            condition.fallback = fallback->literal;
        } else if (peek().kind == Token::Kind::symbol && peek().text == "(") {
            m_error = "Unsupported condition: parentheses are not supported here";
            return std::nullopt;
        } else {
            auto field = parseField();
            if (!field)
                return std::nullopt;
            condition.field = *field;
        }

        auto op = parseComparison();
        if (!op)
            return std::nullopt;
        condition.op = *op;

        if (peekWord("now")) {
            // Equality with now() is refused here, which leaves run() just four operators to tell
            // apart in a time window.
            if (condition.field.kind != FieldKind::timestamp || condition.op == "=" || condition.op == "!=") {
                m_error = "Unsupported condition: now() can only bound timestamp with <, <=, > or >=";
                return std::nullopt;
            }
            ++m_position;
            if (!expectSymbol("(") || !expectSymbol(")"))
                return std::nullopt;
            condition.isTimeWindow = true;
            if (takeSymbol("-")) {
                if (!expectWord("INTERVAL"))
                    return std::nullopt;
                const Token& amount = peek();
                if (amount.kind != Token::Kind::number) {
                    m_error = syntaxError(amount, "expected the length of the interval, found " + describe(amount));
                    return std::nullopt;
                }
                // A million weeks still fits the microsecond clock; anything longer would overflow it.
                if (amount.text.size() > 6) {
                    m_error = syntaxError(amount, "interval too long");
                    return std::nullopt;
                }
                ++m_position;
                const Token& unit = peek();
                const auto length = unit.kind == Token::Kind::word ? unitLength(unit.text) : std::nullopt;
                if (!length) {
                    m_error = syntaxError(unit, "expected an interval unit, found " + describe(unit));
                    return std::nullopt;
                }
                ++m_position;
                // The checks above leave at most six digits, so stoll() can neither throw nor
                // overflow. The references amount and unit stay valid although the position has
                // moved, because the token list does not change during parsing.
                condition.amount = std::stoll(amount.text);
                condition.unit = unit.text;
                condition.lookback = *length * condition.amount;
            }
            return condition;
        }

        // After this test a condition that is not a time window has = or !=, and the filter in
        // run() relies on that.
        if (condition.op != "=" && condition.op != "!=") {
            m_error = "Unsupported condition: only timestamp can be ordered against now()";
            return std::nullopt;
        }
        auto operand = parseOperand();
        if (!operand)
            return std::nullopt;
        condition.operand = *operand;
        return condition;
    }

    std::vector<Token> m_tokens;
    // Index of the next unread token; it only moves forward, so a failed parse is not retried
    // another way.
    std::size_t m_position = 0;
    std::string m_error;
};

// The whole text is cut into tokens before parsing starts, so a bad character late in the query is
// reported ahead of an earlier grammar error.
Result<HogQLSelect, std::string> HogQLSelect::parse(const std::string& text)
{
    auto tokens = tokenize(text);
    if (!tokens)
        return Result<HogQLSelect, std::string>::failure(tokens.error());
    return Parser(std::move(tokens.value())).parse();
}

// Resolves the operands, filters through the store, sorts, and then either counts distinct values
// or cuts to the limit and builds the rows. The time is passed in, so all bounds of one run are
// measured from the same instant.
Result<HogQLSelect::Answer, std::string> HogQLSelect::run(const EventStore& store, std::int64_t projectId,
    const nlohmann::json& values, TimePoint now, const SimTimeZone& zone) const
{
    // Placeholders resolve before anything runs, so a missing value fails the whole query.
    std::vector<nlohmann::json> operands;
    for (const auto& condition : m_conditions) {
        // Time windows get an entry too, although it goes unused, so that operands[i] belongs to
        // m_conditions[i].
        if (condition.isTimeWindow || !condition.operand.placeholder) {
            operands.push_back(condition.operand.literal);
            continue;
        }
        const std::string& name = *condition.operand.placeholder;
        if (!values.is_object() || !values.contains(name))
            return Result<Answer, std::string>::failure("Unresolved placeholder: {" + name + "}");
        const nlohmann::json& value = values.at(name);
        // A null is let through; its condition then holds for no event.
        if (value.is_object() || value.is_array())
            return Result<Answer, std::string>::failure("Placeholder {" + name + "} must be a constant");
        operands.push_back(value);
    }

    // The store calls this under its mutex for each event of the project, so it must not touch the
    // store. The first condition that fails settles the event.
    const auto keep = [&](const SimEvent& event) {
        for (std::size_t i = 0; i < m_conditions.size(); ++i) {
            const Condition& condition = m_conditions[i];
            if (condition.isTimeWindow) {
                // With now at 12:00 and INTERVAL 1 HOUR the bound is 11:00, and > keeps the events
                // stamped after it.
                const TimePoint bound = now - condition.lookback;
                const TimePoint t = event.timestamp;
                // The last branch stands for <=, the one operator left once parseCondition() has
                // refused = and !=.
                const bool inside = condition.op == ">" ? t > bound
                    : condition.op == ">="              ? t >= bound
                    : condition.op == "<"               ? t < bound
                                                        : t <= bound;
                if (!inside)
                    return false;
                continue;
            }
            nlohmann::json value = valueOf(condition.field, event, zone);
            // The fallback replaces null only, so coalesce(properties.a, 'x') = 'x' holds for an
            // event without a.
            if (value.is_null() && condition.fallback)
                value = *condition.fallback;
            // Comparing with null is never true, as in SQL.
            if (value.is_null() || operands[i].is_null())
                return false;
            // The outcome has to agree with the operator: for != an equal pair gives true against
            // false, and the event is dropped.
            if (looselyEqual(value, operands[i]) != (condition.op == "="))
                return false;
        }
        return true;
    };
    std::vector<SimEvent> rows = store.matching(projectId, keep);

    if (m_orderBy) {
        const Field order = *m_orderBy;
        // Descending order swaps the arguments instead of reversing the result, so events that tie
        // stay in stored order in both directions.
        std::stable_sort(rows.begin(), rows.end(), [&](const SimEvent& a, const SimEvent& b) {
            const SimEvent& first = m_descending ? b : a;
            const SimEvent& second = m_descending ? a : b;
            // Time points are compared directly, without formatting each one for the zone.
            if (order.kind == FieldKind::timestamp)
                return first.timestamp < second.timestamp;
            return lessThan(valueOf(order, first, zone), valueOf(order, second, zone));
        });
    }

    Answer answer;
    answer.limit = m_limit;
    if (m_distinctOf) {
        // Each value becomes a text key and the set keeps one of each, so events with the values
        // a, b and a count as 2.
        std::set<std::string> distinct;
        for (const auto& event : rows)
            distinct.insert(valueOf(*m_distinctOf, event, zone).dump());
        answer.columns.push_back(m_columns.front().text);
        answer.types.push_back({m_columns.front().text, "UInt64"});
        // One row with one cell; the limit is not applied to it.
        answer.results.push_back(nlohmann::json::array({static_cast<std::int64_t>(distinct.size())}));
        print(answer, operands, projectId);
        return Result<Answer, std::string>::success(std::move(answer));
    }
    // Decided before the cut, which would hide the surplus: with 101 matches and a limit of 100
    // this is true and 100 rows stay.
    answer.hasMore = static_cast<std::int64_t>(rows.size()) > m_limit;
    if (answer.hasMore)
        rows.resize(static_cast<std::size_t>(m_limit));

    for (const auto& column : m_columns) {
        // Two kinds have no entry: timestamp, whose type carries the zone's id and is built below,
        // and the distinct count, which has already returned. at() would throw for a kind added
        // without one.
        static const std::map<FieldKind, std::string> types = {{FieldKind::uuid, "UUID"}, {FieldKind::event, "String"},
            {FieldKind::distinctId, "String"}, {FieldKind::personId, "UUID"}, {FieldKind::properties, "String"},
            {FieldKind::property, "Nullable(String)"}};
        // A property column is named after its last key, so properties.a.b is headed b; the others
        // keep their written form.
        answer.columns.push_back(column.kind == FieldKind::property ? column.path.back() : column.text);
        const std::string type
            = column.kind == FieldKind::timestamp ? "DateTime64(6, '" + zone.id() + "')" : types.at(column.kind);
        answer.types.push_back({answer.columns.back(), type});
    }
    // The cells follow the order of m_columns, the same order in which names and types were added
    // above.
    for (const auto& event : rows) {
        nlohmann::json row = nlohmann::json::array();
        for (const auto& column : m_columns)
            row.push_back(valueOf(column, event, zone));
        answer.results.push_back(std::move(row));
    }

    // Has to come after the columns are filled, because print() takes the names after AS from
    // them.
    print(answer, operands, projectId);
    return Result<Answer, std::string>::success(std::move(answer));
}

// Writes the query into the answer twice: as HogQL with the resolved constants, and as ClickHouse
// with the project filter and numbered parameters. For project 7 and event = 'a' the first says
// equals(event, 'a') and the second and(equals(events.team_id, 7), equals(events.event,
// %(hogql_val_0)s)). It needs one operand per condition and one name per column.
void HogQLSelect::print(Answer& answer, const std::vector<nlohmann::json>& operands, std::int64_t projectId) const
{
    std::string select;
    std::string selectClickhouse;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        select += (i ? ", " : "") + m_columns[i].text;
        selectClickhouse
            += (i ? ", " : "") + ("events." + m_columns[i].text) + " AS " + answer.columns[i].get<std::string>();
    }
    std::vector<std::string> where;
    // The project filter stands first, so this list is never empty and the ClickHouse text can
    // write WHERE without a test.
    std::vector<std::string> whereClickhouse {"equals(events.team_id, " + std::to_string(projectId) + ")"};
    // Numbers the operands only. Time windows and fallbacks are written inline and take no number,
    // so the parameters run on without gaps.
    int parameter = 0;
    for (std::size_t i = 0; i < m_conditions.size(); ++i) {
        const Condition& condition = m_conditions[i];
        if (condition.isTimeWindow) {
            // An empty unit marks a bare now(). INTERVAL 0 DAY also has the amount 0 but keeps its
            // unit, so it is printed in full.
            const std::string bound = condition.amount == 0 && condition.unit.empty()
                ? std::string("now()")
                : "minus(now(), " + unitFunction(condition.unit) + "(" + std::to_string(condition.amount) + "))";
            const std::string name = comparisonName(condition.op);
            where.push_back(name + "(timestamp, " + bound + ")");
            whereClickhouse.push_back(name + "(events.timestamp, " + bound + ")");
            continue;
        }
        // Both dialects share this form and differ only in the prefix, so a fallback appears as
        // ifNull in each, even when the query said coalesce.
        const auto field = [&](const std::string& prefix) {
            const std::string column = prefix + condition.field.text;
            return condition.fallback ? "ifNull(" + column + ", " + literalText(*condition.fallback) + ")" : column;
        };
        const std::string name = comparisonName(condition.op);
        where.push_back(name + "(" + field("") + ", " + literalText(operands[i]) + ")");
        whereClickhouse.push_back(
            name + "(" + field("events.") + ", %(hogql_val_" + std::to_string(parameter++) + ")s)");
    }
    // A single part stands bare and several are wrapped, so a and b give and(a, b). An empty list
    // would give and(), which is why the HogQL text tests for one first.
    const auto conjunction = [](const std::vector<std::string>& parts) {
        if (parts.size() == 1)
            return parts.front();
        std::string text = "and(";
        for (std::size_t i = 0; i < parts.size(); ++i)
            text += (i ? ", " : "") + parts[i];
        return text + ")";
    };
    // The direction is written out even when the query left it open, so ORDER BY timestamp prints
    // with ASC.
    const std::string order
        = m_orderBy ? " ORDER BY " + m_orderBy->text + (m_descending ? " DESC" : " ASC") : std::string();
    answer.hogql = "SELECT " + select + " FROM events" + (where.empty() ? "" : " WHERE " + conjunction(where)) + order
        + " LIMIT " + std::to_string(m_limit);
    // This text asks for one row more than the limit, so LIMIT 100 prints as 101 here and as 100
    // in the HogQL text. run() does not depend on it and takes hasMore from the full number of
    // matches.
    answer.clickhouse = "SELECT " + selectClickhouse + " FROM events WHERE " + conjunction(whereClickhouse)
        + (m_orderBy ? " ORDER BY events." + m_orderBy->text + (m_descending ? " DESC" : " ASC") : "") + " LIMIT "
        + std::to_string(m_limit + 1);
}

} // namespace tidewick::sim
