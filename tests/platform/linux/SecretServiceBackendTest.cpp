/*
 * Runs KeychainHelper and its backend against the Secret Service of the session bus and uses
 * secret-tool to check the items from outside, as another program would see them. Each fixture
 * test works under a service name of its own and clears it afterwards. The last test needs a bus
 * without the service, so it starts the probe program as a fresh process on a private bus and
 * compares the lines it prints.
 */
#include "platform/linux/SecretServiceBackend.h"
#include "settings/KeychainHelper.h"

#include "settings/KeychainPrinters.h"
#include "SecretServiceFixture.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tidewick;
using test::SecretServiceFixture;

namespace {

const QString kAccount = QStringLiteral("posthog-personal-api-key");

class SecretServiceKeychain : public testing::Test
{
protected:
    // Cleans up with secret-tool, so it does not depend on the code under test. The results are
    // ignored, since an account without an item is normal here.
    void TearDown() override
    {
        for (const QString& account : {kAccount, QStringLiteral("other-account")})
            SecretServiceFixture::secretTool(
                {QStringLiteral("clear"), QStringLiteral("service"), m_service, QStringLiteral("account"), account});
    }

    // A nonzero exit code means that no item was found.
    SecretServiceFixture::ToolResult lookup(const QString& account = kAccount) const
    {
        return SecretServiceFixture::secretTool(
            {QStringLiteral("lookup"), QStringLiteral("service"), m_service, QStringLiteral("account"), account});
    }

    // secret-tool prints one "[/path]" header per item it finds.
    int itemCount() const
    {
        // Without --all the search stops at the first match, and a duplicate would go unnoticed.
        const auto found = SecretServiceFixture::secretTool({QStringLiteral("search"), QStringLiteral("--all"),
            QStringLiteral("service"), m_service, QStringLiteral("account"), kAccount});
        return static_cast<int>(found.output.count("[/"));
    }

    // Members are initialized in the order of declaration, so the service name and the backend
    // must stay above the helper built from them.
    QString m_service = SecretServiceFixture::uniqueService();
    std::shared_ptr<SecretBackend> m_backend = createSystemSecretBackend();
    KeychainHelper m_keychain {m_service, kAccount, m_backend};
};

} // namespace

TEST_F(SecretServiceKeychain, SaveUpdateReadAndDeleteOneItemTheDesktopToolsSee)
{
    EXPECT_EQ(m_keychain.read().value(), std::nullopt);

    // The blanks and the line break around the key are trimmed before it is stored, as both the
    // read and secret-tool show.
    ASSERT_EQ(m_keychain.save(QStringLiteral("  fake-key-one\n")), std::nullopt);
    EXPECT_EQ(m_keychain.read().value(), QStringLiteral("fake-key-one"));
    const auto stored = lookup();
    EXPECT_EQ(stored.exitCode, 0);
    EXPECT_EQ(stored.output, QByteArray("fake-key-one"));

    ASSERT_EQ(m_keychain.save(QStringLiteral("fake-key-two")), std::nullopt);
    EXPECT_EQ(m_keychain.read().value(), QStringLiteral("fake-key-two"));
    // The second save has to replace the item, not add one beside it.
    EXPECT_EQ(itemCount(), 1);
    const auto listed = SecretServiceFixture::secretTool(
        {QStringLiteral("search"), QStringLiteral("service"), m_service, QStringLiteral("account"), kAccount});
    EXPECT_TRUE(listed.output.contains("label = Tidewick PostHog API key")) << listed.output.toStdString();

    // Only whitespace is left with nothing after trimming, and saving that removes the item.
    ASSERT_EQ(m_keychain.save(QStringLiteral(" \r\n ")), std::nullopt);
    EXPECT_EQ(m_keychain.read().value(), std::nullopt);
    EXPECT_NE(lookup().exitCode, 0);
    // Removing an item that is already gone counts as success.
    EXPECT_EQ(m_keychain.remove(), std::nullopt);
}

TEST_F(SecretServiceKeychain, ItemsStoredByTheDesktopToolsAreReadAndReplaced)
{
    ASSERT_EQ(
        SecretServiceFixture::secretTool({QStringLiteral("store"), QStringLiteral("--label=by hand"),
                                             QStringLiteral("service"), m_service, QStringLiteral("account"), kAccount},
            "fake-by-hand")
            .exitCode,
        0);
    EXPECT_EQ(m_keychain.read().value(), QStringLiteral("fake-by-hand"));
    // The save has to find the foreign item by its service and account, although its label
    // differs, and overwrite it; a second item would make the count 2.
    ASSERT_EQ(m_keychain.save(QStringLiteral("fake-replaced")), std::nullopt);
    EXPECT_EQ(lookup().output, QByteArray("fake-replaced"));
    EXPECT_EQ(itemCount(), 1);
}

TEST_F(SecretServiceKeychain, OnlyTheExactServiceAndAccountMatch)
{
    // Both helpers share the service and differ only in the account, so a match on the service
    // alone would return or delete the wrong item.
    const KeychainHelper other(m_service, QStringLiteral("other-account"), m_backend);
    ASSERT_EQ(other.save(QStringLiteral("fake-other")), std::nullopt);
    EXPECT_EQ(m_keychain.read().value(), std::nullopt);
    ASSERT_EQ(m_keychain.save(QStringLiteral("fake-mine")), std::nullopt);
    ASSERT_EQ(m_keychain.remove(), std::nullopt);
    EXPECT_EQ(other.read().value(), QStringLiteral("fake-other"));
}

TEST_F(SecretServiceKeychain, RawBytesRoundTripAndInvalidUtf8IsReported)
{
    // The explicit length keeps the zero byte at index 5, where a C string would end. The byte
    // 0xFF cannot occur in UTF-8, so the backend returns the data unchanged while the helper,
    // which decodes it, reports an error.
    ASSERT_EQ(m_backend->add(m_service, kAccount, QByteArray("fake\xFF\x00key", 8)), 0);
    std::optional<QByteArray> data;
    EXPECT_EQ(m_backend->copyMatching(m_service, kAccount, &data), 0);
    EXPECT_EQ(data, QByteArray("fake\xFF\x00key", 8));
    const auto result = m_keychain.read();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().description(), QStringLiteral("Keychain returned invalid UTF-8 data."));
}

TEST(SecretServiceMissing, EveryOperationFailsWithTheBusMessage)
{
    // A bus with no service directory, so nothing can start a Secret Service on it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess bus;
    const QString address = SecretServiceFixture::startPrivateBus(&bus, dir);
    ASSERT_FALSE(address.isEmpty()) << "no bus address";

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the child's environment gets the private address, so this process stays on its own bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(TIDEWICK_KEYCHAIN_PROBE), QStringList());
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QStringList lines
        = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The output is already collected, so the bus is stopped before an assertion can leave the
    // test.
    bus.kill();
    bus.waitForFinished();

    // Without arguments the probe runs read, save and remove in that order, one line each.
    ASSERT_EQ(lines.size(), 3) << probe.readAllStandardError().toStdString();
    const QString expected
        = QStringLiteral("\t-25291\tKeychain error (-25291): The name org.freedesktop.secrets was not "
                         "provided by any .service files");
    EXPECT_EQ(lines[0], QStringLiteral("read") + expected);
    EXPECT_EQ(lines[1], QStringLiteral("save") + expected);
    EXPECT_EQ(lines[2], QStringLiteral("remove") + expected);
}
