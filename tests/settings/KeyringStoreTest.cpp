// The settings store against the real Secret Service of the test environment, in the states a user's
// session puts it in: stopped (a process that never answers), locked at launch, locked while typing.
// Each case changes the one service every keyring test shares, so this runs alone.

#include "settings/SettingsStore.h"

#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "platform/MemoryPreferenceDomain.h"
#include "settings/KeychainQueue.h"
#include "platform/linux/SecretServiceFixture.h"
#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace tidewick;
using test::SecretServiceFixture;
using test::waitFor;

namespace {

const QString kAccount = QStringLiteral("posthog-personal-api-key");
using State = SettingsStore::KeychainState;

class KeyringStoreTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(m_keychain.save(QStringLiteral("phc_stored_key")), std::nullopt); }

    void TearDown() override
    {
        resumeService();
        if (SecretServiceFixture::defaultCollectionLocked()) {
            EXPECT_EQ(SecretServiceFixture::unlockDefaultCollection(), QString());
        }
        m_keychain.remove();
    }

    std::unique_ptr<SettingsStore> makeStore()
    {
        return std::make_unique<SettingsStore>(
            std::make_shared<MemoryPreferenceDomain>(), m_keychain, nullptr, &m_scheduler);
    }

    // SIGSTOP: the service keeps its bus name and queues every call without answering, as a hung one does.
    void stopService()
    {
        m_servicePid = QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.secrets"));
        ASSERT_GT(m_servicePid, 0u);
        ASSERT_EQ(::kill(static_cast<pid_t>(m_servicePid), SIGSTOP), 0);
    }

    void resumeService()
    {
        if (m_servicePid)
            ::kill(static_cast<pid_t>(m_servicePid), SIGCONT);
        m_servicePid = 0;
    }

    // Whether the event loop still turns: a zero timer fires.
    static bool eventLoopTurns()
    {
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        return QTest::qWaitFor([&] { return fired; }, 1000);
    }

    ManualClock m_clock;
    ManualScheduler m_scheduler {m_clock};
    KeychainHelper m_keychain {SecretServiceFixture::uniqueService(), kAccount, createSystemSecretBackend()};
    uint m_servicePid = 0;
};

} // namespace

TEST_F(KeyringStoreTest, AServiceThatNeverAnswersHoldsNothingAndItsKeyIsReadWhenItComes)
{
    stopService();
    auto store = makeStore();
    EXPECT_EQ(store->keychainState(), State::reading);
    EXPECT_EQ(store->apiKey(), QString());
    EXPECT_TRUE(eventLoopTurns());

    // The service answers before the deadline: the key arrives.
    int reads = 0;
    QObject::connect(store.get(), &SettingsStore::apiKeyRead, [&] { ++reads; });
    resumeService();
    ASSERT_TRUE(waitFor([&] { return store->keychainState() != State::reading; }));
    EXPECT_EQ(store->keychainState(), State::ready);
    EXPECT_EQ(store->apiKey(), QStringLiteral("phc_stored_key"));
    EXPECT_EQ(reads, 1);
}

TEST_F(KeyringStoreTest, AServiceSilentPastTheDeadlineIsGivenUpAndAskedAgain)
{
    stopService();
    auto store = makeStore();
    // Each step is one more deadline, for a call the worker had not begun when the first one passed. The
    // clock stops as soon as the read is given up: a deadline more would also pass the retried read's
    // deadline below, and whether that gives the retry up too would depend on the worker's timing.
    ASSERT_TRUE(waitFor([&] {
        if (store->keychainState() != State::reading)
            return true;
        m_scheduler.advanceBy(KeychainQueue::deadlineSeconds);
        return false;
    }));
    EXPECT_EQ(store->keychainState(), State::readFailed);
    ASSERT_TRUE(store->keychainError());
    EXPECT_EQ(store->keychainError()->description(),
        QStringLiteral("Keychain error (-25291): The keyring did not answer in time"));
    EXPECT_TRUE(eventLoopTurns());

    resumeService();
    m_scheduler.advanceBy(SettingsStore::keychainRetrySeconds);
    ASSERT_TRUE(waitFor([&] { return store->keychainState() == State::ready; }));
    EXPECT_EQ(store->apiKey(), QStringLiteral("phc_stored_key"));

    // Quitting while the service hangs ends within the deadline, whatever was left to save.
    store->setApiKey(QStringLiteral("phc_typed_before_quit"));
    stopService();
    store.reset();
}

TEST_F(KeyringStoreTest, ACollectionLockedAtLaunchIsReadWhenItUnlocks)
{
    ASSERT_EQ(SecretServiceFixture::lockDefaultCollection(), QString());
    auto store = makeStore();
    ASSERT_TRUE(waitFor([&] { return store->keychainState() != State::reading; }));
    EXPECT_EQ(store->keychainState(), State::readFailed);
    EXPECT_EQ(store->keychainError()->status(), SecretBackend::statusLocked);

    ASSERT_EQ(SecretServiceFixture::unlockDefaultCollection(), QString());
    ASSERT_TRUE(waitFor([&] { return store->keychainState() == State::ready; }))
        << "the service's unlock signal makes the store read again";
    EXPECT_EQ(store->apiKey(), QStringLiteral("phc_stored_key"));
}

TEST_F(KeyringStoreTest, AKeyTypedWhileLockedIsSavedWhenTheCollectionUnlocks)
{
    auto store = makeStore();
    ASSERT_TRUE(waitFor([&] { return store->keychainState() == State::ready; }));
    ASSERT_EQ(SecretServiceFixture::lockDefaultCollection(), QString());

    store->setApiKey(QStringLiteral("phc_typed_while_locked"));
    m_scheduler.advanceBy(SettingsStore::apiKeySavePauseSeconds);
    ASSERT_TRUE(waitFor([&] { return store->keychainState() == State::saveFailed; }));
    EXPECT_EQ(store->keychainError()->status(), SecretBackend::statusLocked);
    EXPECT_EQ(store->apiKey(), QStringLiteral("phc_typed_while_locked"));

    ASSERT_EQ(SecretServiceFixture::unlockDefaultCollection(), QString());
    ASSERT_TRUE(waitFor([&] { return store->keychainState() == State::ready; }));
    EXPECT_EQ(m_keychain.read().value(), QStringLiteral("phc_typed_while_locked"));
}
