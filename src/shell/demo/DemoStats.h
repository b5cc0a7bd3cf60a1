#pragma once

// What the running demo costs, for the benchmark script: every few seconds one line on standard output
// with the process's CPU time, its resident memory, the notch state, the paint events that reached the
// notch panel's widgets and the timers that fired for the views since the start (the largest single
// paint: since the previous report). The counts come from an application-wide event filter, so the
// views need no instrument of their own.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>

namespace tidewick {

class AppDelegate;

class DemoStats : public QObject
{
    Q_OBJECT

public:
    /// Reports on the launched `delegate` every `intervalSeconds`, starting now; the views' timers are
    /// those of `viewTimers` (their own scheduler).
    DemoStats(AppDelegate& delegate, const QObject* viewTimers, int intervalSeconds, QObject* parent = nullptr);
    ~DemoStats() override;

    /// Prints one report line now.
    void report();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToPanel(const QObject* object) const;

    AppDelegate& m_delegate;
    const QObject* m_viewTimers;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    std::uint64_t m_paints = 0;
    std::uint64_t m_paintedPixels = 0;
    std::uint64_t m_largestPaint = 0;
    std::uint64_t m_viewTimerEvents = 0;
};

} // namespace tidewick
