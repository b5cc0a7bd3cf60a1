#pragma once

// Waiting on real work in tests: a reply over HTTP, the keyring's answer on the bus. Behaviour timing
// never waits: it advances the manual clock.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace tidewick::test {

/// Runs the event loop until `done` holds; false after ten seconds. It looks again as soon as an event
/// arrives (a reply, a bus message) and at least every few milliseconds, so a wait lasts about as long
/// as the work it waits for: a test that waits for hundreds of replies stays quick.
template <typename Predicate>
bool waitFor(Predicate done)
{
    const QDeadlineTimer deadline(10'000);
    // Wakes the wait when what it waits for changes on another thread without an event for this one.
    QTimer tick;
    tick.start(2);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace tidewick::test
