/*
 * Decides what one start of the program does, in three stages. answerAlone() comes first and
 * handles whatever needs no launch, claimOrForward() then settles whether this process becomes the
 * instance, and afterLaunch() acts on the launched delegate. The first two return an exit code to
 * end with, or nullopt to carry on. A command thus either travels over the bus to the running
 * instance or is carried out directly on this process's own delegate.
 */
#include "shell/instance/LaunchGate.h"

#include "platform/DisplaySession.h"
#include "platform/Logger.h"
#include "settings/SettingsStore.h"
#include "shell/AppDelegate.h"
#include "shell/instance/RunningInstance.h"
#include "shell/instance/SingleInstance.h"
#include "shell/instance/StatusReport.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>
#include <memory>

namespace tidewick {

namespace {

void print(std::FILE* stream, const QString& text)
{
    // The converted bytes are a temporary that lives until the end of this statement, long enough
    // for fputs() to read them.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

void printError(const QString& text)
{
    print(stderr, QStringLiteral("tidewick: ") + text + QLatin1Char('\n'));
}

// What a later start does with the instance that runs: pass the command on (no command: Settings).
int forward(const CommandLine& commandLine, const RunningInstance& running)
{
    // Must come before send(), because status has no bus method to call.
    if (commandLine.command == InstanceCommand::status) {
        const std::optional<QVariantMap> properties = running.properties();
        if (!properties) {
            printError(QStringLiteral("The running Tidewick did not answer."));
            return 1;
        }
        const StatusReport report(*properties);
        print(stdout, commandLine.json ? report.json() : report.text());
        return 0;
    }
    // A value here means failure: send() returns the error text, and an empty optional is success.
    if (const std::optional<QString> failure
        = running.send(commandLine.command.value_or(InstanceCommand::openSettings))) {
        printError(*failure);
        return 1;
    }
    return 0;
}

// With --json the answer still goes to stdout, so a script has a line to parse, but the exit
// status is 1 in both cases.
int answerNotRunning(const CommandLine& commandLine)
{
    if (commandLine.command == InstanceCommand::status && commandLine.json)
        print(stdout, StatusReport::notRunningJson());
    else
        printError(QStringLiteral("Tidewick is not running."));
    return 1;
}

// A missing configuration opens Settings even at login. A missing tray does so only for a start by
// hand: configured, at login and without a tray stays silent.
void openSettingsWhenNeeded(bool atLogin, AppDelegate& delegate, bool trayAvailable)
{
    const bool configured = delegate.settings()->isConfigured();
    if (atLogin && configured)
        return;
    // Without a configuration, or without a tray to reach the menu from, nothing would be on screen.
    if (configured && trayAvailable)
        return;
    Logger(QStringLiteral("AppDelegate"))
        .info(!configured ? QStringLiteral("Opening Settings: Tidewick is not configured yet.")
                          : QStringLiteral("Opening Settings: no tray is running to show the Tidewick menu."));
    delegate.handleOpenSettings();
}

} // namespace

// Gives nullopt only for a run that may start the program and has a display; every other path ends
// in an exit code. argc is a reference because QCoreApplication keeps referring to it.
std::optional<int> LaunchGate::answerAlone(const CommandLine& commandLine, int& argc, char** argv)
{
    switch (commandLine.action) {
    case CommandLine::Action::showHelp:
        print(stdout, CommandLine::helpText());
        return 0;
    case CommandLine::Action::showVersion:
        print(stdout, CommandLine::versionText());
        return 0;
    case CommandLine::Action::fail:
        printError(commandLine.error + QStringLiteral("\nTry 'tidewick --help'."));
        return 2;
    case CommandLine::Action::run:
        break;
    }

    const bool neverStarts
        = commandLine.command == InstanceCommand::status || commandLine.command == InstanceCommand::quit;
    // Stays empty for status and quit, which need no display, so the test below has to check
    // neverStarts as well as the text.
    const QString noDisplay = neverStarts ? QString() : missingDisplayReason();
    if (!neverStarts && noDisplay.isEmpty())
        return std::nullopt;

    // No window is needed to reach the running instance, so this works from a terminal or a status
    // bar without a display, too.
    QCoreApplication application(argc, argv);
    // This local application object is created only after the nullopt return above, so a start
    // that carries on is free to create its own.
    const RunningInstance running(QDBusConnection::sessionBus());
    if (running.isRunning())
        return forward(commandLine, running);
    if (neverStarts)
        return answerNotRunning(commandLine);
    // Only a command that could have started the program gets here, and only with a reason for the
    // missing display, so the message is never empty.
    printError(noDisplay);
    return 1;
}

std::optional<int> LaunchGate::claimOrForward(const CommandLine& commandLine, SingleInstance& instance)
{
    // A start that has a display left answerAlone() without asking the bus, so this claim is its
    // first look for another instance.
    switch (instance.claim()) {
    case SingleInstance::Claim::first:
        return std::nullopt;
    case SingleInstance::Claim::runningOnBus:
        return forward(commandLine, RunningInstance(instance.bus()));
    case SingleInstance::Claim::runningWithoutBus:
        printError(instance.explanation());
        return 1;
    }
    return 1;
}

void LaunchGate::afterLaunch(const CommandLine& commandLine, AppDelegate& delegate, bool trayAvailable)
{
    // Each command returns, so the Settings check below is for plain starts only: a first start
    // with --poll-now does not open the window by way of that check.
    if (commandLine.command) {
        switch (*commandLine.command) {
        case InstanceCommand::openSettings:
            delegate.handleOpenSettings();
            return;
        case InstanceCommand::togglePreview:
            delegate.handleTogglePreview();
            return;
        case InstanceCommand::pollNow:
            delegate.handlePollNow();
            return;
        case InstanceCommand::simulateVisitor:
            delegate.handleSimulateVisitor();
            return;
        case InstanceCommand::hideForThirtyMinutes:
            delegate.handleHidePanel(HideChoice::forThirtyMinutes);
            return;
        case InstanceCommand::hideUntilQuiet:
            delegate.handleHidePanel(HideChoice::untilQuiet);
            return;
        case InstanceCommand::showPanel:
            delegate.handleShowPanel();
            return;
        case InstanceCommand::quit:
        case InstanceCommand::status:
            return; // never start a program (answerAlone)
        }
    }
    // Whether the program is configured is known once the keyring has answered: a key on its way is no
    // missing key, and a configured program would otherwise open Settings at every start.
    SettingsStore* settings = delegate.settings();
    // Copied because the lambda below can run after this function has returned, when the
    // commandLine reference may no longer be valid.
    const bool atLogin = commandLine.atLogin;
    // If the keyring has already answered, there may be no further change to wait for, so the
    // decision is made at once.
    if (settings->keychainState() != SettingsStore::KeychainState::reading) {
        openSettingsWhenNeeded(atLogin, delegate, trayAvailable);
        return;
    }
    // The lambda must disconnect itself, but its connection exists only once connect() has
    // returned. The shared holder is captured empty and filled afterwards. With the delegate as
    // context, the connection also ends when the delegate is destroyed, so capturing it by
    // reference holds.
    auto answered = std::make_shared<QMetaObject::Connection>();
    *answered = QObject::connect(settings, &SettingsStore::keychainStateChanged, &delegate,
        [settings, answered, atLogin, &delegate, trayAvailable] {
            if (settings->keychainState() == SettingsStore::KeychainState::reading)
                return;
            // Disconnected before Settings may open, so a later keyring change cannot run this
            // start-up check a second time.
            QObject::disconnect(*answered);
            openSettingsWhenNeeded(atLogin, delegate, trayAvailable);
        });
}

} // namespace tidewick
