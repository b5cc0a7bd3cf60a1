/*
 * Turns what arrived for a request into either an error or no value, and no value tells the caller
 * to go on and decode the body. Both entry points look for status 429 first, because only that one
 * needs a waiting time worked out, and pass the other replies to one shared check. They give that
 * check their own fallback text for a body that cannot be shown. The query path also takes the
 * current time as an argument, which a date in the header is measured against.
 */
#include "client/ReplyReading.h"

#include "platform/SafeText.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace tidewick {

namespace {

constexpr int defaultRetryAfterSeconds = 60;
constexpr int leastQueryRetryAfterSeconds = 15;
// Counted in bytes, not characters. The search for the service's waiting time uses five times this
// length.
constexpr qsizetype messageBytes = 200;

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF, no sequence cut short.
bool isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        int length = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t least = 0;
        if (lead < 0x80) {
            ++p;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            // `least` is the smallest code point that needs this many bytes; a lower result is an
            // overlong form. For example C0 80 decodes to 0, which is under 0x80, and is refused
            // below.
            length = 2;
            codePoint = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
            least = 0x10000;
        } else {
            // A continuation byte (0x80 to 0xBF) where a character should start, or a byte from
            // 0xF8 up, ends here.
            return false;
        }
        // Has to come before the loop, which reads p[1] to p[length - 1] without checking the end
        // itself.
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each further byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
            // 0xE9.
            codePoint = (codePoint << 6) | (p[i] & 0x3F);
        }
        if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Text made only of blanks comes back empty. Both "Retry-After" readers give no value for that,
// just as for a missing header.
QByteArray trimmedSpacesAndTabs(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<PostHogClientError> commonReplyError(
    bool hasHttpStatus, int statusCode, const QByteArray& body, const QString& undecodableMessage)
{
    if (!hasHttpStatus)
        return PostHogClientError::decodingError(QStringLiteral("Non-HTTP response received."));
    if (statusCode >= 200 && statusCode <= 299)
        return std::nullopt;
    // The fallback text stands in only for a body that is not valid UTF-8. An empty body is valid,
    // so it does not bring the fallback up.
    return PostHogClientError::httpError(statusCode, httpErrorMessage(body).value_or(undecodableMessage));
}

} // namespace

std::optional<int> parseRetryAfterInteger(const QByteArray& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-')) {
        negative = text.at(i) == '-';
        ++i;
    }
    // Stops empty text and a lone sign, which would otherwise pass through the loop and read as 0.
    if (i == text.size())
        return std::nullopt;
    // Accumulate saturated: a service asking for more than the int range still means "a very long time".
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return std::nullopt;
        // The cap keeps the next multiplication by ten far inside 64 bits. It is one above INT_MAX
        // so that "-2147483648" still comes out exactly. Later characters are still checked, so a
        // long number ending in a letter gets no value.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (c - '0'), std::int64_t(INT_MAX) + 1);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

std::optional<QString> httpErrorMessage(const QByteArray& body)
{
    const QByteArray head = body.left(messageBytes);
    if (!isValidUtf8(head))
        return std::nullopt;
    // The body is the service's (or a proxy's) text: one line with its control characters escaped.
    return oneLine(QString::fromUtf8(head));
}

std::optional<int> parseRetryAfterDate(const QByteArray& text, TimePoint now)
{
    // The one date form a server may send (RFC 9110's IMF-fixdate), read with English names whatever
    // the user's locale.
    QDateTime date
        = QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!date.isValid())
        return std::nullopt;
    // The quoted 'GMT' in the pattern is matched as plain text, so the date was read as local
    // time. This relabels it as UTC without moving the clock fields; without it the wait would be
    // off by the user's zone offset.
    date.setTimeSpec(Qt::UTC);
    const double seconds = secondsBetween(now, fromDateTime(date));
    // Rounding up avoids a retry a fraction of a second early: 0.2 becomes 1. The clamp is done on
    // the double, because converting one outside the int range is undefined.
    return static_cast<int>(std::clamp(std::ceil(seconds), 0.0, static_cast<double>(INT_MAX)));
}

std::optional<int> expectedAvailableSeconds(const QByteArray& body)
{
    // At most nine digits always fit an int. A longer number does not match at all, since "
    // second" must follow the digits.
    static const QRegularExpression expected(QStringLiteral("Expected available in (\\d{1,9}) seconds?"));
    // A character cut in half at the byte limit becomes a replacement character and does not
    // disturb the match, so no UTF-8 check is needed here.
    const QRegularExpressionMatch match = expected.match(QString::fromUtf8(body.left(messageBytes * 5)));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

std::optional<PostHogClientError> queryReplyError(bool hasHttpStatus, int statusCode,
    const std::optional<QByteArray>& retryAfter, const QByteArray& body, TimePoint now)
{
    if (hasHttpStatus && statusCode == 429) {
        std::optional<int> asked;
        if (retryAfter) {
            const QByteArray value = trimmedSpacesAndTabs(*retryAfter);
            asked = parseRetryAfterInteger(value);
            if (!asked)
                asked = parseRetryAfterDate(value, now);
        }
        // The header and the body may disagree; waiting the longer of the two is the one that is enough.
        if (const std::optional<int> expected = expectedAvailableSeconds(body))
            asked = std::max(asked.value_or(0), *expected);
        // The lower bound is applied last, to whichever figure won. A header of "5" with a body
        // saying 42 seconds gives 42, the header alone gives 15, and neither gives 60.
        return PostHogClientError::rateLimited(
            std::max(asked.value_or(defaultRetryAfterSeconds), leastQueryRetryAfterSeconds));
    }
    return commonReplyError(hasHttpStatus, statusCode, body, QStringLiteral("Unknown error"));
}

std::optional<PostHogClientError> projectsReplyError(
    bool hasHttpStatus, int statusCode, const std::optional<QByteArray>& retryAfter, const QByteArray& body)
{
    if (hasHttpStatus && statusCode == 429) {
        // Neither trimmed nor tried as a date: " 30" gives 60 here, while the query path reads it
        // as 30.
        const std::optional<int> asked = retryAfter ? parseRetryAfterInteger(*retryAfter) : std::nullopt;
        return PostHogClientError::rateLimited(asked.value_or(defaultRetryAfterSeconds));
    }
    return commonReplyError(hasHttpStatus, statusCode, body, QStringLiteral("Check API key scopes"));
}

} // namespace tidewick
