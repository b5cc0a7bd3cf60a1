/*
 * Exercises the in-memory secret store through its status codes, where 0 means success. Stored
 * data is read back directly through storedData, and failures are queued with failNext ahead of
 * the calls they should hit.
 */
#include "platform/MemorySecretBackend.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tidewick;
using Operation = MemorySecretBackend::Operation;

namespace {

const QString kService = QStringLiteral("dev.tidewick.test");
const QString kAccount = QStringLiteral("account");

} // namespace

TEST(MemorySecretBackend, AddNeverOverwrites)
{
    MemorySecretBackend backend;
    EXPECT_EQ(backend.add(kService, kAccount, "fake-1"), 0);
    // The refused add must leave the first value in place, which the next check reads back.
    EXPECT_EQ(backend.add(kService, kAccount, "fake-2"), SecretBackend::statusDuplicateItem);
    EXPECT_EQ(backend.storedData(kService, kAccount), QByteArray("fake-1"));
    EXPECT_FALSE(backend.messageForStatus(SecretBackend::statusDuplicateItem).isEmpty());
}

TEST(MemorySecretBackend, InjectedFailuresStrikeOnceInOrderAndOnlyTheirOperation)
{
    MemorySecretBackend backend;
    backend.plant(kService, kAccount, "fake-key");
    backend.failNext(-25308, QStringLiteral("locked"), Operation::remove);
    backend.failNext(-2070, QStringLiteral("broken"));

    // Starts with a value so that the check below proves a failed read empties the output.
    std::optional<QByteArray> data = QByteArray("stale");
    // The remove failure was queued first but does not match a read, so the second one strikes.
    EXPECT_EQ(backend.copyMatching(kService, kAccount, &data), -2070); // the "any" failure
    EXPECT_EQ(data, std::nullopt);
    EXPECT_EQ(backend.messageForStatus(-2070), QStringLiteral("broken"));
    EXPECT_EQ(backend.update(kService, kAccount, "fake-new"), 0); // the remove failure waits
    EXPECT_EQ(backend.remove(kService, kAccount), -25308);
    EXPECT_EQ(backend.messageForStatus(-25308), QStringLiteral("locked"));
    EXPECT_EQ(backend.storedData(kService, kAccount), QByteArray("fake-new"));
    EXPECT_EQ(backend.remove(kService, kAccount), 0);
    EXPECT_EQ(backend.remove(kService, kAccount), SecretBackend::statusItemNotFound);

    backend.failNext(-1, QStringLiteral("never"));
    backend.clearFailures();
    // Not found rather than -1: the failure was cleared, and the item was already removed above.
    EXPECT_EQ(backend.copyMatching(kService, kAccount, &data), SecretBackend::statusItemNotFound);
}
