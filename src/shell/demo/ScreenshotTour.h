#pragma once

// Walks the running demo through the panel's states — idle, compact with the arrival cue right after
// the first visitor, expanded on the feed, expanded on the diorama — and saves a picture of the screen
// around the panel for each, taken from the desktop itself so the compositor's transparency shows.
// It drives only the client's public operations and the view's tabs, and waits on the wall clock for
// answers and animations to settle.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace tidewick {

class AppDelegate;
class DemoStandIn;

class ScreenshotTour : public QObject
{
    Q_OBJECT

public:
    /// Shows the expanded panel's tab with the raw value `tab` ("feed" or "diorama").
    using TabSwitcher = std::function<void(const QString& tab)>;

    /// A tour of the launched `delegate`'s panel into `directory`; `standIn` (null when the demo talks to
    /// another server) brings the first visitor and then the rest of the traffic.
    ScreenshotTour(AppDelegate& delegate, DemoStandIn* standIn, QString directory, TabSwitcher switchTab,
        QObject* parent = nullptr);

    /// Starts the walk; finished() reports how it ended.
    void start();

Q_SIGNALS:
    /// The walk ended: 0 when every picture was saved (the folder is printed then), 1 otherwise.
    void finished(int exitCode);

private:
    void waitForFirstPoll(int attemptsLeft);
    void showFirstVisitor();
    void showFeed();
    void showDiorama();
    void after(double seconds, std::function<void()> step);
    bool shoot(const QString& name);
    void fail(const QString& reason);

    AppDelegate& m_delegate;
    DemoStandIn* m_standIn;
    QString m_directory;
    TabSwitcher m_switchTab;
    QTimer m_deadline;
    bool m_done = false;
};

} // namespace tidewick
