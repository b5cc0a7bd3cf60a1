#include "platform/SafeText.h"

#include <gtest/gtest.h>

using namespace tidewick;

TEST(SafeText, OneLineEscapesEverythingThatBreaksOrReordersALine)
{
    const struct
    {
        QString text;
        qsizetype maxChars;
        QString expected;
    } cases[] = {
        {QStringLiteral("plain café 👋"), 0, QStringLiteral("plain café 👋")},
        {QStringLiteral("a\r\nb\tc"), 0, QStringLiteral("a\\r\\nb\\tc")},
        {QStringLiteral("\x1b[31mred\x7f"), 0, QStringLiteral("\\x1b[31mred\\x7f")},
        {QString(QChar(0x85)) + QChar(0x2028) + QChar(0x202E) + QChar(0x2066), 0,
            QStringLiteral("\\x85\\u2028\\u202e\\u2066")},
        {QString(QChar(0xD800)) + QStringLiteral("x"), 0, QString(QChar(0xFFFD)) + QStringLiteral("x")},
        // Cut with an ellipsis as the last character; exactly the limit stays whole.
        {QStringLiteral("abcdef"), 6, QStringLiteral("abcdef")},
        {QStringLiteral("abcdefg"), 6, QStringLiteral("abcde…")},
        // An escape or a surrogate pair is never split by the cut.
        {QStringLiteral("abcd\nef"), 6, QStringLiteral("abcd…")},
        {QStringLiteral("abcd👋ef"), 6, QStringLiteral("abcd…")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oneLine(c.text, c.maxChars), c.expected) << c.text.toStdString();
        EXPECT_FALSE(hasControlCharacters(oneLine(c.text, c.maxChars))) << c.text.toStdString();
    }
}

TEST(SafeText, TheSecretIsReplacedWhereverItStands)
{
    const QString key = QStringLiteral("phx_secret_42");
    EXPECT_EQ(withoutSecret(QStringLiteral("Bearer phx_secret_42, again phx_secret_42"), key),
        QStringLiteral("Bearer [API key], again [API key]"));
    EXPECT_EQ(withoutSecret(QByteArray("{\"auth\":\"phx_secret_42\"}"), key.toLatin1()),
        QByteArray("{\"auth\":\"[API key]\"}"));
    // A key too short to be one would blank out ordinary words.
    EXPECT_EQ(withoutSecret(QStringLiteral("a cat"), QStringLiteral("cat")), QStringLiteral("a cat"));
}
