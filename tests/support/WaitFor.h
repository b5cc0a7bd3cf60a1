#pragma once

// Waiting on real work in tests: a reply over HTTP, the keyring's answer on the bus. Behaviour timing
// never waits: it advances the manual clock.

#include <QTest>

namespace tidewick::test {

/// Runs the event loop until `done` holds; false after ten seconds.
template <typename Predicate>
bool waitFor(Predicate done)
{
    return QTest::qWaitFor(done, 10'000);
}

} // namespace tidewick::test
