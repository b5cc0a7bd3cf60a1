#pragma once

// Runs the keychain's operations in the order asked, and answers each on the main thread. A store that
// may block (a Secret Service that hangs) is called on a thread of its own, and each call is given up
// after a deadline, so nothing the keychain does can hold the event loop; a store that answers at once
// is called right away and answers before the call returns.

#include "core/Result.h"
#include "platform/TaskHandle.h"
#include "settings/KeychainHelper.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QThread;

namespace tidewick {

class Scheduler;

class KeychainQueue : public QObject
{
    Q_OBJECT

public:
    using ReadResult = Result<std::optional<QString>, KeychainError>;

    /// How long one call of a blocking store may take before it is given up (reported as not available).
    static constexpr double deadlineSeconds = 5;

    /// A queue for `keychain`; `scheduler` times the deadline (null: calls are never given up).
    KeychainQueue(KeychainHelper keychain, Scheduler* scheduler, QObject* parent = nullptr);
    /// Lets the operations asked for finish, waiting at most a deadline for each before giving it up.
    ~KeychainQueue() override;

    /// Reads the key; `done` gets the outcome.
    void read(std::function<void(ReadResult)> done);
    /// Saves `key` (see KeychainHelper::save); `done` gets the error, if any.
    void save(const QString& key, std::function<void(std::optional<KeychainError>)> done);

private:
    void post(std::function<std::function<void()>()> job);
    void startDeadline();
    void answered(const std::function<void()>& answer);

    const KeychainHelper m_keychain;
    Scheduler* const m_scheduler;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    int m_nextJob = 0;
    int m_oldestUnanswered = 0;
    TaskHandle m_deadline;
};

} // namespace tidewick
