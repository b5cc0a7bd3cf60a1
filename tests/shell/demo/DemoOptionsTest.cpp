/*
 * Feeds argument lists straight to DemoOptions::parse, which gives back either the options or an
 * error text, without starting a demo. One test covers where the service key comes from, the other
 * the choice of theme.
 */
#include "shell/demo/DemoOptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tidewick;

TEST(DemoOptions, TakesTheKeyFromAFileSoThatPsNeverShowsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("key"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the first line counts, without the blanks around it.
    file.write("  phx_from_a_file \nsecond line\n");
    file.close();
    const QString empty = dir.filePath(QStringLiteral("empty"));
    // The temporary QFile creates the file and closes it at the end of the statement, leaving it
    // empty.
    QFile(empty).open(QIODevice::WriteOnly);

    const QStringList service {QStringLiteral("--service"), QStringLiteral("http://127.0.0.1:9"),
        QStringLiteral("--project"), QStringLiteral("1")};
    const auto parsed = DemoOptions::parse(service + QStringList {QStringLiteral("--key-file"), path});
    ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
    EXPECT_EQ(parsed.value().key, QStringLiteral("phx_from_a_file"));

    // A missing file and an empty one both have to fail, with an error that begins with the option
    // at fault.
    for (const QString& bad : {dir.filePath(QStringLiteral("missing")), empty}) {
        const auto failed = DemoOptions::parse(service + QStringList {QStringLiteral("--key-file"), bad});
        ASSERT_FALSE(failed.ok());
        EXPECT_TRUE(failed.error().startsWith(QStringLiteral("--key-file"))) << failed.error().toStdString();
    }
    EXPECT_EQ(DemoOptions::parse(service).error(), QStringLiteral("--service needs --key-file or --key"));
}

TEST(DemoOptions, ChoosesTheDioramaThemeByItsPreferenceName)
{
    // No arguments at all is valid input and yields the default theme.
    EXPECT_EQ(DemoOptions::parse({}).value().theme, PlazaTheme::floatingIslands);
    // Feeds every theme's raw value back through the parser, so a newly added theme is covered
    // too.
    for (const PlazaTheme theme : allPlazaThemes()) {
        const auto parsed = DemoOptions::parse({QStringLiteral("--theme"), rawValue(theme)});
        ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
        EXPECT_EQ(parsed.value().theme, theme);
    }
    EXPECT_EQ(DemoOptions::parse({QStringLiteral("--theme"), QStringLiteral("Shop Street")}).error(),
        QStringLiteral("--theme needs islands, street or cafe, not \"Shop Street\""));
}
