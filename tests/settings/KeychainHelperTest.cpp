/*
 * Runs the keychain helper against a secret store in memory that can be filled directly and told
 * to fail a chosen operation. Saving is expected to trim the key, try an update and then add if
 * nothing was there, while a blank key removes the item instead. Reading has three outcomes: a
 * text, no item, or an error. Planted items and direct looks into the store keep the helper's own
 * reading and writing from vouching for each other.
 */
#include "settings/KeychainHelper.h"

#include "platform/MemorySecretBackend.h"

#include "KeychainPrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using namespace tidewick;
using Operation = MemorySecretBackend::Operation;
using testing::_;
using testing::Return;

namespace {

const QString kService = QStringLiteral("dev.tidewick.test");
const QString kAccount = QStringLiteral("posthog-personal-api-key");

class KeychainHelperTest : public testing::Test
{
protected:
    // Declared before the helper because members are initialized in order and the helper takes
    // this pointer.
    std::shared_ptr<MemorySecretBackend> m_backend = std::make_shared<MemorySecretBackend>();
    KeychainHelper m_keychain {kService, kAccount, m_backend};

    // Looks at the raw bytes behind the helper's back, so that a mistake made both in writing and
    // in reading still shows.
    std::optional<QByteArray> stored() const { return m_backend->storedData(kService, kAccount); }
};

// Answers "found" without handing over any data, which only a misbehaving store does.
class DatalessBackend : public SecretBackend
{
public:
    MOCK_METHOD(int32_t, update, (const QString&, const QString&, const QByteArray&), (override));
    MOCK_METHOD(int32_t, add, (const QString&, const QString&, const QByteArray&), (override));
    MOCK_METHOD(int32_t, copyMatching, (const QString&, const QString&, std::optional<QByteArray>*), (override));
    MOCK_METHOD(int32_t, remove, (const QString&, const QString&), (override));
    MOCK_METHOD(QString, messageForStatus, (int32_t), (const, override));
    MOCK_METHOD(QString, displayName, (), (const, override));
};

struct TrimCase
{
    const char* name;
    QString input;
    QByteArray stored;
};

void PrintTo(const TrimCase& c, std::ostream* os)
{
    *os << c.name;
}

// Uses WithParamInterface because TestWithParam would bring in testing::Test a second time, next
// to the one from the fixture.
class KeychainHelperTrim : public KeychainHelperTest, public testing::WithParamInterface<TrimCase>
{ };

// The optional tells an empty text, which is a good result, from bytes that must be refused.
struct ReadCase
{
    const char* name;
    QByteArray stored;
    std::optional<QString> text; // none: invalidData
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeychainHelperRead : public KeychainHelperTest, public testing::WithParamInterface<ReadCase>
{ };

} // namespace

TEST_P(KeychainHelperTrim, StoresTheTrimmedKeyAsUtf8)
{
    ASSERT_EQ(m_keychain.save(GetParam().input), std::nullopt);
    EXPECT_EQ(stored(), GetParam().stored);
    EXPECT_EQ(m_keychain.read().value(), QString::fromUtf8(GetParam().stored));
}

// Trimming takes Unicode spaces and line separators as well as ASCII blanks, but only at the ends:
// " fake key " keeps its inner space.
INSTANTIATE_TEST_SUITE_P(Cases, KeychainHelperTrim,
    testing::Values(TrimCase {"plain", QStringLiteral("phx_fake_key"), "phx_fake_key"},
        TrimCase {"blanksAndLineBreaks", QStringLiteral("  \t phx_fake_key\r\n"), "phx_fake_key"},
        TrimCase {"unicodeSpaces", QStringLiteral("\u00A0\u3000phx_fake_key\u2028\u0085"), "phx_fake_key"},
        TrimCase {"innerSpaceKept", QStringLiteral(" fake key "), "fake key"},
        TrimCase {"nonAscii", QStringLiteral("f\u00E4ke-\u043A\u043B\u044E\u0447 "),
            "f\xC3\xA4ke-\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87"}),
    [](const testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

TEST_F(KeychainHelperTest, SavingTwiceUpdatesTheSameItem)
{
    ASSERT_EQ(m_keychain.save(QStringLiteral("fake-first")), std::nullopt);
    ASSERT_EQ(m_keychain.save(QStringLiteral("fake-second")), std::nullopt);
    EXPECT_EQ(m_backend->itemCount(), 1);
    EXPECT_EQ(m_keychain.read().value(), QStringLiteral("fake-second"));
}

TEST_F(KeychainHelperTest, SavingBlanksRemovesTheItemAndTheAbsentItemIsNoError)
{
    // Planted directly, so the test does not depend on an earlier save.
    m_backend->plant(kService, kAccount, "fake-old");
    ASSERT_EQ(m_keychain.save(QStringLiteral(" \n\t\u00A0")), std::nullopt);
    EXPECT_EQ(m_backend->itemCount(), 0);
    // Two layers: value() says that the read succeeded, and the nullopt inside says that there is
    // no item.
    EXPECT_EQ(m_keychain.read().value(), std::nullopt);

    // The item is gone by now, so both calls remove something absent and must still succeed.
    EXPECT_EQ(m_keychain.save(QString()), std::nullopt);
    EXPECT_EQ(m_keychain.remove(), std::nullopt);
}

TEST_F(KeychainHelperTest, OnlyItsOwnServiceAndAccountAreTouched)
{
    // Each planted item differs from the helper's own in just one part, so matching on the service
    // or the account alone would touch one of them.
    m_backend->plant(kService, QStringLiteral("other-account"), "fake-other");
    m_backend->plant(QStringLiteral("other.service"), kAccount, "fake-other");
    ASSERT_EQ(m_keychain.save(QStringLiteral("fake-mine")), std::nullopt);
    ASSERT_EQ(m_keychain.remove(), std::nullopt);
    // Two is the planted pair; the helper's own item was added and removed in between.
    EXPECT_EQ(m_backend->itemCount(), 2);
}

TEST_F(KeychainHelperTest, SaveReportsTheFailingStepWithTheStoresMessage)
{
    // update fails outright: no add is tried
    m_backend->failNext(-2070, QStringLiteral("D-Bus went away"), Operation::update);
    auto error = m_keychain.save(QStringLiteral("fake-key"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("Keychain error (-2070): D-Bus went away"));
    // Still empty, which shows that the failed update was not followed by an add.
    EXPECT_EQ(m_backend->itemCount(), 0);

    // update finds nothing, add fails
    m_backend->failNext(-25308, QStringLiteral("The keyring collection is locked"), Operation::add);
    error = m_keychain.save(QStringLiteral("fake-key"));
    ASSERT_TRUE(error);
    // Equality ignores the message, hence the separate check of the description.
    EXPECT_EQ(*error, KeychainError::unexpectedStatus(-25308));
    EXPECT_EQ(error->description(), QStringLiteral("Keychain error (-25308): The keyring collection is locked"));

    // a blank key's failure is the removal's
    m_backend->failNext(-128, QString(), Operation::remove);
    error = m_keychain.save(QStringLiteral("   "));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("Keychain error (-128)"));
}

TEST_F(KeychainHelperTest, ReadAndRemoveReportFailuresButNotAbsence)
{
    EXPECT_EQ(m_keychain.read().value(), std::nullopt);

    m_backend->plant(kService, kAccount, "fake-key");
    // The item is present, so an error here cannot be confused with absence.
    m_backend->failNext(-25291, QStringLiteral("No Secret Service"), Operation::copyMatching);
    auto result = m_keychain.read();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().description(), QStringLiteral("Keychain error (-25291): No Secret Service"));

    m_backend->failNext(-25291, QStringLiteral("No Secret Service"), Operation::remove);
    EXPECT_EQ(m_keychain.remove(), KeychainError::unexpectedStatus(-25291));
    EXPECT_EQ(stored(), QByteArray("fake-key")); // nothing lost
}

TEST_P(KeychainHelperRead, ReturnsTheBytesExactlyOrInvalidData)
{
    m_backend->plant(kService, kAccount, GetParam().stored);
    const auto result = m_keychain.read();
    if (GetParam().text) {
        ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
        // Compares the text exactly: a read neither trims nor drops a byte order mark, unlike a
        // save, which trims.
        EXPECT_EQ(result.value(), GetParam().text);
    } else {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), KeychainError::invalidData());
    }
}

