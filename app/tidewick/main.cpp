// tidewick: the program itself. No window of its own and no arguments: a tray icon with its menu, the
// notch panel at the top of the screen and, on demand, the settings window.

#include "notch/NotchWindowModel.h"
#include "platform/DisplaySession.h"
#include "platform/UrlOpener.h"
#include "settings_ui/SettingsView.h"
#include "shell/AppDelegate.h"
#include "shell/SystemServices.h"
#include "views/NotchView.h"

#include <QApplication>

int main(int argc, char** argv)
{
    using namespace tidewick;

    const bool throughXWayland = prepareDisplayConnection();
    QApplication application(argc, argv);
    AppDelegate::configureApplication(throughXWayland);

    SystemServices system;
    const AppServices services = system.services();
    UrlOpener urlOpener;

    AppDelegate delegate(services);
    delegate.setPanelContentFactory([&](PostHogClient& client, SettingsStore& settings, NotchWindowModel& model) {
        return new NotchView(&client, &settings, &model, services.clock, services.scheduler, &urlOpener);
    });
    delegate.setSettingsContentFactory([&](SettingsStore& settings, PostHogClient& client) {
        return new SettingsView(&settings, &client, &urlOpener, services.loginItem);
    });
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
