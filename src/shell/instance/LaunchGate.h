#pragma once

// The steps of a start of `tidewick` around the launch itself: answering what needs no program
// (help, version, a wrong option, --status and --quit), becoming the session's one instance or
// passing the command on to it, and what the new instance does once it runs (the command it was
// started with, or Settings on a first run).

#include "shell/instance/CommandLine.h"

#include <optional>

namespace tidewick {

class AppDelegate;
class SingleInstance;

class LaunchGate
{
public:
    /// Before any application object exists: the exit status when this start ends without a program
    /// of its own (it may open a bus connection under a QCoreApplication of its own); nothing when the
    /// program is to start. Prints to standard output and error.
    static std::optional<int> answerAlone(const CommandLine& commandLine, int& argc, char** argv);

    /// Under the QApplication: the exit status when another instance runs (the command was passed on,
    /// or the reason is printed); nothing when this process is the instance.
    static std::optional<int> claimOrForward(const CommandLine& commandLine, SingleInstance& instance);

    /// Right after launch: runs the command this start was given, or on a start without one opens
    /// Settings when the program is not configured or no tray shows its menu (not at login when it is
    /// configured), deciding once the keyring has answered. `trayAvailable` is whether a tray host runs
    /// now.
    static void afterLaunch(const CommandLine& commandLine, AppDelegate& delegate, bool trayAvailable);
};

} // namespace tidewick
