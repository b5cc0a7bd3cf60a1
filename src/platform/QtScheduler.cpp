#include "platform/QtScheduler.h"

#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>

namespace tidewick {

namespace {

int timerMilliseconds(double seconds)
{
    if (!(seconds > 0.0))
        return 0; // negative and NaN alike
    const double ms = std::ceil(seconds * 1000.0);
    constexpr double longest = std::numeric_limits<int>::max();
    return ms >= longest ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

} // namespace

QtScheduler::QtScheduler(QObject* parent)
    : QObject(parent)
{ }

TaskHandle QtScheduler::schedule(double seconds, std::function<void()> callback)
{
    const TaskHandle handle = TaskHandle::create();
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);

    const QPointer<QTimer> guard(timer);
    handle.onCancel([guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    });
    // A timer that dies unfired (its scheduler went away) must not leave its task looking pending.
    connect(timer, &QObject::destroyed, [handle] { handle.cancel(); });
    connect(timer, &QTimer::timeout, this, [timer, handle, callback = std::move(callback)]() mutable {
        timer->deleteLater();
        if (!handle.isActive())
            return;
        handle.finish();
        // Moved out first: the callback may destroy this scheduler, and with it this lambda.
        auto run = std::move(callback);
        if (run)
            run();
    });
    timer->start(timerMilliseconds(seconds));
    return handle;
}

} // namespace tidewick