// An item with no bytes reads as an empty text, not as absent. The refused rows are the ways UTF-8
// can be malformed: 0xC3 alone lacks its second byte, C0 AF spells a slash in two bytes, ED A0 80
// would be the surrogate U+D800, and F4 90 80 80 would be U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(Cases, KeychainHelperRead,
    testing::Values(ReadCase {"notTrimmed", " fake-key\n", QStringLiteral(" fake-key\n")},
        ReadCase {"empty", "", QString()},
        ReadCase {"byteOrderMarkKept",
            "\xEF\xBB\xBF"
            "fake",
            QStringLiteral("\uFEFFfake")},
        ReadCase {"fourByteSequence", "fake\xF0\x9F\x94\x91", QStringLiteral("fake\U0001F511")},
        ReadCase {"strayByte", "fake\xFF", std::nullopt}, ReadCase {"truncatedSequence", "fake\xC3", std::nullopt},
        ReadCase {"overlongSlash", "\xC0\xAF", std::nullopt}, ReadCase {"surrogateHalf", "\xED\xA0\x80", std::nullopt},
        ReadCase {"beyondUnicode", "\xF4\x90\x80\x80", std::nullopt},
        ReadCase {"continuationOnly", "\x80", std::nullopt}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(KeychainHelper, FoundWithoutDataIsInvalidData)
{
    auto backend = std::make_shared<DatalessBackend>();
    // Reports success but leaves the output argument untouched. The helper must call that invalid
    // data; treating it as "no item" would hide a fault in the store.
    EXPECT_CALL(*backend, copyMatching(_, _, _)).WillOnce(Return(0));
    const KeychainHelper keychain(kService, kAccount, backend);
    const auto result = keychain.read();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().description(), QStringLiteral("Keychain returned invalid UTF-8 data."));
}
