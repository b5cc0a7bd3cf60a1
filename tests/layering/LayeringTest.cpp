// The arrows between the folders of src/ are the program's architecture, and nothing in the compiler
// guards them: a view that includes the settings window, or a platform service that includes the
// client, builds fine and tangles the layers for good. These cases hold every `#include "folder/…"` of
// src/ to layers.txt beside this file, and every library's DEPENDS in CMake to the folders its files
// really include, so the build's arrows and the code's arrows cannot drift apart again.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

/// Each folder of the table and the folders it may include.
using Layers = std::map<QString, QSet<QString>>;

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

/// The table in `text`; a malformed line or an arrow to an unlisted folder goes into `problems`.
Layers readLayers(const QString& text, QStringList* problems)
{
    Layers layers;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const QString folder = line.left(colon).trimmed();
        if (colon < 0 || folder.isEmpty() || layers.count(folder) > 0) {
            problems->append(QStringLiteral("bad or repeated line: ") + raw);
            continue;
        }
        const QStringList targets = line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        layers[folder] = QSet<QString>(targets.begin(), targets.end());
    }
    for (const auto& [folder, targets] : layers) {
        for (const QString& target : targets) {
            if (layers.count(target) == 0)
                problems->append(
                    folder + QStringLiteral(" may include ") + target + QStringLiteral(", which is not listed"));
        }
    }
    return layers;
}

/// The table's folder that holds `path` (relative to src/): the longest one it lies in, or "".
QString folderOf(const Layers& layers, const QString& path)
{
    QString best;
    for (const auto& [folder, targets] : layers) {
        if (path.startsWith(folder + QLatin1Char('/')) && folder.size() > best.size())
            best = folder;
    }
    return best;
}

struct Include
{
    QString file; // relative to src/
    int line = 0;
    QString path; // as written between the quotes
};

/// Every `#include "a/b…"` in the sources under `srcDir`; includes of the file's own folder by bare name
/// have no slash and cannot cross a layer.
std::vector<Include> includesUnder(const QString& srcDir)
{
    static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+/[^"]+)")re"));
    std::vector<Include> includes;
    const QDir root(srcDir);
    QDirIterator it(srcDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.mm")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QStringList lines = readText(path).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = includeLine.match(lines[i]);
            if (match.hasMatch())
                includes.push_back({root.relativeFilePath(path), i + 1, match.captured(1)});
        }
    }
    return includes;
}

/// Each folder and the other folders its files include.
std::map<QString, QSet<QString>> arrowsUnder(const Layers& layers, const QString& srcDir, QStringList* problems)
{
    std::map<QString, QSet<QString>> arrows;
    for (const Include& include : includesUnder(srcDir)) {
        const QString where
            = QStringLiteral("src/%1:%2 includes \"%3\": ").arg(include.file).arg(include.line).arg(include.path);
        const QString from = folderOf(layers, include.file);
        const QString to = folderOf(layers, include.path);
        if (from.isEmpty())
            problems->append(where + QStringLiteral("the including folder is not in the table"));
        else if (to.isEmpty())
            problems->append(where + QStringLiteral("that folder is not in the table"));
        else if (to != from && !layers.at(from).contains(to))
            problems->append(where + from + QStringLiteral(" may not include ") + to);
        else if (to != from)
            arrows[from].insert(to);
    }
    return arrows;
}

