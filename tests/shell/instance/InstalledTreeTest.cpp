// The program as it is installed: `cmake --install` into a temporary prefix (and staged through
// DESTDIR), what lands there, whether desktops accept the data files, and the installed program run
// headless against an instance of itself. Waiting is for processes only.

#include "ProgramFixture.h"

#include "platform/linux/XdgAutostartLoginItem.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tidewick;
using namespace tidewick::test;

namespace {

// Paths are relative to the install root and stand in the order QStringList::sort() gives, so
// 128x128 comes before 16x16 because '2' sorts before '6'. Tests compare the whole list, so an
// extra file fails them just as a missing one does. A new installed file needs its entry at the
// sorted place.
const QStringList kInstalledFiles = {
    QStringLiteral("bin/tidewick"),
    QStringLiteral("share/applications/dev.tidewick.Tidewick.desktop"),
    QStringLiteral("share/doc/tidewick/LICENSE"),
    QStringLiteral("share/doc/tidewick/LICENSE.phosphor-icons"),
    QStringLiteral("share/doc/tidewick/changelog.gz"),
    QStringLiteral("share/doc/tidewick/copyright"),
    QStringLiteral("share/icons/hicolor/128x128/apps/dev.tidewick.Tidewick.png"),
    QStringLiteral("share/icons/hicolor/16x16/apps/dev.tidewick.Tidewick.png"),
    QStringLiteral("share/icons/hicolor/22x22/apps/dev.tidewick.Tidewick.png"),
    QStringLiteral("share/icons/hicolor/24x24/apps/dev.tidewick.Tidewick.png"),
    QStringLiteral("share/icons/hicolor/256x256/apps/dev.tidewick.Tidewick.png"),
    QStringLiteral("share/icons/hicolor/32x32/apps/dev.tidewick.Tidewick.png"),
    QStringLiteral("share/icons/hicolor/48x48/apps/dev.tidewick.Tidewick.png"),
    QStringLiteral("share/icons/hicolor/64x64/apps/dev.tidewick.Tidewick.png"),
    QStringLiteral("share/icons/hicolor/scalable/apps/dev.tidewick.Tidewick.svg"),
    QStringLiteral("share/icons/hicolor/symbolic/apps/dev.tidewick.Tidewick-symbolic.svg"),
    QStringLiteral("share/man/man1/tidewick.1.gz"),
    QStringLiteral("share/metainfo/dev.tidewick.Tidewick.metainfo.xml"),
};

// The exit code stays -1 unless the program ended normally, so a crash or a timeout cannot pass
// for success.
struct Tool
{
    int exitCode = -1;
    QString output;
};

// Both output channels arrive merged in `output`, so a complaint is caught whichever one a tool
// uses. An empty `env` leaves the inherited environment in place; a non-empty one replaces it
// whole.
Tool runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, arguments);
    // A program that cannot be started ends up here too, not only one that runs past 60 seconds;
    // the message carries the process error to tell them apart.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("%1 did not finish: %2").arg(program, process.errorString())};
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromLocal8Bit(process.readAll())};
}

// Folders are not listed, so an empty one goes unnoticed, while hidden files are. A missing root
// gives an empty list.
QStringList filesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    // QDirIterator promises no order, so the list is sorted to make it comparable with
    // kInstalledFiles.
    files.sort();
    return files;
}

class InstalledTreeTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because it checks the temporary home that the prefix lies in.
        ProgramFixture::SetUp();
        const Tool install = runTool(QStringLiteral(CMAKE_COMMAND),
            {QStringLiteral("--install"), QStringLiteral(TIDEWICK_BUILD_DIR), QStringLiteral("--prefix"), prefix()});
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
        // From here on run() and startInstance() start the installed copy instead of the built
        // one.
        setProgram(prefix() + QStringLiteral("/bin/tidewick"));
    }

    // A folder beside the config, data and cache folders of the session, so files the program
    // writes there never show up in the installed tree. It goes away with m_home.
    QString prefix() const { return m_home.filePath(QStringLiteral("prefix")); }
};

