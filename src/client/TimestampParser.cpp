#include "client/TimestampParser.h"

#include <chrono>

namespace tidewick {

namespace {

// A cursor over the text that reads fixed-width fields; any mismatch makes the whole reading fail.
class Reader
{
public:
    explicit Reader(const QString& text)
        : m_text(text)
    { }

    bool atEnd() const { return m_pos == m_text.size(); }

    bool digits(int count, int& out)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigitAt(m_pos))
                return false;
            value = value * 10 + (m_text.at(m_pos).unicode() - u'0');
            ++m_pos;
        }
        out = value;
        return true;
    }

    bool literal(char16_t c)
    {
        if (m_pos >= m_text.size() || m_text.at(m_pos).unicode() != c)
            return false;
        ++m_pos;
        return true;
    }

    // Either case of a letter, as RFC 3339 allows for "T" and "Z".
    bool letter(char16_t upper) { return literal(upper) || literal(static_cast<char16_t>(upper + (u'a' - u'A'))); }

    // One or more fraction digits; the first six count, the rest only have to be digits.
    bool fraction(int& microseconds)
    {
        int value = 0;
        int count = 0;
        while (isDigitAt(m_pos)) {
            if (count < 6)
                value = value * 10 + (m_text.at(m_pos).unicode() - u'0');
            ++count;
            ++m_pos;
        }
        if (count == 0)
            return false;
        for (int i = count; i < 6; ++i)
            value *= 10;
        microseconds = value;
        return true;
    }

    char16_t peek() const { return m_pos < m_text.size() ? m_text.at(m_pos).unicode() : u'\0'; }

private:
    bool isDigitAt(qsizetype pos) const
    {
        if (pos >= m_text.size())
            return false;
        const char16_t c = m_text.at(pos).unicode();
        return c >= u'0' && c <= u'9';
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

struct Fields
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, microsecond = 0;
    int offsetMinutes = 0;
};

bool readDateTime(Reader& r, bool internetForm, Fields& f)
{
    if (!(r.digits(4, f.year) && r.literal(u'-') && r.digits(2, f.month) && r.literal(u'-') && r.digits(2, f.day)))
        return false;
    const bool separator = internetForm ? r.letter(u'T') : r.literal(u' ');
    return separator && r.digits(2, f.hour) && r.literal(u':') && r.digits(2, f.minute) && r.literal(u':')
        && r.digits(2, f.second);
}

std::optional<TimePoint> toTimePoint(const Fields& f)
{
    using namespace std::chrono;
    const year_month_day date {year(f.year), month(static_cast<unsigned>(f.month)), day(static_cast<unsigned>(f.day))};
    // Second 60 is a leap second in RFC 3339; like other readers it rolls into the next minute.
    if (!date.ok() || f.hour > 23 || f.minute > 59 || f.second > 60)
        return std::nullopt;
    return TimePoint(sys_days(date)) + hours(f.hour) + minutes(f.minute) + seconds(f.second)
        + microseconds(f.microsecond) - minutes(f.offsetMinutes);
}

// Both RFC 3339 readings: the fraction is optional, the zone is not.
std::optional<TimePoint> parseInternetDateTime(const QString& text)
{
    Reader r(text);
    Fields f;
    if (!readDateTime(r, true, f))
        return std::nullopt;
    if (r.literal(u'.') && !r.fraction(f.microsecond))
        return std::nullopt;
    if (r.letter(u'Z')) {
        f.offsetMinutes = 0;
    } else {
        const char16_t sign = r.peek();
        if (!(r.literal(u'+') || r.literal(u'-')))
            return std::nullopt;
        int hours = 0;
        int minutes = 0;
        if (!r.digits(2, hours) || !r.literal(u':') || !r.digits(2, minutes) || hours > 23 || minutes > 59)
            return std::nullopt;
        f.offsetMinutes = (hours * 60 + minutes) * (sign == u'-' ? -1 : 1);
    }
    if (!r.atEnd())
        return std::nullopt;
    return toTimePoint(f);
}

// "yyyy-MM-dd HH:mm:ss" with or without exactly six fraction digits, in UTC.
std::optional<TimePoint> parseFixedPattern(const QString& text, bool withMicroseconds)
{
    Reader r(text);
    Fields f;
    if (!readDateTime(r, false, f))
        return std::nullopt;
    if (withMicroseconds && !(r.literal(u'.') && r.digits(6, f.microsecond)))
        return std::nullopt;
    if (!r.atEnd())
        return std::nullopt;
    return toTimePoint(f);
}

} // namespace

std::optional<TimePoint> parseTimestamp(const QString& text)
{
    if (auto t = parseInternetDateTime(text))
        return t;
    if (auto t = parseFixedPattern(text, true))
        return t;
    return parseFixedPattern(text, false);
}

} // namespace tidewick
