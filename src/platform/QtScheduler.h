#pragma once

// The production scheduler: each callback is one of this object's own precise timers, so destroying the
// scheduler silences (and cancels) everything still pending. No timer object is made per callback:
// the animations ask for a frame at a time, and each would otherwise cost an object, its connections
// and a deferred delete.

#include "platform/Scheduler.h"

#include <QObject>

#include <unordered_map>

namespace tidewick {

class QtScheduler : public QObject, public Scheduler
{
    Q_OBJECT

public:
    /// A scheduler whose timers live as long as it does; `parent` ties that to an owner.
    explicit QtScheduler(QObject* parent = nullptr);
    /// Cancels what is still pending.
    ~QtScheduler() override;

    /// Starts a timer of `seconds`, rounded up to whole milliseconds and capped at about 24 days
    /// (the longest Qt timer interval).
    TaskHandle schedule(double seconds, std::function<void()> callback) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Pending
    {
        TaskHandle handle;
        std::function<void()> callback;
    };

    std::unordered_map<int, Pending> m_pending; // by timer id
};

} // namespace tidewick
