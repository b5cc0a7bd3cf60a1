#include "core/PostHogInstance.h"

#include <gtest/gtest.h>

using namespace tidewick;

namespace {

// What a person may type as a self-hosted address: the address it becomes, or a word of why not.
TEST(PostHogInstance, SelfHostedAddressesAreCheckedAndNormalised)
{
    struct Case
    {
        const char* typed;
        const char* address; // empty: refused
        const char* reasonWord = "";
    };
    const Case cases[] = {
        {"https://posthog.example.com", "https://posthog.example.com"},
        {"  https://PostHog.Example.com/  ", "https://posthog.example.com"},
        {"posthog.example.com", "https://posthog.example.com"},
        {"https://posthog.example.com:443", "https://posthog.example.com"},
        {"https://posthog.example.com:8443/", "https://posthog.example.com:8443"},
        {"HTTPS://posthog.example.com", "https://posthog.example.com"},
        {"https://b\xC3\xBC"
         "cher.example",
            "https://xn--bcher-kva.example"},
        // Plain http only where the key never leaves the computer.
        {"http://localhost:8010", "http://localhost:8010"},
        {"http://127.0.0.1:8010/", "http://127.0.0.1:8010"},
        {"http://127.45.6.7", "http://127.45.6.7"},
        {"http://127.1:80", "http://127.0.0.1"},
        {"http://[::1]:8010", "http://[::1]:8010"},
        {"http://[0:0:0:0:0:0:0:1]", "http://[::1]"},
        {"http://posthog.example.com", "", "http://"},
        {"http://127.example.com", "", "http://"},
        {"http://128.0.0.1", "", "http://"},
        {"http://10.0.0.5:8000", "", "http://"},
        {"http://[::ffff:127.0.0.1]", "", "http://"},
        {"http://localhost.example.com", "", "http://"},
        // Credentials, queries and fragments would travel with every request, or change it.
        {"https://user:secret@posthog.example.com", "", "password"},
        {"https://user@posthog.example.com", "", "password"},
        {"https://posthog.example.com?team=2", "", "?"},
        {"https://posthog.example.com/?", "", "?"},
        {"https://posthog.example.com#top", "", "#"},
        // A page of the instance is not its address.
        {"https://posthog.example.com/project/1", "", "path"},
        {"https://posthog.example.com//", "", "path"},
        {"https://posthog.example.com/api/", "", "path"},
        // Not a web address at all.
        {"", "", "Enter"},
        {"   ", "", "Enter"},
        {"ftp://posthog.example.com", "", "https://"},
        {"javascript:alert(1)", "", "web address"},
        {"https://", "", "web address"},
        {"https:///path", "", "web address"},
        {"https://posthog.example.com:99999", "", "web address"},
        {"https://[::1", "", "web address"},
        {"https://post hog.example.com", "", "spaces"},
        {"https://posthog.example.com\n/api", "", "spaces"},
        {"https://posthog.exa\tmple.com", "", "spaces"},
        {"https://posthog.example.com\r\nX-Injected: 1", "", "spaces"},
        {"https://posthog.example.com\x01", "", "spaces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Result<PostHogInstance, QString> instance = PostHogInstance::selfHosted(QString::fromUtf8(c.typed));
        if (*c.address) {
            ASSERT_TRUE(instance.ok()) << instance.error().toStdString();
            EXPECT_EQ(instance.value().address(), QString::fromUtf8(c.address));
            EXPECT_FALSE(instance.value().region());
            // The normal form reads back as itself.
            EXPECT_EQ(PostHogInstance::selfHosted(instance.value().address()), instance);
        } else {
            ASSERT_FALSE(instance.ok()) << instance.value().address().toStdString();
            EXPECT_TRUE(instance.error().contains(QString::fromUtf8(c.reasonWord))) << instance.error().toStdString();
        }
    }
}

TEST(PostHogInstance, EverySegmentStaysOneSegmentUnderTheInstance)
{
    const PostHogInstance local = PostHogInstance::selfHosted(QStringLiteral("http://127.0.0.1:8010")).value();
    EXPECT_EQ(local.url({QStringLiteral("a/b?c#d"), QStringLiteral("%2F")}, true)->toEncoded(),
        QByteArray("http://127.0.0.1:8010/a%2Fb%3Fc%23d/%252F/"));
    for (const QString& dot : {QString(), QStringLiteral("."), QStringLiteral("..")})
        EXPECT_FALSE(local.url({QStringLiteral("project"), dot})) << dot.toStdString();

    const PostHogInstance eu = PostHogInstance::cloud(PostHogHost::eu);
    EXPECT_EQ(eu.region(), PostHogHost::eu);
    EXPECT_EQ(eu.address(), QStringLiteral("https://eu.posthog.com"));
    EXPECT_EQ(eu.url({})->toEncoded(), QByteArray("https://eu.posthog.com/"));
    EXPECT_NE(eu, PostHogInstance::selfHosted(QStringLiteral("https://eu.posthog.com")).value())
        << "the same host typed as self-hosted is not the region";
}

} // namespace
