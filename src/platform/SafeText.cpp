/*
 * Rewrites text one UTF-16 unit or surrogate pair at a time into a single escaped line, and
 * replaces a secret with a placeholder. needsEscape() decides for both oneLine() and
 * hasControlCharacters(), so a change to its ranges reaches both. The functions share no state.
 */
#include "platform/SafeText.h"

#include <algorithm>

namespace tidewick {

namespace {

constexpr qsizetype shortestSecret = 6;

bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

QString escapeOf(char16_t c)
{
    switch (c) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (c <= 0xFF)
        return QStringLiteral("\\x%1").arg(static_cast<int>(c), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QLatin1Char('0'));
}

} // namespace

QString oneLine(QStringView text, qsizetype maxChars)
{
    const bool limited = maxChars > 0;
    QString line;
    line.reserve(limited ? std::min(text.size(), maxChars) + 1 : text.size());
    qsizetype roomForEllipsis = 0; // the longest whole prefix that leaves room for "…"
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A valid pair is appended whole, so the cut below cannot fall between its halves.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            line += text.mid(i, 2);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate is no character at all.
            line += QChar(QChar::ReplacementCharacter);
        } else if (needsEscape(c)) {
            line += escapeOf(c);
        } else {
            line += QChar(c);
        }
        if (!limited)
            continue;
        // With maxChars 4, "abc" sets this to 3; a newline then adds two characters, making 5, so
        // the line is cut back to "abc" plus "…". A line of exactly maxChars stays uncut.
        if (line.size() <= maxChars - 1)
            roomForEllipsis = line.size();
        if (line.size() > maxChars) {
            line.truncate(roomForEllipsis);
            line += QChar(0x2026);
            return line;
        }
    }
    return line;
}

bool hasControlCharacters(QStringView text)
{
    for (const QChar c : text) {
        if (needsEscape(c.unicode()))
            return true;
    }
    return false;
}

QString withoutSecret(QString text, QStringView secret)
{
    if (secret.size() < shortestSecret)
        return text;
    return text.replace(secret.toString(), QLatin1String(secretPlaceholder));
}

// The minimum length counts bytes here, not UTF-16 units.
QByteArray withoutSecret(QByteArray bytes, const QByteArray& secret)
{
    if (secret.size() < shortestSecret)
        return bytes;
    return bytes.replace(secret, secretPlaceholder);
}

} // namespace tidewick
