// tidewick: the program itself. No window of its own: a tray icon with its menu, the notch panel at the
// top of the screen and, on demand, the settings window. One instance per session; its command line
// talks to the instance that runs.

#include "notch/NotchWindowModel.h"
#include "paint/Typeface.h"
#include "platform/DisplaySession.h"
#include "platform/FontConfigurationPreload.h"
#include "platform/Logger.h"
#include "platform/MemoryRelease.h"
#include "platform/UrlOpener.h"
#include "settings_ui/SettingsView.h"
#include "shell/AppDelegate.h"
#include "shell/SystemServices.h"
#include "shell/instance/BusInterface.h"
#include "shell/instance/CommandLine.h"
#include "shell/instance/LaunchGate.h"
#include "shell/instance/SingleInstance.h"
#include "views/NotchView.h"

#include <QApplication>
#include <QScopeGuard>
#include <QDBusConnection>
#include <QStringList>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    using namespace tidewick;

    configureAllocator();
    Logger::stampLinesWhenNotATerminal();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = CommandLine::parse(arguments);
    const bool throughXWayland = prepareDisplayConnection();
    if (const std::optional<int> status = LaunchGate::answerAlone(commandLine, argc, argv))
        return *status;

    FontConfigurationPreload fontConfiguration;
    QApplication application(argc, argv);
    const auto configurationRead = qScopeGuard([&fontConfiguration] { fontConfiguration.wait(); });
    AppDelegate::configureApplication(throughXWayland);
    SingleInstance instance(QDBusConnection::sessionBus(), SingleInstance::defaultLockPath());
    if (const std::optional<int> status = LaunchGate::claimOrForward(commandLine, instance))
        return *status;
    // After the claim: a start that only hands its command to the running instance needs no fonts.
    const std::future<void> fonts = Typeface::preload();

    SystemServices system;
    const AppServices services = system.services();
    UrlOpener urlOpener;

    AppDelegate delegate(services);
    delegate.setPanelContentFactory([&](PostHogClient& client, SettingsStore& settings, NotchWindowModel& model) {
        return new NotchView(&client, &settings, &model, services.clock, services.scheduler, &urlOpener);
    });
    delegate.setSettingsContentFactory([&](SettingsStore& settings, PostHogClient& client) {
        return new SettingsView(&settings, &client, services.scheduler, &urlOpener, services.loginItem);
    });
    delegate.applicationDidFinishLaunching();

    BusInterface busInterface(&delegate);
    if (instance.hasBus())
        busInterface.publish(instance.bus());
    LaunchGate::afterLaunch(commandLine, delegate, QSystemTrayIcon::isSystemTrayAvailable());
    return QApplication::exec();
}
