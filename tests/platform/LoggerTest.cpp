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

    ASSERT_EQ(capture.lines().size(), 2u) << capture.all().toStdString();
    EXPECT_EQ(capture.lines()[0].category, QStringLiteral(TIDEWICK_APP_ID ".Settings"));
    EXPECT_EQ(capture.lines()[0].type, QtInfoMsg);
    EXPECT_EQ(capture.lines()[1].type, QtCriticalMsg);
    EXPECT_EQ(capture.lines()[1].message, QStringLiteral("broken"));
}
