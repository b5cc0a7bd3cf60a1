/*
 * Checks that a preference domain returns a value only as the type it was stored with, for both
 * the QSettings file and the in-memory variant. Both run through the same writeSamples and
 * expectSamples pair over kSamples, so the two cannot drift apart in their type rules. Further
 * tests cover text typed into the file by hand and the removal of a single key.
 */
#include "platform/MemoryPreferenceDomain.h"
#include "platform/QSettingsPreferenceDomain.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace tidewick;

namespace {

QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes + QByteArray("[{\"name\":\"Caf\xc3\xa9, \\u00e9\"}]\n;#=@ByteArray(");
}

// Returns void because ASSERT_TRUE needs it; a failed open ends only this helper, not the calling
// test. The file is closed when the function returns, so the contents can be read after that.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

struct TypedValues
{
    QString text;
    QByteArray bytes;
    double number;
};

// Each row aims at a way a text format can lose data. 0.1 + 0.2 is not exactly 0.3 and needs 17
// significant digits, the second text looks like QSettings' own byte array notation, and the
// padded one has outer spaces to keep. The two NUL bytes need an explicit length, or the literal
// would count as empty.
const TypedValues kSamples[] = {
    {QStringLiteral("$pageleave, $web_vitals,\n$set ; x=y"), everyByte(), 0.1 + 0.2},
    {QStringLiteral("@ByteArray(not bytes)"), QByteArray(), 1e-300},
    {QStringLiteral("  padded  "), QByteArray("[]"), 300},
    {QString(), QByteArray("\0\0", 2), 15.5},
};

void writeSamples(PreferenceDomain& domain, const TypedValues& values)
{
    domain.setString(QStringLiteral("tidewick.sample.text"), values.text);
    domain.setBytes(QStringLiteral("tidewick.sample.bytes"), values.bytes);
    domain.setDouble(QStringLiteral("tidewick.sample.number"), values.number);
}

// Same type in, same value out; any other type reads as missing, whatever QVariant could convert.
void expectSamples(const PreferenceDomain& domain, const TypedValues& values)
{
    const QString text = QStringLiteral("tidewick.sample.text");
    const QString bytes = QStringLiteral("tidewick.sample.bytes");
    const QString number = QStringLiteral("tidewick.sample.number");
    EXPECT_EQ(domain.string(text), values.text);
    EXPECT_EQ(domain.bytes(bytes), values.bytes);
    // Exact comparison on purpose: a number must come back bit for bit, not just close.
    EXPECT_EQ(domain.doubleValue(number), values.number);

    EXPECT_EQ(domain.bytes(text), std::nullopt);
    EXPECT_EQ(domain.doubleValue(text), std::nullopt);
    EXPECT_EQ(domain.string(bytes), std::nullopt);
    EXPECT_EQ(domain.doubleValue(bytes), std::nullopt);
    EXPECT_EQ(domain.bytes(number), std::nullopt);
    EXPECT_EQ(domain.string(QStringLiteral("tidewick.sample.missing")), std::nullopt);
    EXPECT_TRUE(domain.contains(text) && domain.contains(bytes) && domain.contains(number));
}

} // namespace

TEST(PreferenceDomain, TypesSurviveARoundTripThroughTheFile)
{
    for (const TypedValues& values : kSamples) {
        SCOPED_TRACE(values.text.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.conf"));
        const QString copy = dir.filePath(QStringLiteral("copy.conf"));
        {
            // The inner scope destroys the writer before the file is copied, so the copy is taken
            // once writing is over.
            QSettingsPreferenceDomain writer(path);
            writeSamples(writer, values);
            expectSamples(writer, values);
        }
        // A file no QSettings of this process has opened yet, so every value comes from disk.
        ASSERT_TRUE(QFile::copy(path, copy));
        expectSamples(QSettingsPreferenceDomain(copy), values);
    }
}

TEST(PreferenceDomain, MemoryDomainKeepsTheSameTypeRules)
{
    for (const TypedValues& values : kSamples) {
        MemoryPreferenceDomain domain;
        writeSamples(domain, values);
        expectSamples(domain, values);
    }
}

TEST(PreferenceDomain, HandEditedFileReadsAsItsAuthorMeant)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.conf"));
    writeFile(path,
        "[General]\n"
        "tidewick.polling.intervalSeconds=10\n"
        "tidewick.notch.cooldownSeconds=ten\n"
        "tidewick.events.ignored=$pageleave, $set\n"
        "tidewick.posthog.host=eu.posthog.com\n");
    const QSettingsPreferenceDomain domain(path);

    // Values in an INI file are plain text, so a number typed by hand is accepted when it parses;
    // "ten" on the next line does not and reads as missing.
    EXPECT_EQ(domain.doubleValue(QStringLiteral("tidewick.polling.intervalSeconds")), 10.0);
    EXPECT_EQ(domain.doubleValue(QStringLiteral("tidewick.notch.cooldownSeconds")), std::nullopt);
    // QSettings splits an unquoted value at its commas into a list, yet this must read as one
    // string, with comma and space intact.
    EXPECT_EQ(domain.string(QStringLiteral("tidewick.events.ignored")), QStringLiteral("$pageleave, $set"));
    EXPECT_EQ(domain.string(QStringLiteral("tidewick.posthog.host")), QStringLiteral("eu.posthog.com"));
}

TEST(PreferenceDomain, RemoveDeletesOneKeyOnly)
{
    QTemporaryDir dir;
    QSettingsPreferenceDomain domain(dir.filePath(QStringLiteral("prefs.conf")));
    domain.setString(QStringLiteral("tidewick.posthog.host"), QStringLiteral("us.posthog.com"));
    domain.setString(QStringLiteral("tidewick.posthog"), QStringLiteral("parent"));

    // QSettings itself takes an empty key to mean every key in the group. The host still being
    // there at the end shows that this call does not wipe the domain.
    domain.remove(QString());
    // This key is a leading part of the host's key, which must survive.
    domain.remove(QStringLiteral("tidewick.posthog"));

    EXPECT_FALSE(domain.contains(QStringLiteral("tidewick.posthog")));
    EXPECT_EQ(domain.string(QStringLiteral("tidewick.posthog.host")), QStringLiteral("us.posthog.com"));
}
