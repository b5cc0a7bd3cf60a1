/*
 * Turns the demo's command line into a DemoOptions value or a one-sentence error, and supplies the
 * usage text. Parsing takes two passes: the loop checks each argument by itself and stores its
 * value, then the checks after it reject combinations that do not fit together, so the order of
 * the arguments does not matter for those. The first problem found ends the parse, and the partly
 * filled options are dropped with it.
 */
#include "shell/demo/DemoOptions.h"

#include <QFile>

#include <cmath>
#include <cstdio>
#include <optional>

namespace tidewick {

namespace {

using Parsed = Result<DemoOptions, QString>;

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The first line of a key file, or of standard input for "-": a key given on the command line is
// readable by every user of the machine (ps), a file or a pipe only by whoever may read them.
std::optional<QString> readKey(const QString& path)
{
    QFile file;
    // The comma expression sets the name first and yields the result of open(). A QFile opened on
    // stdin does not close that handle when it is destroyed.
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        return std::nullopt;
    // The limit bounds what is read when the input has no line break; trimming removes the line
    // ending. An empty file gives an empty string rather than nullopt, so the caller can tell "no
    // key" from "cannot read".
    return QString::fromUtf8(file.readLine(4096)).trimmed();
}

} // namespace

Result<DemoOptions, QString> DemoOptions::parse(const QStringList& arguments)
{
    DemoOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments.at(i);
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            // Parsing goes on after this, so "--help --bogus" still fails on the unknown argument.
            options.help = true;
            continue;
        }
        // Names are checked before values, so an unknown last argument is reported as unknown, not
        // as lacking a value. An option added here also needs its own branch below, or it falls
        // into the final else and is stored as --run-for.
        static const QStringList withValue {QStringLiteral("--service"), QStringLiteral("--key"),
            QStringLiteral("--key-file"), QStringLiteral("--project"), QStringLiteral("--screenshots"),
            QStringLiteral("--theme"), QStringLiteral("--seed"), QStringLiteral("--visitors-per-minute"),
            QStringLiteral("--stats"), QStringLiteral("--run-for")};
        if (!withValue.contains(name))
            return Parsed::failure(QStringLiteral("unknown argument: ") + name);
        if (i + 1 >= arguments.size())
            return Parsed::failure(name + QStringLiteral(" needs a value"));
        // Takes the next argument whatever it looks like and steps past it: in "--key --seed 5"
        // the key becomes "--seed", and "5" is then an unknown argument.
        const QString& value = arguments.at(++i);
        bool ok = false;

