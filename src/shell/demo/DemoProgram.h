#pragma once

// tidewick-demo without its main(): the real program wired to the local PostHog stand-in (or to the
// server given on the command line), with a throw-away preference domain, an in-memory keychain holding
// the key, never a login item, and the screenshot walk or the cost reports when asked for. The program's
// main() adds the panel and settings contents, which live in layers above this one.

#include "shell/AppDelegate.h"
#include "shell/AppServices.h"
#include "shell/SystemServices.h"
#include "shell/demo/DemoOptions.h"
#include "shell/demo/DemoStats.h"
#include "shell/demo/ScreenshotTour.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tidewick {

class DemoStandIn;
class QtScheduler;

class DemoProgram : public QObject
{
    Q_OBJECT

public:
    /// A demo for `options`; needs a QApplication.
    explicit DemoProgram(DemoOptions options, QObject* parent = nullptr);
    ~DemoProgram() override;

    /// Starts the stand-in (unless a server was given), routes the session to it and fills the stores;
    /// false with the reason in `error` when that fails.
    bool prepare(QString* error);

    /// The services the program runs on.
    const AppServices& services() const { return m_services; }
    /// A scheduler of the views' own, so the cost reports can tell their timers from the client's.
    QtScheduler* viewScheduler() const { return m_viewScheduler.get(); }
    /// The program's delegate, for main() to give it the panel and settings contents before launch().
    AppDelegate& delegate() const { return *m_delegate; }

    /// How the screenshot walk switches the expanded panel's tab.
    void setTabSwitcher(ScreenshotTour::TabSwitcher switcher);

    /// Where the cost reports say the feed tab's pill is, for the benchmark's clicks.
    void setFeedPillLocator(DemoStats::ControlLocator locator);

    /// Launches the program, then starts the traffic, the walk and the reports as the options say.
    void launch();

Q_SIGNALS:
    /// The demo is done (the walk ended, or the time given with --run-for is up) with this exit code.
    void finished(int exitCode);

private:
    DemoOptions m_options;
    SystemServices m_system;
    AppServices m_services;
    std::unique_ptr<QtScheduler> m_viewScheduler;
    std::unique_ptr<DemoStandIn> m_standIn;
    std::unique_ptr<AppDelegate> m_delegate;
    ScreenshotTour::TabSwitcher m_switchTab;
    DemoStats::ControlLocator m_feedPill;
    std::unique_ptr<ScreenshotTour> m_tour;
    std::unique_ptr<DemoStats> m_stats;
};

} // namespace tidewick
