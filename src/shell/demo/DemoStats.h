#pragma once

// What the running demo costs, for the benchmark script: every few seconds one line on standard output
// with the process's CPU time, its resident memory, the notch state, the paint events that reached the
// notch panel's widgets (and its diorama stage) and the timers that fired for the views since the start
// (the largest single paint: since the previous report). Each expansion adds one line: how long after
// its trigger (the click, or the hover delay running out) the display server had each of the first
// frames, and the frames of the animation until the diorama takes over. The counts come from an
// application-wide event filter, so the views need no instrument of their own.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tidewick {

class AppDelegate;

class DemoStats : public QObject
{
    Q_OBJECT

public:
    /// Where a control of the expanded panel is, in the screen's pixels, while it is shown.
    using ControlLocator = std::function<std::optional<QPoint>()>;

    /// Reports on the launched `delegate` every `intervalSeconds`, starting now; the views' timers are
    /// those of `viewTimers` (their own scheduler); `feedPill` tells the benchmark where to click.
    DemoStats(AppDelegate& delegate, const QObject* viewTimers, int intervalSeconds, ControlLocator feedPill = {},
        QObject* parent = nullptr);
    ~DemoStats() override;

    /// Prints one report line now.
    void report();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    // By name: the stage lives in a layer above this one.
    void countStageFrame();

private:
    // One expansion being timed: from its trigger to the end of its animation.
    struct Expansion
    {
        double trigger = 0;
        std::vector<double> acknowledged; // the first frames, when the display server had them
        int frames = 0;
        bool waiting = false; // for a frame's acknowledgement
    };

    bool belongsToPanel(const QObject* object) const;
    const QWidget* content() const;
    double seconds() const;
    void onNotchStateChanged();
    void onContentPainted();
    void finishExpansion();

    AppDelegate& m_delegate;
    const QObject* m_viewTimers;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    std::uint64_t m_paints = 0;
    std::uint64_t m_paintedPixels = 0;
    std::uint64_t m_largestPaint = 0;
    std::uint64_t m_viewTimerEvents = 0;
    std::uint64_t m_stagePaints = 0; // its paint events and the frames it sent without one
    QPointer<QObject> m_stage; // the stage whose sent frames are counted
    ControlLocator m_feedPill;
    double m_lastRelease = -1;
    int m_expansions = 0;
    std::optional<Expansion> m_expansion;
    QTimer m_expansionLimit;
};

} // namespace tidewick