        if (name == QLatin1String("--service")) {
            const QUrl url(value, QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
                || url.host().isEmpty())
                return Parsed::failure(
                    QStringLiteral("--service needs an http or https address, not \"%1\"").arg(value));
            options.service = url;
        } else if (name == QLatin1String("--key")) {
            // The key itself never appears in a message.
            if (isBlank(value))
                return Parsed::failure(QStringLiteral("--key needs a value"));
            options.key = value.trimmed();
        } else if (name == QLatin1String("--key-file")) {
            const std::optional<QString> key = readKey(value);
            if (!key)
                return Parsed::failure(QStringLiteral("--key-file cannot read \"%1\"").arg(value));
            if (key->isEmpty())
                return Parsed::failure(QStringLiteral("--key-file \"%1\" holds no key on its first line").arg(value));
            // Shares its field with --key, so whichever of the two comes last wins.
            options.key = *key;
        } else if (name == QLatin1String("--project")) {
            if (isBlank(value))
                return Parsed::failure(QStringLiteral("--project needs a project id"));
            // Ids are compared after trimming, so "7" and " 7 " count as one project, and the
            // order of first appearance is kept.
            if (!options.projects.contains(value.trimmed()))
                options.projects << value.trimmed();
        } else if (name == QLatin1String("--screenshots")) {
            if (isBlank(value))
                return Parsed::failure(QStringLiteral("--screenshots needs a folder"));
            options.screenshotsDir = value;
        } else if (name == QLatin1String("--theme")) {
            const std::optional<PlazaTheme> theme = plazaThemeFromRawValue(value);
            if (!theme)
                return Parsed::failure(QStringLiteral("--theme needs islands, street or cafe, not \"%1\"").arg(value));
            options.theme = *theme;
        } else if (name == QLatin1String("--seed")) {
            // A sign of minus, a fraction or a number beyond 64 bits clears ok.
            options.seed = value.toULongLong(&ok);
            if (!ok)
                return Parsed::failure(
                    QStringLiteral("--seed needs a non-negative whole number, not \"%1\"").arg(value));
        } else if (name == QLatin1String("--visitors-per-minute")) {
            const double rate = value.toDouble(&ok);
            if (!ok || !std::isfinite(rate) || rate < 0 || rate > 600)
                return Parsed::failure(
                    QStringLiteral("--visitors-per-minute needs a number from 0 to 600, not \"%1\"").arg(value));
            options.visitorsPerMinute = rate;
        } else {
            // Serves both --stats and --run-for, which is why the message is built from name and
            // the target field is chosen by it. The smallest accepted value is 1.
            const int seconds = value.toInt(&ok);
            if (!ok || seconds < 1)
                return Parsed::failure(name + QStringLiteral(" needs a number of seconds, not \"%1\"").arg(value));
            (name == QLatin1String("--stats") ? options.statsIntervalSeconds : options.runForSeconds) = seconds;
        }
    }

    // Comes before the combination checks, so "--help --key k" succeeds although --key alone would
    // be refused.
    if (options.help)
        return Parsed::success(options);
    // These checks wait until every argument is read: "--project 7" may come before the --service
    // it belongs to.
    if (options.service) {
        if (options.key.isEmpty())
            return Parsed::failure(QStringLiteral("--service needs --key-file or --key"));
        if (options.projects.isEmpty())
            return Parsed::failure(QStringLiteral("--service needs at least one --project"));
        if (options.visitorsPerMinute)
            return Parsed::failure(QStringLiteral("--visitors-per-minute is for the local stand-in, not --service"));
    } else if (!options.key.isEmpty() || !options.projects.isEmpty()) {
        // A key from --key-file ends up here too, as it fills the same field.
        return Parsed::failure(QStringLiteral("--key and --project go with --service"));
    }
    return Parsed::success(options);
}

QString DemoOptions::usage(const QString& program)
{
    // The single arg() call replaces both %1 markers, so the rest of the text must not contain
    // another numbered marker. The options are listed by hand: a change to the names, ranges or
    // themes that parse() accepts has to be repeated here.
    return QStringLiteral("Usage: %1 [--screenshots DIR] [--theme T] [--seed S] [--visitors-per-minute N]\n"
                          "       %1 --service URL --key-file FILE --project ID [--project ID...] [--screenshots DIR]\n"
                          "Runs Tidewick against a local PostHog stand-in with generated visitors, a throw-away\n"
                          "configuration and an in-memory keychain; or against the PostHog-compatible server at URL.\n"
                          "  --screenshots DIR          walk the panel through its states, save a PNG of each in DIR\n"
                          "                             (made if missing), print DIR and quit\n"
                          "  --theme T                  the diorama's theme: islands (default), street or cafe\n"
                          "  --seed S                   seed of the generated traffic (default 1)\n"
                          "  --visitors-per-minute N    new visitors per minute on each island (0: none)\n"
                          "  --service URL              send every API request to URL instead of the stand-in\n"
                          "  --key-file FILE            read the personal API key for URL from the first line of\n"
                          "                             FILE, or of standard input when FILE is -\n"
                          "  --key KEY                  the key itself (any user of the machine can see it in ps)\n"
                          "  --project ID               a project of URL to watch, one island each\n"
                          "  --stats SECONDS            print cost figures (CPU, paints, memory) every SECONDS\n"
                          "  --run-for SECONDS          quit after SECONDS\n"
                          "Log lines go to standard error.\n")
        .arg(program);
}

} // namespace tidewick
