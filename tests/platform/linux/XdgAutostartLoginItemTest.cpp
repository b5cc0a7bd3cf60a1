/*
 * Checks a login item kept as a desktop entry in an autostart folder, using real files in a
 * temporary directory. The fixture lays out an installed program, a second copy in a build tree
 * and a symlink to the first, and its path helpers name the places where entries and launchers go.
 * Tests either write an entry by hand and ask how it is read, or switch the item on and off and
 * look at the file. The last two go through a settings store instead, which adds the rule about
 * build trees and the logging of failures.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "platform/MemorySecretBackend.h"
#include "platform/MemoryPreferenceDomain.h"
#include "settings/SettingsStore.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tidewick;

namespace {

const QString kEntryName = QStringLiteral(TIDEWICK_APP_ID ".desktop");

// Creates missing parent folders and replaces old contents. A failed assertion returns only from
// this helper, so the calling test is marked as failed but carries on.
void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(contents);
}

// A missing file and an empty one both give an empty array, so tests that care about absence ask
// QFile::exists instead.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class XdgAutostartLoginItemTest : public ::testing::Test
{
protected:
    // The programs are never started; they only have to exist so that paths can be resolved and
    // compared.
    void SetUp() override
    {
        writeFile(installed(), "#!/bin/sh\n");
        writeFile(built(), "#!/bin/sh\n");
        // QFile::link does not create the folder the link goes into.
        QDir().mkpath(at(QStringLiteral("bin")));
        ASSERT_TRUE(QFile::link(installed(), at(QStringLiteral("bin/tidewick-link"))));
    }

    QString at(const QString& relative) const { return m_dir.filePath(relative); }
    QString installed() const { return at(QStringLiteral("prefix/bin/tidewick")); }
    QString built() const { return at(QStringLiteral("build/app/tidewick")); }
    // SetUp does not create this folder, so switching the item on has to make it.
    QString autostart() const { return at(QStringLiteral("config/autostart")); }
    QString entry() const { return autostart() + QLatin1Char('/') + kEntryName; }

    // The arguments are left out here, so entries written through these paths carry the bare
    // program. One test below passes a fourth member to add some.
    XdgAutostartLoginItem::Paths paths(const QString& running) const { return {running, installed(), autostart()}; }

    // Preferences and secrets come from in-memory backends, which leaves the login item as the
    // part of the store that works on the temporary directory.
    std::unique_ptr<SettingsStore> makeStore(std::shared_ptr<LoginItem> item)
    {
        return std::make_unique<SettingsStore>(std::make_shared<MemoryPreferenceDomain>(),
            KeychainHelper(
                QStringLiteral("service"), QStringLiteral("account"), std::make_shared<MemorySecretBackend>()),
            std::move(item));
    }

    QTemporaryDir m_dir;
};

TEST_F(XdgAutostartLoginItemTest, OnlyTheInstalledProgramCountsAsInstalled)
{
    struct Case
    {
        QString running;
        QString installedPath;
        bool expected;
    };
    // The symlink and the path with ".." show that files are compared, not spellings. The last two
    // rows cover the opposite trap: an installed path that does not exist matches nothing, and two
    // empty paths do not count as equal.
    const Case cases[] = {
        {installed(), installed(), true},
        {at(QStringLiteral("bin/tidewick-link")), installed(), true},
        {at(QStringLiteral("prefix/bin/../bin/tidewick")), installed(), true},
        {built(), installed(), false},
        {installed(), at(QStringLiteral("prefix/bin/missing")), false},
        {QString(), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.running.toStdString());
        EXPECT_EQ(
            XdgAutostartLoginItem({c.running, c.installedPath, autostart()}).runsFromInstalledLocation(), c.expected);
    }
}

TEST_F(XdgAutostartLoginItemTest, TheLauncherInstalledBesideTheProgramSaysWhatIsInstalled)
{
    // The launcher is looked for relative to the program: prefix/bin/tidewick leads to
    // prefix/share/applications.
    const QString launcher = at(QStringLiteral("prefix/share/applications/" TIDEWICK_APP_ID ".desktop"));
    struct Case
    {
        const char* name;
        QByteArray contents;
        QString expected;
    };
    // A bare name in Exec must come out as the program in the same prefix, and arguments after it
    // are dropped. An entry without Exec gives an empty path.
    const Case cases[] = {
        {"by name, as installed", "[Desktop Entry]\nExec=tidewick\n", installed()},
        {"by name, with an argument", "[Desktop Entry]\nExec=tidewick --settings\n", installed()},
        {"by path", "[Desktop Entry]\nExec=" + installed().toUtf8() + "\n", installed()},
        {"another program", "[Desktop Entry]\nExec=/usr/bin/true\n", QStringLiteral("/usr/bin/true")},
        {"no Exec", "[Desktop Entry]\nType=Application\n", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(launcher, c.contents);
        EXPECT_EQ(QFileInfo(XdgAutostartLoginItem::launcherProgram(installed())).absoluteFilePath(),
            c.expected.isEmpty() ? QString() : QFileInfo(c.expected).absoluteFilePath());
    }
    QFile::remove(launcher);
    // An absent launcher gives the same empty result as one without Exec, so callers cannot tell
    // the two apart.
    EXPECT_EQ(XdgAutostartLoginItem::launcherProgram(installed()), QString());
    EXPECT_EQ(XdgAutostartLoginItem::launcherProgram(built()), QString()) << "a build tree has no launcher";
}

TEST_F(XdgAutostartLoginItemTest, EntryCountsOnlyWhenItStartsThisProgramAndIsNotHidden)
{
    const QByteArray exec = "Exec=" + installed().toUtf8() + "\n";
    struct Case
    {
        const char* name;
        QByteArray contents;
        bool expected;
    };
    // Most rows reuse the same valid Exec line, so what stands before it decides the result. Exec
    // counts only inside the [Desktop Entry] group, and bytes that are not UTF-8 spoil the entry
    // even though its Exec line is fine.
    const Case cases[] = {
        {"plain", "[Desktop Entry]\nType=Application\n" + exec, true},
        {"with arguments and field codes", "[Desktop Entry]\nExec=" + installed().toUtf8() + " --quiet %U\n", true},
        {"through a symlink", "[Desktop Entry]\nExec=" + at(QStringLiteral("bin/tidewick-link")).toUtf8() + "\n", true},
        {"hidden", "[Desktop Entry]\nHidden=true\n" + exec, false},
        {"turned off in GNOME", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n" + exec, false},
        {"another program", "[Desktop Entry]\nExec=/usr/bin/true\n", false},
        {"no Exec", "[Desktop Entry]\nType=Application\n", false},
        {"Exec outside the entry group", "[Desktop Action quit]\n" + exec, false},
        {"no group at all", exec, false},
        {"not UTF-8", "[Desktop Entry]\nName=\xff\xfe\n" + exec, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(entry(), c.contents);
        EXPECT_EQ(XdgAutostartLoginItem(paths(installed())).isEnabled(), c.expected);
    }
    QFile::remove(entry());
    EXPECT_FALSE(XdgAutostartLoginItem(paths(installed())).isEnabled());
}

TEST_F(XdgAutostartLoginItemTest, WrittenEntryStartsProgramsWithAwkwardPaths)
{
    // Characters that the desktop entry format treats specially in Exec: spaces, quotes, dollar,
    // backslash and backtick need quoting or escaping, and a percent sign would otherwise begin a
    // field code. What is written must be read back as the same path.
    const QString names[] = {QStringLiteral("tidewick"), QStringLiteral("My Apps/tide wick"),
        QStringLiteral("odd/$HOME \"quoted\" back\\slash `tick`"), QStringLiteral("100%/tidewick")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString program = at(QStringLiteral("awkward/") + name);
        writeFile(program, "#!/bin/sh\n");
        XdgAutostartLoginItem item({program, program, autostart(), {QStringLiteral("--at-login")}});

        ASSERT_EQ(item.setEnabled(true), std::nullopt);
        EXPECT_TRUE(item.isEnabled()) << readFile(entry()).toStdString();
        // The line break pins the argument to the end of its line, outside any quotes around the
        // program.
        EXPECT_TRUE(readFile(entry()).contains(" --at-login\n"));
        // The entry is valid and still on disk, but it starts `program`, not the copy that is
        // asking.
        EXPECT_FALSE(XdgAutostartLoginItem({built(), program, autostart()}).isEnabled()) << "another copy";
        ASSERT_EQ(item.setEnabled(false), std::nullopt);
        EXPECT_FALSE(QFile::exists(entry()));
        EXPECT_EQ(item.setEnabled(false), std::nullopt) << "removing an absent entry succeeds";
    }
}

TEST_F(XdgAutostartLoginItemTest, StoreRegistersOnlyTheInstalledProgram)
{
    // From a build tree: a valid entry is there, yet it reads false and writes leave it alone.
    auto fromBuild = makeStore(std::make_shared<XdgAutostartLoginItem>(paths(built())));
    // Planted through the item itself, because the store under test must refuse to write it.
    XdgAutostartLoginItem(paths(installed())).setEnabled(true);
    const QByteArray planted = readFile(entry());
    EXPECT_FALSE(fromBuild->launchAtLogin());
    // Switching off is the risky direction: a build-tree copy must not delete the entry that
    // belongs to the installed program. The bytes are compared to prove that it was not rewritten
    // either.
    fromBuild->setLaunchAtLogin(false);
    EXPECT_EQ(readFile(entry()), planted);
    QFile::remove(entry());
    fromBuild->setLaunchAtLogin(true);
    EXPECT_FALSE(QFile::exists(entry()));

    auto installedStore = makeStore(std::make_shared<XdgAutostartLoginItem>(paths(installed())));
    installedStore->setLaunchAtLogin(true);
    EXPECT_TRUE(installedStore->launchAtLogin());
    // The line breaks on both sides pin the whole line, so a TryExec line or extra arguments would
    // not pass.
    EXPECT_TRUE(readFile(entry()).contains("\nExec=" + installed().toUtf8() + "\n"));
    EXPECT_TRUE(readFile(entry()).contains("\nIcon=" TIDEWICK_APP_ID "\n"));
    installedStore->setLaunchAtLogin(false);
    EXPECT_FALSE(installedStore->launchAtLogin());
    EXPECT_FALSE(QFile::exists(entry()));
}

TEST_F(XdgAutostartLoginItemTest, FailuresAreLoggedByTheStore)
{
    // A file where a folder should be, and a folder where the entry should be: both fail even for root.
    writeFile(at(QStringLiteral("blocked")), "");
    // "blocked" is a plain file, so no folder can be made beneath it.
    const QString blockedFolder = at(QStringLiteral("blocked/autostart"));
    auto cannotCreate = makeStore(std::make_shared<XdgAutostartLoginItem>(
        XdgAutostartLoginItem::Paths {installed(), installed(), blockedFolder}));
    // Writing a file below the entry's path turns the entry itself into a folder that is not
    // empty, which cannot be removed as a file.
    writeFile(entry() + QStringLiteral("/inside"), "");
    auto cannotRemove = makeStore(std::make_shared<XdgAutostartLoginItem>(paths(installed())));

    // Capturing starts after the set-up, so just the two failing writes can account for the lines
    // counted below.
    test::LogCapture capture;
    cannotCreate->setLaunchAtLogin(true);
    cannotRemove->setLaunchAtLogin(false);

    ASSERT_EQ(capture.lines().size(), 2u) << capture.all().toStdString();
    EXPECT_EQ(capture.lines()[0].type, QtCriticalMsg);
    EXPECT_EQ(capture.lines()[0].category, QStringLiteral(TIDEWICK_APP_ID ".Settings"));
    EXPECT_EQ(capture.lines()[0].message,
        QStringLiteral("Failed to update Launch at Login: Could not create the folder ") + blockedFolder);
    // Only the beginning is compared, since the text after the colon is the reason for the
    // failure.
    EXPECT_TRUE(capture.lines()[1].message.startsWith(
        QStringLiteral("Failed to update Launch at Login: Could not remove ") + entry() + QStringLiteral(": ")))
        << capture.lines()[1].message.toStdString();
}

} // namespace
