/*
 * Checks that a locked collection is reported as an error by reads, saves and removals, and not
 * mistaken for an absent key. The fixture stores one item, locks the default collection, runs the
 * test body, then unlocks and confirms that the stored item kept its value and the other still
 * does not exist.
 */
#include "settings/KeychainHelper.h"

#include "settings/KeychainPrinters.h"
#include "SecretServiceFixture.h"

#include <gtest/gtest.h>

using namespace tidewick;
using test::SecretServiceFixture;

namespace {

const QString kAccount = QStringLiteral("posthog-personal-api-key");
const KeychainError kLocked = KeychainError::unexpectedStatus(SecretBackend::statusLocked);

// Locks the default collection for the body of a test and always unlocks it again, so one failing
// test never leaves the keyring locked for the others.
class LockedCollection : public testing::Test
{
protected:
    void SetUp() override
    {
        // The item has to be stored before the lock, as a save on a locked collection fails.
        ASSERT_EQ(m_stored.save(QStringLiteral("fake-stored-key")), std::nullopt);
        ASSERT_EQ(SecretServiceFixture::lockDefaultCollection(), QString());
    }

    void TearDown() override
    {
        // Unlocking comes first, because the reads and removals below need an open collection.
        EXPECT_EQ(SecretServiceFixture::unlockDefaultCollection(), QString());
        // Nothing was lost or written while locked.
        EXPECT_EQ(m_stored.read().value(), QStringLiteral("fake-stored-key"));
        EXPECT_EQ(m_missing.read().value(), std::nullopt);
        m_stored.remove();
        m_missing.remove();
    }

    std::shared_ptr<SecretBackend> m_backend = createSystemSecretBackend();
    KeychainHelper m_stored {SecretServiceFixture::uniqueService(), kAccount, m_backend};
    KeychainHelper m_missing {SecretServiceFixture::uniqueService(), kAccount, m_backend};
};

} // namespace

TEST_F(LockedCollection, ReadingIsAFailureNeverNoKey)
{
    for (const KeychainHelper* keychain : {&m_stored, &m_missing}) {
        const auto result = keychain->read();
        ASSERT_FALSE(result.ok()) << keychain->service().toStdString();
        EXPECT_EQ(result.error(), kLocked);
        EXPECT_EQ(
            result.error().description(), QStringLiteral("Keychain error (-25308): The keyring collection is locked"));
    }
}

TEST_F(LockedCollection, SavingAndDeletingFailWithoutAPrompt)
{
    for (const KeychainHelper* keychain : {&m_stored, &m_missing}) {
        EXPECT_EQ(keychain->save(QStringLiteral("fake-new-key")), kLocked) << keychain->service().toStdString();
        EXPECT_EQ(keychain->remove(), kLocked) << keychain->service().toStdString();
        // A key of blanks is trimmed to nothing and saved as a removal, so this takes that path
        // through save.
        EXPECT_EQ(keychain->save(QStringLiteral("  ")), kLocked) << keychain->service().toStdString();
    }
}
