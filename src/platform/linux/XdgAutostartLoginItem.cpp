/*
 * Turns launch at login on and off by writing or deleting one desktop entry in the user's
 * autostart folder, and reads it back to tell whether it is on. One small parser serves both that
 * entry and the launcher installed beside the program, which is how the installed program is
 * found. Paths are fixed at construction, while the state is read from disk at each call, so an
 * entry changed by another program shows at the next isEnabled(). Writing quotes each argument and
 * then escapes the whole value; reading undoes these two layers in reverse.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>

#include <utility>

namespace tidewick {

namespace {

const QString kDesktopEntryGroup = QStringLiteral("Desktop Entry");

// An autostart entry stays small; anything far larger is not one of ours and is not read whole.
constexpr qint64 kMaxEntrySize = 64 * 1024;

// Resolves symlinks and ".." parts. A file that does not exist gives an empty string, so callers
// must rule out empty before comparing, or two missing files would count as the same program.
QString canonical(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

// Desktop entry string values escape \s, \n, \t, \r and \\; other backslash pairs are kept as they are.
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        // A backslash at the very end has no partner and is copied as it is, which also keeps the
        // value.at(++i) below in range.
        if (ch != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(ch);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            out.append(ch);
            out.append(next);
        }
    }
    return out;
}

// Runs after execArgument(), so a dollar sign quoted there as \$ is stored as \\$. Reading must
// call unescapeValue() first and execProgram() second to get the plain path back.
QString escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case '\\':
            out.append(QStringLiteral("\\\\"));
            break;
        case '\n':
            out.append(QStringLiteral("\\n"));
            break;
        case '\t':
            out.append(QStringLiteral("\\t"));
            break;
        case '\r':
            out.append(QStringLiteral("\\r"));
            break;
        default:
            out.append(ch);
        }
    }
    return out;
}

// The program of an Exec line: its first argument, unquoted, with "%%" read as a literal percent sign.
QString execProgram(const QString& exec)
{
    QString program;
    qsizetype i = 0;
    while (i < exec.size() && (exec.at(i) == QLatin1Char(' ') || exec.at(i) == QLatin1Char('\t')))
        ++i;
    if (i < exec.size() && exec.at(i) == QLatin1Char('"')) {
        // Inside quotes a backslash makes the next character literal, so "/opt/a\"b" --x yields
        // /opt/a"b and the scan stops at the closing quote. Without a closing quote, the rest of
        // the line is taken.
        for (++i; i < exec.size() && exec.at(i) != QLatin1Char('"'); ++i) {
            if (exec.at(i) == QLatin1Char('\\') && i + 1 < exec.size())
                ++i;
            program.append(exec.at(i));
        }
    } else {
        for (; i < exec.size() && exec.at(i) != QLatin1Char(' ') && exec.at(i) != QLatin1Char('\t'); ++i)
            program.append(exec.at(i));
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// Quotes the program path the way the desktop entry format asks for whenever it holds a reserved character.
QString execArgument(const QString& path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = path;
    // The percent sign is not in the reserved set, so doubling it does not bring on quotes:
    // /opt/50%/app becomes /opt/50%%/app.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool needsQuotes = false;
    for (const QChar ch : argument)
        needsQuotes = needsQuotes || reserved.contains(ch);
    if (!needsQuotes)
        return argument;
    QString quoted = QStringLiteral("\"");
    for (const QChar ch : argument) {
        // Only these four keep a special meaning inside double quotes; the quotes alone cover the
        // other reserved characters. /opt/my $app becomes "/opt/my \$app".
        if (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$') || ch == QLatin1Char('\\'))
            quoted.append(QLatin1Char('\\'));
        quoted.append(ch);
    }
    quoted.append(QLatin1Char('"'));
    return quoted;
}

// The keys of the [Desktop Entry] group (localised variants left out); nothing when the file is unreadable,
// not UTF-8, or has no such group.
std::optional<QHash<QString, QString>> readDesktopEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte over the limit tells a file of exactly 65536 bytes, which is accepted,
    // from a longer one, which is refused.
    const QByteArray bytes = file.read(kMaxEntrySize + 1);
    if (bytes.size() > kMaxEntrySize)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder returns a lazy object that converts only when it is turned into a QString. Keep
    // the explicit type, since with auto hasError() would be asked before any byte was decoded.
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;

    QHash<QString, QString> keys;
    bool inGroup = false;
    bool sawGroup = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also drops the carriage return that files with CRLF line ends leave behind
        // after the split.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Each header decides anew, so an Exec under a later group such as [Desktop Action
            // new] is not mistaken for the main one.
            inGroup = line.mid(1, line.size() - 2) == kDesktopEntryGroup;
            sawGroup = sawGroup || inGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without an equals sign (-1) and lines with nothing before it (0).
        if (!inGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of several equal keys wins.
        if (!keys.contains(key))
            keys.insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    // A group without keys still returns an empty hash, which callers can tell from a file that is
    // no desktop entry.
    if (!sawGroup)
        return std::nullopt;
    return keys;
}

} // namespace

XdgAutostartLoginItem::Paths XdgAutostartLoginItem::systemPaths(const QStringList& startArguments)
{
    // Needs a living QCoreApplication. Without a usable launcher the second path is empty, and
    // runsFromInstalledLocation() is then false.
    const QString running = QCoreApplication::applicationFilePath();
    return {running, launcherProgram(running),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart"),
        startArguments};
}

QString XdgAutostartLoginItem::launcherProgram(const QString& applicationFile)
{
    if (applicationFile.isEmpty())
        return {};
    // For /usr/bin/tidewick this reads from /usr/bin/../share/applications, and a launcher with
    // Exec=tidewick %U leads to /usr/bin/tidewick.
    const QDir bin = QFileInfo(applicationFile).absoluteDir();
    const std::optional<QHash<QString, QString>> launcher
        = readDesktopEntry(bin.filePath(QStringLiteral("../share/applications/" TIDEWICK_APP_ID ".desktop")));
    if (!launcher)
        return {};
    const QString program = execProgram(launcher->value(QStringLiteral("Exec")));
    if (program.isEmpty())
        return {};
    // A bare name is looked up on PATH when the launcher runs; the one beside it in <prefix>/bin is
    // the one installed with it.
    return QDir::isAbsolutePath(program) ? program : bin.filePath(program);
}

XdgAutostartLoginItem::XdgAutostartLoginItem(Paths paths)
    : m_paths(std::move(paths))
{ }

bool XdgAutostartLoginItem::runsFromInstalledLocation() const
{
    // Canonical paths see through symlinked prefixes; a missing file has none and never matches.
    const QString running = canonical(m_paths.applicationFile);
    return !running.isEmpty() && running == canonical(m_paths.installedFile);
}

bool XdgAutostartLoginItem::isEnabled() const
{
    const std::optional<QHash<QString, QString>> entry = readDesktopEntry(entryPath());
    if (!entry)
        return false;
    // A missing key gives a value that matches neither word, so an entry without Hidden or the
    // GNOME key passes both checks.
    if (entry->value(QStringLiteral("Hidden")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return false;
    if (entry->value(QStringLiteral("X-GNOME-Autostart-enabled")).compare(QLatin1String("false"), Qt::CaseInsensitive)
        == 0)
        return false;

    QString program = execProgram(entry->value(QStringLiteral("Exec")));
    if (program.isEmpty())
        return false;
    // The lookup uses this process's own PATH. A name not found there becomes empty and cannot
    // equal the running program below.
    if (!QDir::isAbsolutePath(program))
        program = QStandardPaths::findExecutable(program);
    const QString running = canonical(m_paths.applicationFile);
    // Only the program is compared, not its arguments, so an entry with other start arguments
    // still counts as enabled.
    return !running.isEmpty() && canonical(program) == running;
}

// No value means success; otherwise the text says what failed. Enabling replaces the whole entry,
// so a Hidden=true or other edits in the old one are gone afterwards.
std::optional<QString> XdgAutostartLoginItem::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        QFile file(path);
        if (!file.exists() || file.remove())
            return std::nullopt;
        return QStringLiteral("Could not remove %1: %2").arg(path, file.errorString());
    }

    if (!QDir().mkpath(m_paths.autostartDirectory))
        return QStringLiteral("Could not create the folder %1").arg(m_paths.autostartDirectory);
    // Each argument is quoted on its own before joining, so one with a space stays a single
    // argument: "/opt/my app/tidewick" --quiet.
    QStringList exec {execArgument(m_paths.installedFile)};
    for (const QString& argument : m_paths.startArguments)
        exec.append(execArgument(argument));
    // A single arg() call fills in the command, so percent signs inside the path are not read as
    // further place markers.
    const QString contents = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Tidewick\n"
                                            "Comment=Shows who is on your sites right now\n"
                                            "Exec=%1\n"
                                            "Icon=" TIDEWICK_APP_ID "\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(escapeValue(exec.join(QLatin1Char(' '))));
    // Written to a temporary file and renamed, so a session starting meanwhile never reads half an entry.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
    const QByteArray bytes = contents.toUtf8();
    // After a short write commit() is not reached and the temporary file is discarded, so any
    // earlier entry stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

QString XdgAutostartLoginItem::entryPath() const
{
    return m_paths.autostartDirectory + QLatin1Char('/') + QStringLiteral(TIDEWICK_APP_ID ".desktop");
}

QString XdgAutostartLoginItem::unavailableReason() const
{
    // Names the folder, not the file. The text is built without checking
    // runsFromInstalledLocation(), so it fits only after that returned false.
    return QStringLiteral("Only an installed Tidewick can start at login; this one runs from %1.")
        .arg(QDir::toNativeSeparators(QFileInfo(m_paths.applicationFile).absolutePath()));
}

std::shared_ptr<LoginItem> createSystemLoginItem(const QStringList& startArguments)
{
    return std::make_shared<XdgAutostartLoginItem>(XdgAutostartLoginItem::systemPaths(startArguments));
}

} // namespace tidewick