/// Each tidewick_library(NAME … DEPENDS …) under `srcDir`, as the names of the project's libraries it
/// declares (Qt and other packages left out).
std::map<QString, QSet<QString>> declaredLibraries(const QString& srcDir)
{
    static const QRegularExpression call(QStringLiteral(R"(tidewick_library\(\s*(\w+)([^)]*)\))"));
    std::map<QString, QSet<QString>> declared;
    QDirIterator it(srcDir, {QStringLiteral("CMakeLists.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = readText(it.next());
        for (const QRegularExpressionMatch& match : call.globalMatch(text)) {
            const QString arguments = match.captured(2);
            const qsizetype depends = arguments.indexOf(QStringLiteral("DEPENDS"));
            QSet<QString>& names = declared[match.captured(1)];
            if (depends < 0)
                continue;
            const QStringList words
                = arguments.mid(depends + 7).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& word : words) {
                if (word.startsWith(QStringLiteral("tidewick_")))
                    names.insert(word);
            }
        }
    }
    return declared;
}

/// The library a folder's files are built into: tidewick_ and the folder's last name, or the library of
/// the folder it lies in (platform/linux is part of tidewick_platform).
QString libraryOf(const QString& folder, const std::map<QString, QSet<QString>>& libraries)
{
    const QString name = QStringLiteral("tidewick_") + folder.section(QLatin1Char('/'), -1);
    if (libraries.count(name) > 0 || !folder.contains(QLatin1Char('/')))
        return name;
    return libraryOf(folder.section(QLatin1Char('/'), 0, -2), libraries);
}

/// A folder on a cycle of the table, or "".
QString folderOnCycle(const Layers& layers)
{
    std::map<QString, int> state; // 1 while being visited, 2 when done
    QString found;
    std::function<void(const QString&)> visit = [&](const QString& folder) {
        state[folder] = 1;
        for (const QString& target : layers.at(folder)) {
            if (layers.count(target) == 0)
                continue;
            if (state[target] == 1 && found.isEmpty())
                found = target;
            else if (state[target] == 0)
                visit(target);
        }
        state[folder] = 2;
    };
    for (const auto& [folder, targets] : layers) {
        if (state[folder] == 0)
            visit(folder);
    }
    return found;
}

Layers projectLayers()
{
    QStringList problems;
    const Layers layers = readLayers(readText(QStringLiteral(TIDEWICK_LAYERS_TABLE)), &problems);
    EXPECT_FALSE(layers.empty()) << "cannot read " << TIDEWICK_LAYERS_TABLE;
    EXPECT_EQ(problems, QStringList()) << problems.join(QLatin1Char('\n')).toStdString();
    return layers;
}

std::string lines(const QStringList& problems)
{
    return problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(Layering, EveryIncludeOfSrcFollowsTheTable)
{
    const Layers layers = projectLayers();
    EXPECT_EQ(folderOnCycle(layers), QString());
    QStringList problems;
    arrowsUnder(layers, QStringLiteral(TIDEWICK_SOURCE_DIR), &problems);
    EXPECT_TRUE(problems.isEmpty()) << lines(problems);
}

TEST(Layering, EachLibraryDeclaresExactlyTheFoldersItIncludes)
{
    const QString srcDir = QStringLiteral(TIDEWICK_SOURCE_DIR);
    const Layers layers = projectLayers();
    QStringList ignored;
    const std::map<QString, QSet<QString>> arrows = arrowsUnder(layers, srcDir, &ignored);
    const std::map<QString, QSet<QString>> declared = declaredLibraries(srcDir);
    ASSERT_GT(declared.size(), 5u) << "no tidewick_library() calls read under " << TIDEWICK_SOURCE_DIR;

    std::map<QString, QSet<QString>> included;
    for (const auto& [folder, targets] : layers) {
        const QString library = libraryOf(folder, declared);
        QSet<QString>& names = included[library];
        for (const QString& target : arrows.count(folder) > 0 ? arrows.at(folder) : QSet<QString>()) {
            if (libraryOf(target, declared) != library)
                names.insert(libraryOf(target, declared));
        }
    }
    QStringList problems;
    for (const auto& [library, names] : included) {
        if (declared.count(library) == 0) {
            problems.append(library + QStringLiteral(" is in the table but no tidewick_library() builds it"));
            continue;
        }
        const QSet<QString>& said = declared.at(library);
        for (const QString& name : names - said)
            problems.append(library + QStringLiteral(" includes ") + name + QStringLiteral(" without declaring it"));
        for (const QString& name : said - names)
            problems.append(library + QStringLiteral(" declares ") + name + QStringLiteral(" without including it"));
    }
    problems.sort();
    EXPECT_TRUE(problems.isEmpty()) << lines(problems);
}

// Sources are listed by name. A .cpp left out fails the link, but a header left out of the list builds
// and is then missing from the IDE's project and from any per-target check: name each one.
TEST(Layering, EverySourceIsListedInTheCMakeFileOfItsFolder)
{
    const QDir root(QStringLiteral(TIDEWICK_SOURCE_DIR));
    QStringList problems;
    QDirIterator it(
        root.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo source(it.next());
        // The nearest CMake file above the source names it by its path from that file's folder.
        QDir folder = source.dir();
        while (!folder.exists(QStringLiteral("CMakeLists.txt")) && folder != root)
            folder.cdUp();
        static const QRegularExpression word(QStringLiteral(R"([\s(])"));
        const QStringList listed = readText(folder.filePath(QStringLiteral("CMakeLists.txt"))).split(word);
        if (!listed.contains(folder.relativeFilePath(source.filePath())))
            problems.append(root.relativeFilePath(source.filePath()) + QStringLiteral(" is not listed in ")
                + root.relativeFilePath(folder.filePath(QStringLiteral("CMakeLists.txt"))));
    }
    problems.sort();
    EXPECT_TRUE(problems.isEmpty()) << lines(problems);
}

// The checks above pass on a good tree whatever they do; this one shows they see a bad one.
TEST(Layering, ReportsForbiddenArrowsUnknownFoldersAndCycles)
{
    QTemporaryDir src;
    ASSERT_TRUE(src.isValid());
    const auto write = [&](const QString& path, const QByteArray& text) {
        QDir(src.path()).mkpath(QFileInfo(path).path());
        QFile file(src.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("low/Low.h"), "#pragma once\n#include \"low/Other.h\"\n#include <QString>\n");
    write(QStringLiteral("high/High.cpp"), "#include \"High.h\"\n#include \"low/Low.h\"\n");
    write(QStringLiteral("low/linux/Impl.cpp"), "#include \"high/High.h\"\n");
    write(QStringLiteral("high/Stray.cpp"), "  #  include \"elsewhere/Thing.h\"\n");

    QStringList problems;
    const Layers layers = readLayers(QStringLiteral("low:\nlow/linux: low # own folder\nhigh: low\n"), &problems);
    ASSERT_EQ(problems, QStringList());
    const std::map<QString, QSet<QString>> arrows = arrowsUnder(layers, src.path(), &problems);
    problems.sort();
    EXPECT_EQ(problems,
        QStringList(
            {QStringLiteral("src/high/Stray.cpp:1 includes \"elsewhere/Thing.h\": that folder is not in the table"),
                QStringLiteral("src/low/linux/Impl.cpp:1 includes \"high/High.h\": low/linux may not include high")}));
    EXPECT_EQ(arrows.at(QStringLiteral("high")), QSet<QString>({QStringLiteral("low")}));
    EXPECT_EQ(arrows.count(QStringLiteral("low")), 0u);

    QStringList tableProblems;
    const Layers cyclic = readLayers(QStringLiteral("a: b\nb: c\nc: a\nd: nowhere\nd:\n"), &tableProblems);
    EXPECT_FALSE(folderOnCycle(cyclic).isEmpty());
    EXPECT_EQ(folderOnCycle(layers), QString());
    EXPECT_EQ(tableProblems.size(), 2) << lines(tableProblems);
}
