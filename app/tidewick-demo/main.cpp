// tidewick-demo: Tidewick against a local PostHog stand-in with generated visitors, a throw-away
// configuration and an in-memory keychain, so anyone sees it working without an account; or against any
// PostHog-compatible server given with --service. --screenshots saves a picture of each panel state.

#include "notch/NotchWindowModel.h"
#include "paint/Typeface.h"
#include "platform/DisplaySession.h"
#include "platform/MemoryRelease.h"
#include "platform/QtScheduler.h"
#include "platform/UrlOpener.h"
#include "settings_ui/SettingsView.h"
#include "shell/AppDelegate.h"
#include "shell/demo/DemoOptions.h"
#include "shell/demo/DemoProgram.h"
#include "views/ExpandedTab.h"
#include "views/NotchView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPointF>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// Switches the expanded panel's tab the way a user does: a click on its pill.
void clickTabPill(tidewick::NotchView* view, const QString& tab)
{
    using tidewick::NotchView;
    if (!view)
        return;
    const auto control = tidewick::expandedTabFromRawValue(tab) == tidewick::ExpandedTab::feed
        ? NotchView::Control::feedPill
        : NotchView::Control::islandsPill;
    const QRectF pill = view->controlRect(control);
    if (pill.isEmpty())
        return;
    const QPointF local = pill.center();
    const QPointF global = view->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &release);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tidewick;

    configureAllocator();
    // Only the demo's own options: read before Qt starts, so --help and mistakes need no display.
    const QString program = QStringLiteral("tidewick-demo");
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto options = DemoOptions::parse(arguments);
    if (!options) {
        std::fprintf(stderr, "%s: %s\n%s", qPrintable(program), qPrintable(options.error()),
            qPrintable(DemoOptions::usage(program)));
        return 2;
    }
    if (options.value().help) {
        std::fprintf(stdout, "%s", qPrintable(DemoOptions::usage(program)));
        return 0;
    }

    // Log lines go to standard error, also when it is not a terminal (the demo script, the cost bench).
    if (qEnvironmentVariableIsEmpty("QT_FORCE_STDERR_LOGGING"))
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
    const bool throughXWayland = prepareDisplayConnection();
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    AppDelegate::configureApplication(throughXWayland);
    const std::future<void> fonts = Typeface::preload();

    // Made before the demo, so that it outlives the views that hold it.
    UrlOpener urlOpener;
    DemoProgram demo(options.value());
    QString error;
    if (!demo.prepare(&error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(error));
        return 1;
    }

    const AppServices& services = demo.services();
    QPointer<NotchView> view;
    demo.delegate().setPanelContentFactory(
        [&](PostHogClient& client, SettingsStore& settings, NotchWindowModel& model) {
            view = new NotchView(&client, &settings, &model, services.clock, demo.viewScheduler(), &urlOpener);
            return view.data();
        });
    demo.delegate().setSettingsContentFactory([&](SettingsStore& settings, PostHogClient& client) {
        return new SettingsView(&settings, &client, services.scheduler, &urlOpener, nullptr);
    });
    demo.setTabSwitcher([&](const QString& tab) { clickTabPill(view, tab); });
    demo.setFeedPillLocator([&]() -> std::optional<QPoint> {
        if (!view || !view->isVisible())
            return std::nullopt;
        const QRectF pill = view->controlRect(NotchView::Control::feedPill);
        if (pill.isEmpty())
            return std::nullopt;
        // Qt's global positions are in points; a pointer moved from outside goes by the screen's pixels.
        return (QPointF(view->mapToGlobal(pill.center())) * view->devicePixelRatioF()).toPoint();
    });
    QObject::connect(&demo, &DemoProgram::finished, &application, &QCoreApplication::exit);

    demo.launch();
    return QApplication::exec();
}
