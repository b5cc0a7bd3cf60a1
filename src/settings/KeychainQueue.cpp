#include "settings/KeychainQueue.h"

#include "platform/Scheduler.h"

#include <QPointer>
#include <QThread>

#include <utility>

namespace tidewick {

KeychainQueue::KeychainQueue(KeychainHelper keychain, Scheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_keychain(std::move(keychain))
    , m_scheduler(scheduler)
{
    if (!m_keychain.backend()->mayBlock())
        return;
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("Keychain"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

KeychainQueue::~KeychainQueue()
{
    m_deadline.cancel();
    if (!m_thread)
        return;
    // A save asked for just before quitting must still reach the store, but a store that hangs must
    // not hold the quit for more than a deadline per call.
    // Queued behind the jobs, so those run first.
    QMetaObject::invokeMethod(
        m_worker, [thread = m_thread] { thread->quit(); }, Qt::QueuedConnection);
    while (!m_thread->wait(static_cast<unsigned long>(deadlineSeconds * 1000)))
        m_keychain.backend()->interrupt();
}

void KeychainQueue::read(std::function<void(ReadResult)> done)
{
    post([keychain = m_keychain, done = std::move(done)]() -> std::function<void()> {
        ReadResult result = keychain.read();
        return [done, result] { done(result); };
    });
}

void KeychainQueue::save(const QString& key, std::function<void(std::optional<KeychainError>)> done)
{
    post([keychain = m_keychain, key, done = std::move(done)]() -> std::function<void()> {
        std::optional<KeychainError> error = keychain.save(key);
        return [done, error] { done(error); };
    });
}

void KeychainQueue::post(std::function<std::function<void()>()> job)
{
    if (!m_thread) {
        job()();
        return;
    }
    const int id = m_nextJob++;
    if (id == m_oldestUnanswered)
        startDeadline();
    // The job runs on the worker thread and hands its answer back as a call queued to this object. The
    // thread ends before this object does, and Qt drops calls queued to an object that is gone.
    QMetaObject::invokeMethod(
        m_worker,
        [this, job = std::move(job)] {
            std::function<void()> answer = job();
            QMetaObject::invokeMethod(
                this, [this, answer] { answered(answer); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void KeychainQueue::startDeadline()
{
    // Jobs run one after the other, so the oldest one not answered yet is the one running.
    m_deadline.cancel();
    if (!m_scheduler)
        return;
    const QPointer<KeychainQueue> self(this);
    const int job = m_oldestUnanswered;
    m_deadline = m_scheduler->schedule(deadlineSeconds, [self, job] {
        if (!self || self->m_oldestUnanswered != job)
            return;
        self->m_keychain.backend()->interrupt();
        // An interrupt that came before the worker began the call finds nothing to stop: try again.
        self->startDeadline();
    });
}

void KeychainQueue::answered(const std::function<void()>& answer)
{
    ++m_oldestUnanswered;
    m_deadline.cancel();
    if (m_oldestUnanswered < m_nextJob)
        startDeadline();
    answer();
}

} // namespace tidewick
