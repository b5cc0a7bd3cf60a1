/*
 * Logs through Logger while a LogCapture is in scope, then checks the category, type and text of
 * the captured lines. The key is registered through a static call before anything is logged, so it
 * is not tied to one Logger instance.
 */
#include "platform/Logger.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tidewick;

TEST(Logger, WritesUnderTheApplicationSubsystemWithLevels)
{
    test::LogCapture capture;
    Logger log(QStringLiteral("Settings"));
    log.info(QStringLiteral("hello"));
    log.error(QStringLiteral("broken"));
    log.debug(QStringLiteral("hidden by default"));

    // Only two of the three calls show up, because the debug line is dropped. It is an ASSERT
    // since the checks below index into the lines.
    ASSERT_EQ(capture.lines().size(), 2u) << capture.all().toStdString();
    EXPECT_EQ(capture.lines()[0].category, QStringLiteral(TIDEWICK_APP_ID ".Settings"));
    EXPECT_EQ(capture.lines()[0].type, QtInfoMsg);
    EXPECT_EQ(capture.lines()[1].type, QtCriticalMsg);
    EXPECT_EQ(capture.lines()[1].message, QStringLiteral("broken"));
}

TEST(Logger, EveryLineIsOneHarmlessLineWithoutTheKey)
{
    const QString key = QStringLiteral("phx_0123456789abcdef");
    Logger::hideSecret(key);
    test::LogCapture capture;
    Logger log(QStringLiteral("PostHogClient"));
    // A forged second line, terminal escapes (clear screen, window title) and the key echoed back.
    log.error(QStringLiteral("PostHog poll failed: HTTP 500: boom\nTidewick.PostHogClient: Ingested 999 new "
                             "PostHog event(s)\x1b[2J\x1b]0;owned\x07 Authorization: Bearer ")
        + key);
    log.info(QString(1'000'000, QLatin1Char('A')));
    Logger::hideSecret(QString());

    ASSERT_EQ(capture.lines().size(), 2u);
    // The newline comes out as a backslash and an n, so the forged entry stays inside the first
    // message.
    EXPECT_EQ(capture.lines()[0].message,
        QStringLiteral("PostHog poll failed: HTTP 500: boom\\nTidewick.PostHogClient: Ingested 999 new PostHog "
                       "event(s)\\x1b[2J\\x1b]0;owned\\x07 Authorization: Bearer [API key]"));
    // The limit includes the ellipsis: 1,999 letters plus U+2026.
    EXPECT_EQ(capture.lines()[1].message.size(), 2'000) << "a line is cut, not a gigabyte";
    EXPECT_TRUE(capture.lines()[1].message.endsWith(QChar(0x2026)));
}
