#pragma once

// The production scheduler: one single-shot precise QTimer per callback, owned by this object, so
// destroying the scheduler silences (and cancels) everything still pending.

#include "platform/Scheduler.h"

#include <QObject>

namespace tidewick {

class QtScheduler : public QObject, public Scheduler
{
    Q_OBJECT

public:
    /// A scheduler whose timers live as long as it does; `parent` ties that to an owner.
    explicit QtScheduler(QObject* parent = nullptr);

    /// Starts a timer of `seconds`, rounded up to whole milliseconds and capped at about 24 days
    /// (the longest QTimer interval).
    TaskHandle schedule(double seconds, std::function<void()> callback) override;
};

} // namespace tidewick
