// tidewick: the program itself. No window of its own and no arguments: a tray icon with its menu, the
// notch panel at the top of the screen and, on demand, the settings window.

#include "notch/NotchWindowModel.h"
#include "platform/DisplaySession.h"
#include "platform/Logger.h"
#include "platform/UrlOpener.h"
#include "settings_ui/SettingsView.h"
#include "shell/AppDelegate.h"
#include "shell/SystemServices.h"
#include "views/NotchView.h"

#include <QApplication>

int main(int argc, char** argv)
{
    using namespace tidewick;

    const bool throughXWayland = preferX11OnWayland();
    QApplication application(argc, argv);
    // QSettings' native file is then ~/.config/Tidewick/Tidewick.conf.
    QApplication::setOrganizationName(QStringLiteral("Tidewick"));
    QApplication::setApplicationName(QStringLiteral("Tidewick"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TIDEWICK_APP_ID));
    // The tray icon and the panel keep the program alive; closing the settings window only hides it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (throughXWayland)
        Logger(QStringLiteral("AppDelegate"))
            .info(QStringLiteral("Running through XWayland: the notch panel needs global window positions."));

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
