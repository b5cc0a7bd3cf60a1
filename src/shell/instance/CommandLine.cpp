/*
 * Turns the argument list into a CommandLine value and builds the help text, both from one option
 * table. The checks in parse() run in a fixed order, and the first that applies decides: syntax,
 * stray words, help, version, more than one command, then --json without --status. Nothing here
 * prints or exits; the caller acts on the returned action.
 */
#include "shell/instance/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <array>

namespace tidewick {

namespace {

struct CommandOption
{
    const char* name;
    // Empty for options that are not commands; parse() looks those up by name and does not count
    // them towards the limit of one command.
    std::optional<InstanceCommand> command;
    const char* description;
};

// One table for the parser and for the help text, so the two cannot drift apart.
constexpr std::array<CommandOption, 12> kOptions {{
    {"help", std::nullopt, "Show this help and exit."},
    {"version", std::nullopt, "Show the version and exit."},
    {"settings", InstanceCommand::openSettings, "Open the settings window."},
    {"toggle-preview", InstanceCommand::togglePreview, "Pin the expanded panel open, or unpin it."},
    {"poll-now", InstanceCommand::pollNow, "Ask PostHog for new events now."},
    {"simulate-visitor", InstanceCommand::simulateVisitor, "Show a made-up visitor, to try the panel."},
    {"hide-for-30-minutes", InstanceCommand::hideForThirtyMinutes, "Hide the panel for 30 minutes."},
    {"hide-until-quiet", InstanceCommand::hideUntilQuiet, "Hide the panel until nobody is live any more."},
    {"show-panel", InstanceCommand::showPanel, "Show the panel again after hiding it."},
    {"quit", InstanceCommand::quit, "Quit the running Tidewick."},
    {"status", InstanceCommand::status, "Print the connection status and the live counts."},
    {"json", std::nullopt, "With --status: print one line of JSON instead."},
}};

// Kept out of the table because helpText() lists whatever is in it. parse() and atLoginOption()
// share this constant, so the autostart entry always uses a spelling the parser knows.
constexpr const char* kAtLogin = "at-login";

QString optionName(const CommandOption& option)
{
    return QString::fromLatin1(option.name);
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Makes "-quit" mean the same as "--quit" instead of the four short options q, u, i and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const CommandOption& option : kOptions)
        parser.addOption(QCommandLineOption(optionName(option), QString::fromLatin1(option.description)));
    QCommandLineOption atLogin(QString::fromLatin1(kAtLogin));
    atLogin.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(atLogin);

    CommandLine result;
    // Returns a copy of the result with whatever was filled in before the error, possibly a
    // command as well, so callers must look at the action before anything else.
    const auto fail = [&result](const QString& error) {
        result.action = Action::fail;
        result.error = error;
        return result;
    };
    // parse() reports errors back, whereas process() would print them and end the program itself.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));

    // Tested before the commands are counted, so "--help --quit --status" still shows the help. An
    // unknown option next to --help has already failed above.
    if (parser.isSet(QStringLiteral("help"))) {
        result.action = Action::showHelp;
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.action = Action::showVersion;
        return result;
    }
    // Filled in table order, not in the order typed: "--quit --settings" is reported as
    // "--settings and --quit". Repeating one option adds it once, so "--quit --quit" is accepted.
    QStringList given;
    for (const CommandOption& option : kOptions) {
        if (option.command && parser.isSet(optionName(option))) {
            given.append(QStringLiteral("--") + optionName(option));
            result.command = option.command;
        }
    }
    if (given.size() > 1)
        return fail(QStringLiteral("Give one command at a time, not %1.").arg(given.join(QStringLiteral(" and "))));
    result.json = parser.isSet(QStringLiteral("json"));
    // An absent command also compares unequal to status, so --json on its own is refused too.
    if (result.json && result.command != InstanceCommand::status)
        return fail(QStringLiteral("--json goes with --status."));
    result.atLogin = parser.isSet(atLogin);
    return result;
}

QString CommandLine::helpText()
{
    QString text = QStringLiteral("Usage: tidewick [OPTION]\n"
                                  "Shows who is on your sites right now: the live traffic of your PostHog projects\n"
                                  "in a small panel at the top of the screen, with a tray icon and a menu.\n"
                                  "\n"
                                  "Without an option it starts Tidewick, or opens the settings window of the one\n"
                                  "already running. The commands act on the running Tidewick; --status and --quit\n"
                                  "never start one.\n"
                                  "\n"
                                  "Options:\n");
    // The descriptions line up two spaces after the longest option.
    qsizetype column = 0;
    for (const CommandOption& option : kOptions)
        column = std::max(column, optionName(option).size() + 2);
    for (const CommandOption& option : kOptions) {
        // A negative field width pads on the right. The longest name, "hide-for-30-minutes", has
        // 19 characters, which makes the column 21, so "quit" is followed by 17 spaces.
        text += QStringLiteral("  --%1%2\n")
                    .arg(optionName(option), -static_cast<int>(column))
                    .arg(QString::fromLatin1(option.description));
    }
    text += QStringLiteral("\n"
                           "Exit status: 0 on success, 1 when the running Tidewick could not be reached or\n"
                           "could not start, 2 for a wrong option.\n");
    return text;
}

QString CommandLine::versionText()
{
    // The preprocessor's neighbouring literals are joined here, so TIDEWICK_VERSION has to be a
    // string literal.
    return QStringLiteral("tidewick " TIDEWICK_VERSION "\n");
}

QString CommandLine::atLoginOption()
{
    return QStringLiteral("--") + QString::fromLatin1(kAtLogin);
}

} // namespace tidewick
