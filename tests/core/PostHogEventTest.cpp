#include "core/PostHogEvent.h"

#include "core/CorePrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace tidewick;

namespace {

std::optional<QString> text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

PostHogEvent eventNamed(const QString& name)
{
    PostHogEvent event;
    event.id = QStringLiteral("app-1a2b3c4d:0190f2a4-7c1e-7000-8000-000000000001");
    event.appId = QStringLiteral("app-1a2b3c4d");
    event.appName = QStringLiteral("Shop");
    event.projectId = QStringLiteral("123");
    event.eventName = name;
    event.distinctId = QStringLiteral("app-1a2b3c4d:visitor-42");
    return event;
}

// Restores the default locale, for tests that show a result does not depend on it.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved = QLocale();
};

} // namespace

TEST(PostHogEventPresentation, DisplayName)
{
    const struct
    {
        const char* eventName;
        const char* displayName;
    } rows[] = {
        {"$pageview", "Pageview"},
        {"$pageleave", "Pageleave"},
        {"$autocapture", "Interaction"},
        {"$identify", "Identify"},
        {"$web_vitals", "Web Vitals"},
        {"$rageclick", "Rage Click"},
        {"$exception", "Exception"},
        // The fixed names match exactly; another spelling is tidied like any custom name.
        {"$AutoCapture", "Autocapture"},
        {"signup_completed", "Signup Completed"},
        {"$feature_flag_called", "Feature Flag Called"},
        {"CTA_click", "Cta Click"},
        {"checkout step  2", "Checkout Step  2"},
        {"_leading__double_", " Leading  Double "},
        {"$", ""},
        {"", ""},
        {"\xC3\xA9t\xC3\x89_\xC3\x9F", "\xC3\x89t\xC3\xA9 SS"},
        // A first letter outside the basic plane (Deseret) is cased whole, not half a surrogate pair.
        {"\xF0\x90\x90\xA8\xF0\x90\x90\x80x_y", "\xF0\x90\x90\x80\xF0\x90\x90\xA8x Y"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(eventNamed(QString::fromUtf8(row.eventName)).displayName(), QString::fromUtf8(row.displayName))
            << row.eventName;
    }
}

TEST(PostHogEventPresentation, DisplayNameIgnoresTheUserLocale)
{
    // Turkish maps "I" to dotless "ı" and "i" to dotted "İ"; the names must not follow it.
    LocaleGuard turkish(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(eventNamed(QStringLiteral("INVITE_item")).displayName(), QStringLiteral("Invite Item"));
}

TEST(PostHogEventPresentation, DisplayPath)
{
    const struct
    {
        std::optional<QString> pathname;
        std::optional<QString> currentURL;
        QString expected;
    } rows[] = {
        {text("/pricing"), std::nullopt, QStringLiteral("/pricing")},
        {text("/pricing"), text("https://example.com/other"), QStringLiteral("/pricing")},
        {text("not/normalised//"), std::nullopt, QStringLiteral("not/normalised//")},
        {text(""), text("https://example.com/docs/start?x=1#top"), QStringLiteral("/docs/start")},
        {std::nullopt, text("https://example.com/caf%C3%A9/a%20b"), QString::fromUtf8("/caf\xC3\xA9/a b")},
        {std::nullopt, text("https://example.com"), QStringLiteral("/")},
        {std::nullopt, text("https://example.com/"), QStringLiteral("/")},
        {std::nullopt, text("not a url"), QStringLiteral("/")},
        {std::nullopt, text("https://exa mple.com/x"), QStringLiteral("/")},
        {std::nullopt, text("https://example.com/%zz"), QStringLiteral("/")},
        {std::nullopt, text(""), QStringLiteral("/")},
        {std::nullopt, std::nullopt, QStringLiteral("/")},
    };
    for (const auto& row : rows) {
        PostHogEvent event = eventNamed(QStringLiteral("$pageview"));
        event.pathname = row.pathname;
        event.currentURL = row.currentURL;
        EXPECT_EQ(event.displayPath(), row.expected) << test::debugText(event);
    }
}

TEST(PostHogEventPresentation, SymbolName)
{
    const struct
    {
        const char* eventName;
        const char* symbol;
    } rows[] = {
        {"$pageview", "globe"},
        {"$pageleave", "arrow.up.right.square"},
        {"$autocapture", "cursorarrow.click.2"},
        {"$identify", "person.crop.circle.badge.checkmark"},
        {"$rageclick", "exclamationmark.triangle.fill"},
        {"$exception", "ladybug.fill"},
        {"signup_completed", "person.badge.plus"},
        {"feature_used", "sparkles"},
        {"cta_clicked", "hand.tap.fill"},
        {"$web_vitals", "bolt.fill"},
        {"Feature_Used", "bolt.fill"},
        {"Checkout_Started", "creditcard.fill"},
        {"PURCHASE", "creditcard.fill"},
        {"plan_upgraded", "creditcard.fill"},
        // Payment words win over sign-in words.
        {"signed_up_then_purchased", "creditcard.fill"},
        {"user_login", "person.badge.plus"},
        {"design_saved", "person.badge.plus"},
        {"", "bolt.fill"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(eventNamed(QString::fromUtf8(row.eventName)).symbolName(), QString::fromUtf8(row.symbol))
            << row.eventName;
}

TEST(PostHogEventPresentation, MetadataSummary)
{
    const struct
    {
        std::optional<QString> countryCode;
        std::optional<QString> os;
        std::optional<QString> deviceType;
        const char* distinctId;
        const char* expected;
    } rows[] = {
        {text("us"), text("Mac OS X"), std::nullopt, "", "\U0001F1FA\U0001F1F8 US \u00B7 Mac OS X"},
        {text("u1"), std::nullopt, std::nullopt, "", "\U0001F30D U1"},
        {text("usa"), std::nullopt, std::nullopt, "", "\U0001F30D USA"},
        {text("de"), std::nullopt, text("Mobile"), "", "\U0001F1E9\U0001F1EA DE \u00B7 Mobile"},
        // The operating system wins over the device type; they never both show.
        {std::nullopt, text("Android"), text("Mobile"), "", "Android"},
        {text(""), text(""), text("Desktop"), "", "Desktop"},
        {std::nullopt, std::nullopt, std::nullopt, "app-1a2b3c4d:visitor-42", "app-1a2b3c"},
        {text(""), text(""), text(""), "short", "short"},
        // Ten user-perceived characters: an emoji or a letter with its accent is never cut.
        {std::nullopt, std::nullopt, std::nullopt, "123456789\xF0\x9F\x98\x80xyz", "123456789\xF0\x9F\x98\x80"},
        {std::nullopt, std::nullopt, std::nullopt, "123456789e\xCC\x81xyz", "123456789e\xCC\x81"},
    };
    for (const auto& row : rows) {
        PostHogEvent event = eventNamed(QStringLiteral("$pageview"));
        event.countryCode = row.countryCode;
        event.os = row.os;
        event.deviceType = row.deviceType;
        event.distinctId = QString::fromUtf8(row.distinctId);
        EXPECT_EQ(event.metadataSummary(), QString::fromUtf8(row.expected)) << test::debugText(event);
    }
}

TEST(PostHogEventPresentation, FlagEmoji)
{
    const struct
    {
        const char* code;
        const char* flag;
    } rows[] = {
        {"us", "\U0001F1FA\U0001F1F8"}, {"GB", "\U0001F1EC\U0001F1E7"}, {"aZ", "\U0001F1E6\U0001F1FF"},
        {"u1", "\U0001F30D"}, {"usa", "\U0001F30D"}, {"u", "\U0001F30D"}, {"", "\U0001F30D"},
        {"\xC3\xBCs", "\U0001F30D"}, // ü is a letter, but not A-Z
        {"\xEF\xBC\xB5\xEF\xBC\xB3", "\U0001F30D"}, // full-width US
    };
    for (const auto& row : rows)
        EXPECT_EQ(PostHogEvent::flagEmoji(QString::fromUtf8(row.code)), QString::fromUtf8(row.flag)) << row.code;
}

TEST(PostHogEventPresentation, ReplayUrl)
{
    const QString uuid = QStringLiteral("0190f2a4-7c1e-7000-8000-00000000beef");
    const PostHogInstance us = PostHogInstance::cloud(PostHogHost::us);
    const PostHogInstance eu = PostHogInstance::cloud(PostHogHost::eu);
    const PostHogInstance local = PostHogInstance::selfHosted(QStringLiteral("http://127.0.0.1:8010")).value();
    const struct
    {
        QString projectId;
        QString fallback;
        std::optional<QString> personId;
        bool simulated;
        PostHogInstance instance;
        std::optional<QString> expected;
    } rows[] = {
        {QStringLiteral("123"), QString(), uuid, false, us,
            QStringLiteral("https://us.posthog.com/project/123/persons/") + uuid},
        {QStringLiteral("123"), QStringLiteral("999"), uuid, false, eu,
            QStringLiteral("https://eu.posthog.com/project/123/persons/") + uuid},
        {QStringLiteral("123"), QString(), std::nullopt, false, us,
            QStringLiteral("https://us.posthog.com/project/123/activity/explore")},
        {QStringLiteral("123"), QString(), QString(), false, us,
            QStringLiteral("https://us.posthog.com/project/123/activity/explore")},
        // A simulated visitor has no page of its own in the service.
        {QStringLiteral("123"), QString(), uuid, true, us,
            QStringLiteral("https://us.posthog.com/project/123/activity/explore")},
        {QStringLiteral("  "), QStringLiteral("123"), std::nullopt, false, us,
            QStringLiteral("https://us.posthog.com/project/123/activity/explore")},
        {QStringLiteral(" 42\n"), QStringLiteral("123"), std::nullopt, false, eu,
            QStringLiteral("https://eu.posthog.com/project/42/activity/explore")},
        {QString(), QStringLiteral("\t7 "), std::nullopt, false, us,
            QStringLiteral("https://us.posthog.com/project/7/activity/explore")},
        {QString(), QString(), uuid, false, us, std::nullopt},
        {QStringLiteral(" "), QStringLiteral("\n"), uuid, false, us, std::nullopt},
        // Outside data stays inside its own path segment.
        {QStringLiteral("123"), QString(), QStringLiteral("../../settings?x=1#y"), false, us,
            QStringLiteral("https://us.posthog.com/project/123/persons/..%2F..%2Fsettings%3Fx%3D1%23y")},
        {QStringLiteral("123"), QString(), QString::fromUtf8("j\xC3\xB6rg smith"), false, us,
            QStringLiteral("https://us.posthog.com/project/123/persons/j%C3%B6rg%20smith")},
        {QStringLiteral("1/../2"), QString(), std::nullopt, false, us,
            QStringLiteral("https://us.posthog.com/project/1%2F..%2F2/activity/explore")},
        // A browser resolves a dot segment however it is spelled, so there is no safe link.
        {QStringLiteral("123"), QString(), QStringLiteral(".."), false, us, std::nullopt},
        {QStringLiteral("."), QString(), std::nullopt, false, us, std::nullopt},
        // A self-hosted instance keeps its scheme and port in every link.
        {QStringLiteral("123"), QString(), uuid, false, local,
            QStringLiteral("http://127.0.0.1:8010/project/123/persons/") + uuid},
        {QString(), QStringLiteral("7"), std::nullopt, false, local,
            QStringLiteral("http://127.0.0.1:8010/project/7/activity/explore")},
    };
    for (const auto& row : rows) {
        PostHogEvent event = eventNamed(QStringLiteral("$pageview"));
        event.projectId = row.projectId;
        event.personId = row.personId;
        event.isSimulated = row.simulated;
        const std::optional<QUrl> url = event.replayURL(row.instance, row.fallback);
        std::optional<QString> actual;
        if (url)
            actual = url->toString(QUrl::FullyEncoded);
        EXPECT_EQ(actual, row.expected) << test::debugText(event) << " fallback " << row.fallback.toStdString();
    }
}

TEST(PostHogEventPresentation, PersonIdCannotLeaveItsPathSegment)
{
    PostHogEvent event = eventNamed(QStringLiteral("$pageview"));
    event.personId = QStringLiteral("a/b?c=d#e");
    const std::optional<QUrl> url = event.replayURL(PostHogInstance::cloud(PostHogHost::us), QString());
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isValid());
    EXPECT_EQ(url->host(), QStringLiteral("us.posthog.com"));
    EXPECT_FALSE(url->hasQuery());
    EXPECT_FALSE(url->hasFragment());
    EXPECT_EQ(url->path(QUrl::FullyEncoded).split(QLatin1Char('/')),
        QStringList({QString(), QStringLiteral("project"), QStringLiteral("123"), QStringLiteral("persons"),
            QStringLiteral("a%2Fb%3Fc%3Dd%23e")}));
}

TEST(PostHogEventPresentation, EqualityCoversEveryField)
{
    const PostHogEvent base = eventNamed(QStringLiteral("$pageview"));
    PostHogEvent absent = base;
    PostHogEvent empty = base;
    empty.sessionId = QString();
    EXPECT_EQ(absent, base);
    EXPECT_NE(empty, base) << "an absent text differs from an empty one";
    PostHogEvent simulated = base;
    simulated.isSimulated = true;
    EXPECT_NE(simulated, base);
    PostHogEvent later = base;
    later.timestamp += std::chrono::microseconds(1);
    EXPECT_NE(later, base);
}
