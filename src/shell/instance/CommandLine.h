#pragma once

// The program's command line: --help and --version answer at once; the other options are commands
// for the instance running in the session (started first when none runs, except for --status and
// --quit). Parsing starts nothing, so a wrong option never leaves a half-started program behind.

#include "shell/instance/InstanceCommand.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tidewick {

struct CommandLine
{
    enum class Action
    {
        run, ///< start, or pass `command` to the running instance
        showHelp, ///< print helpText() and exit 0
        showVersion, ///< print versionText() and exit 0
        fail ///< print `error` and exit 2
    };

    Action action = Action::run;
    /// The command for the running instance; none is a plain start (which opens Settings in a
    /// running instance).
    std::optional<InstanceCommand> command;
    /// --status prints one JSON object instead of lines of text.
    bool json = false;
    /// Started by the session at login: no settings window on its own when the program is configured.
    bool atLogin = false;
    /// What was wrong with the arguments, for the user.
    QString error;

    /// Reads `arguments` (the program name first, as in argv).
    static CommandLine parse(const QStringList& arguments);
    /// The text --help prints.
    static QString helpText();
    /// The text --version prints: the program's name and version.
    static QString versionText();
    /// The option the autostart entry starts the program with.
    static QString atLoginOption();
};

} // namespace tidewick