TEST_F(InstalledTreeTest, PrefixAndStagedInstallsHoldTheSameFiles)
{
    EXPECT_EQ(filesUnder(prefix()), kInstalledFiles);

    const QString stage = m_home.filePath(QStringLiteral("stage"));
    // DESTDIR is added to a copy of the current environment, since cmake would otherwise see
    // nothing but that one variable.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), stage);
    const Tool staged = runTool(QStringLiteral(CMAKE_COMMAND),
        {QStringLiteral("--install"), QStringLiteral(TIDEWICK_BUILD_DIR), QStringLiteral("--prefix"),
            QStringLiteral("/usr")},
        env);
    ASSERT_EQ(staged.exitCode, 0) << staged.output.toStdString();
    // DESTDIR goes in front of the prefix: /usr becomes stage/usr, and the real /usr is left
    // alone.
    EXPECT_EQ(filesUnder(stage + QStringLiteral("/usr")), kInstalledFiles);
}

TEST_F(InstalledTreeTest, DesktopToolsAcceptTheDataFiles)
{
    const Tool desktop = runTool(QStringLiteral("desktop-file-validate"),
        {prefix() + QStringLiteral("/share/applications/dev.tidewick.Tidewick.desktop")});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output.toStdString();
    // The validator can print warnings and hints and still exit with 0, so silence is required as
    // well.
    EXPECT_EQ(desktop.output, QString());
    // With --no-net the verdict does not depend on a connection or on remote pages being up.
    const Tool metainfo = runTool(QStringLiteral("appstreamcli"),
        {QStringLiteral("validate"), QStringLiteral("--no-net"),
            prefix() + QStringLiteral("/share/metainfo/dev.tidewick.Tidewick.metainfo.xml")});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.toStdString();
}

TEST_F(InstalledTreeTest, InstalledProgramAnswersHeadless)
{
    const Answer version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // The trailing space demands that something follows the program name.
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("tidewick "))) << version.out.toStdString();

    const Answer help = run({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0);
    // Every option of --help has its entry in the manual page.
    const Tool manual = runTool(QStringLiteral("zcat"), {prefix() + QStringLiteral("/share/man/man1/tidewick.1.gz")});
    ASSERT_EQ(manual.exitCode, 0);
    // Multiline mode lets ^ match at the start of each help line, not just the first. The name
    // ends at the first character outside the class, such as a space or an equals sign.
    const QRegularExpression option(QStringLiteral("^  --([a-z0-9-]+)"), QRegularExpression::MultilineOption);
    int options = 0;
    for (auto it = option.globalMatch(help.out); it.hasNext(); ++options) {
        const QString name = it.next().captured(1);
        // The manual page writes hyphens escaped, so "hide-until-quiet" is looked up as ".B
        // \-\-hide\-until\-quiet".
        EXPECT_TRUE(manual.output.contains(
            QStringLiteral(".B \\-\\-") + QString(name).replace(QLatin1Char('-'), QStringLiteral("\\-"))))
            << name.toStdString();
    }
    // Without the count, a changed help layout would match nothing and the loop would pass with no
    // check made. A new option that the pattern matches changes this number.
    EXPECT_EQ(options, 12);

    startInstance();
    const Answer status = run({QStringLiteral("--status")});
    EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("Live now: 0"))) << status.out.toStdString();
}

TEST_F(InstalledTreeTest, LaunchAtLoginIsOfferedToTheInstalledProgram)
{
    const QString program = prefix() + QStringLiteral("/bin/tidewick");
    // The same folder environment() gives through XDG_CONFIG_HOME, so the entry is written in the
    // temporary home and not in that of whoever runs the test.
    const QString autostart = m_home.filePath(QStringLiteral("config/autostart"));
    XdgAutostartLoginItem installed(
        {program, XdgAutostartLoginItem::launcherProgram(program), autostart, {QStringLiteral("--at-login")}});
    ASSERT_TRUE(installed.runsFromInstalledLocation());
    ASSERT_EQ(installed.setEnabled(true), std::nullopt);
    EXPECT_TRUE(installed.isEnabled());

    const QString built = QStringLiteral(TIDEWICK_PROGRAM);
    // This one looks at the same autostart folder, where the entry now exists. It still has to
    // report false, so the presence of a file is not enough: the entry must belong to the program
    // asking.
    const XdgAutostartLoginItem fromBuild({built, XdgAutostartLoginItem::launcherProgram(built), autostart});
    EXPECT_FALSE(fromBuild.runsFromInstalledLocation());
    EXPECT_FALSE(fromBuild.isEnabled()) << "the entry starts the installed copy, not this one";
}

} // namespace
