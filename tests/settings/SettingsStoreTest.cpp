/*
 * Runs SettingsStore against a preference file in a temporary directory and a keychain held in
 * memory. A case plants values in a seed file, makeStore() copies that file to the path the store
 * opens, and the checks compare getters, signals, stored values and captured log lines. Without a
 * scheduler a changed API key reaches the keychain inside the setter; with a ManualScheduler the
 * save pause and the retry pass only when the test advances it. Cases that inspect the file
 * afterwards release the store first and then the domain.
 */
#include "settings/SettingsStore.h"

#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "platform/MemorySecretBackend.h"
#include "platform/QSettingsPreferenceDomain.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QDataStream>
#include <QFile>
#include <QPoint>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace tidewick;
using ::testing::ElementsAre;

namespace {

// The fixture hands this pair to KeychainHelper and also uses it to plant and read items directly
// in the backend, so both sides address the same keychain item.
const QString kService = QStringLiteral(TIDEWICK_APP_ID);
const QString kAccount = QStringLiteral("posthog-personal-api-key");
const QString kSettingsCategory = QStringLiteral(TIDEWICK_APP_ID ".Settings");

// The preference keys are spelled out here instead of being taken from the store. Renaming one in
// the store therefore fails these tests, as it would make existing preference files lose that
// setting.
const QString kHostKey = QStringLiteral("tidewick.posthog.host");
const QString kAppsKey = QStringLiteral("tidewick.posthog.apps.v1");
// Where a stored island list that cannot be decoded is kept once the first write replaces it. It
// begins with the whole of kAppsKey, which matters when searching a file for a key by prefix.
const QString kBackupKey = QStringLiteral("tidewick.posthog.apps.v1.unreadable");
const QString kThemeKey = QStringLiteral("tidewick.plaza.theme");
const QString kPollingKey = QStringLiteral("tidewick.polling.intervalSeconds");
const QString kCooldownKey = QStringLiteral("tidewick.notch.cooldownSeconds");
const QString kIgnoredKey = QStringLiteral("tidewick.events.ignored");
const QString kSelfHostedKey = QStringLiteral("tidewick.posthog.selfHostedAddress");

// Fields not set here keep the defaults of MonitoredApp. The name is built from the id, so id "a"
// gives "Island a"; the hostile-file test replaces exactly that text in the encoded list, so a
// changed pattern would leave its bad row undamaged.
MonitoredApp island(const QString& id, const QString& projectId, bool enabled = true)
{
    MonitoredApp app;
    app.id = id;
    app.name = QStringLiteral("Island ") + id;
    app.projectId = projectId;
    app.isEnabled = enabled;
    return app;
}

// Keeps order and duplicates, so a comparison with the result also checks the position of each
// island and whether a repeated id survived.
QStringList ids(const QList<MonitoredApp>& apps)
{
    QStringList out;
    for (const MonitoredApp& app : apps)
        out << app.id;
    return out;
}

// Gives each test its own directory, keychain and file generation. Planted values go to a seed
// file and reach the store's file by copying, while the keychain backend is shared between the
// fixture and the stores it makes, so a test can plant items, arm failures and count operations
// from outside.
class SettingsStoreTest : public ::testing::Test
{
protected:
    // The preference file of the current case; startOver() moves on to a fresh one.
    QString path() const { return m_dir.filePath(QStringLiteral("prefs%1.conf").arg(m_generation)); }
    // Only the file names change. The keychain contents and the current domain stay, so a loop
    // that also needs an untouched keychain has to assign a new m_secrets itself.
    void startOver() { ++m_generation; }

    // Plants a value the way another program (or an older version) would have left it; invalid means absent.
    void seed(const QString& key, const QVariant& value)
    {
        // Writing an invalid variant would still create an entry, in the form "@Invalid()", and
        // the key would then be present. Returning early keeps it absent.
        if (!value.isValid())
            return;
        // The settings object is local because its destructor writes the change to disk;
        // makeStore() copies the seed file afterwards and would otherwise miss the value.
        QSettings settings(seedPath(), QSettings::NativeFormat);
        settings.setValue(key, value);
    }

    // The seed is copied only while the store's file does not exist yet. A second call in the same
    // generation therefore opens what the first store wrote, which is how the tests imitate the
    // next start of the program; seeds planted after the file exists have no effect until
    // startOver().
    std::unique_ptr<SettingsStore> makeStore(
        std::shared_ptr<LoginItem> loginItem = nullptr, Scheduler* scheduler = nullptr)
    {
        // The store opens a file that no QSettings of this process has read, so seeds come from disk as text.
        if (QFile::exists(seedPath()) && !QFile::exists(path()))
            QFile::copy(seedPath(), path());
        // Replaces the fixture's pointer, so checks made through m_domain after a second
        // makeStore() go through the newest domain object, even if an earlier store is still
        // alive.
        m_domain = std::make_shared<QSettingsPreferenceDomain>(path());
        return std::make_unique<SettingsStore>(
            m_domain, KeychainHelper(kService, kAccount, m_secrets), std::move(loginItem), scheduler);
    }

    // A file that is missing or cannot be opened gives an empty array, the same as an empty file.
    // A test that must tell these apart has to check for existence as well.
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Looks into the backend without going through the store, and yields nullopt when there is no
    // item. It does not add to operationCount(), so it can be called between two counts.
    std::optional<QByteArray> storedKey() const { return m_secrets->storedData(kService, kAccount); }

    // Deleted with everything in it when the fixture goes, so no file passes from one test to the
    // next.
    QTemporaryDir m_dir;
    // Number shared by path() and seedPath(); raising it moves both to names that have not been
    // used in this directory.
    int m_generation = 0;
    // Tests may replace this pointer to get an empty keychain without armed failures. The
    // replacement counts only for stores made afterwards.
    std::shared_ptr<MemorySecretBackend> m_secrets = std::make_shared<MemorySecretBackend>();
    // The domain of the latest makeStore(). The store shares it, so before the file is read from
    // disk both have to be released, or writes could still be waiting in memory.
    std::shared_ptr<QSettingsPreferenceDomain> m_domain;

private:
    // A separate name from path(), because QSettings shares its in-memory contents between objects
    // of one process that name the same file; planting directly at path() would let a store see
    // values that were never parsed.
    QString seedPath() const { return m_dir.filePath(QStringLiteral("seed%1.conf").arg(m_generation)); }
};

// A first start without any file must be silent and leave no trace: the defaults live in memory
// until something is assigned.
TEST_F(SettingsStoreTest, EmptyDomainGivesTheDefaultsAndWritesNothing)
{
    // Created before the store, so that anything logged while the constructor loads is captured
    // too.
    test::LogCapture capture;
    auto store = makeStore();

    EXPECT_EQ(store->host(), PostHogHost::us);
    EXPECT_TRUE(store->apps().isEmpty());
    EXPECT_EQ(store->plazaTheme(), PlazaTheme::floatingIslands);
    EXPECT_EQ(store->panelScreen(), PanelScreenChoice::primary());
    EXPECT_EQ(store->pollingIntervalSeconds(), 45);
    EXPECT_EQ(store->inactivityCooldownSeconds(), 30);
    EXPECT_EQ(
        store->ignoredEventsText(), QStringLiteral("$pageleave, $web_vitals, $identify, $feature_flag_called, $set"));
    EXPECT_EQ(store->apiKey(), QString());
    EXPECT_FALSE(store->launchAtLogin());

    // Store and domain go before the existence check, so a write that waits for their destruction
    // would be noticed as well.
    store.reset();
    m_domain.reset();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(capture.lines().empty()) << capture.all().toStdString();
}

// Separates values that are out of range, which move to the nearest bound, from values that are
// not usable, which give the default. Zero and negative numbers belong to the second group.
TEST_F(SettingsStoreTest, LoadingClampsSecondsAndFallsBackOnNothingUsable)
{
    // One row holds what is planted under the two keys and the seconds the getters must then
    // return; an invalid variant leaves the key out.
    struct Case
    {
        QVariant storedPolling;
        QVariant storedCooldown;
        double polling;
        double cooldown;
    };
    // Polling runs from 15 to 300 with default 45, cooldown from 10 to 300 with default 30. So 10
    // for polling becomes 15, while 0 becomes 45 and not 15. The text "60" counts as a number but
    // the same characters as bytes do not, and "inf" ends at 300 whereas "nan" gives the default.
    const Case cases[] = {
        {10.0, 5.0, 15, 10},
        {301.0, 301.0, 300, 300},
        {0.0, 0.0, 45, 30},
        {-20.0, -1.0, 45, 30},
        {120.5, 10.0, 120.5, 10},
        {QStringLiteral("60"), QStringLiteral("abc"), 60, 30},
        {QByteArray("60"), QStringLiteral("nan"), 45, 30},
        {QStringLiteral("inf"), QVariant(), 300, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedPolling.toString().toStdString() + " / " + c.storedCooldown.toString().toStdString());
        startOver();
        seed(kPollingKey, c.storedPolling);
        seed(kCooldownKey, c.storedCooldown);
        auto store = makeStore();
        // Read after makeStore(), because the file at path() only comes into being when that call
        // copies the seed.
        const QByteArray before = fileBytes();
        EXPECT_EQ(store->pollingIntervalSeconds(), c.polling);
        EXPECT_EQ(store->inactivityCooldownSeconds(), c.cooldown);
        // Nothing is written back until the property is next assigned.
        store.reset();
        // With the domain gone nothing can be written later, so the comparison below covers
        // loading and shutting down. A clamped value such as 15 for a stored 10 must not show up
        // in the file.
        m_domain.reset();
        EXPECT_EQ(fileBytes(), before);
    }
}

// Host and theme names are compared exactly, including case and trailing blanks. A near miss gives
// the default without any attempt to repair it.
TEST_F(SettingsStoreTest, HostThemeAndIgnoredTextLoadOnlyFromExactValues)
{
    // Stored forms on the left, loaded values on the right. The stored side uses variants so that
    // a row can also plant bytes, a list or nothing.
    struct Case
    {
        QVariant host;
        QVariant theme;
        // An invalid variant and an empty string are different inputs: without the key the default
        // names apply, while a stored empty text means that no event is ignored and must stay
        // empty.
        QVariant ignored;
        PostHogHost expectedHost;
        PlazaTheme expectedTheme;
        QString expectedIgnored;
    };
    const QString defaultIgnored = QStringLiteral("$pageleave, $web_vitals, $identify, $feature_flag_called, $set");
    // The list in the last row stands for a hand-edited line: an unquoted comma makes QSettings
    // return a string list, and the store joins it again to "$a, $b". In the same row the host is
    // correct text but stored as bytes, so it is not accepted and the region stays us.
    const Case cases[] = {
        {QStringLiteral("eu.posthog.com"), QStringLiteral("street"), QString(), PostHogHost::eu, PlazaTheme::shopStreet,
            QString()},
        {QStringLiteral("us.posthog.com"), QStringLiteral("cafe"), QStringLiteral("$x"), PostHogHost::us,
            PlazaTheme::cozyCafe, QStringLiteral("$x")},
        {QStringLiteral("EU.posthog.com"), QStringLiteral("Street"), QVariant(), PostHogHost::us,
            PlazaTheme::floatingIslands, defaultIgnored},
        {QStringLiteral("eu.posthog.com "), QStringLiteral("street "), QByteArray("$x"), PostHogHost::us,
            PlazaTheme::floatingIslands, defaultIgnored},
        {QByteArray("eu.posthog.com"), QStringLiteral("islands"),
            QStringList {QStringLiteral("$a"), QStringLiteral("$b")}, PostHogHost::us, PlazaTheme::floatingIslands,
            QStringLiteral("$a, $b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toString().toStdString() + " / " + c.theme.toString().toStdString());
        startOver();
        seed(kHostKey, c.host);
        seed(kThemeKey, c.theme);
        seed(kIgnoredKey, c.ignored);
        auto store = makeStore();
        EXPECT_EQ(store->host(), c.expectedHost);
        EXPECT_EQ(store->plazaTheme(), c.expectedTheme);
        EXPECT_EQ(store->ignoredEventsText(), c.expectedIgnored);
    }
}

// Files written before self-hosting read as they always did; the address has a key of its own, so the region
// key always holds one of the two cloud host names for a program that reads only that one.
TEST_F(SettingsStoreTest, TheSelfHostedAddressHasAKeyOfItsOwn)
{
    // Each row plants the region key and the address key and gives the three results that follow:
    // the region, the raw address and the instance really used.
    struct Case
    {
        QVariant host;
        QVariant selfHosted;
        PostHogHost expectedHost;
        // nullopt means there is no address key and the region decides. An empty string means the
        // key is there without usable text; instance() then fails instead of falling back to the
        // region.
        std::optional<QString> expectedAddress;
        QString expectedInstance; // empty: cannot be used
    };
    // The two keys are read independently: with "eu.posthog.com" and an address both stored,
    // host() still says eu while the instance is the address. An http address on a public host
    // name is returned by selfHostedAddress() as stored, yet gives no instance.
    const Case cases[] = {
        {QVariant(), QVariant(), PostHogHost::us, std::nullopt, QStringLiteral("https://us.posthog.com")},
        {QStringLiteral("eu.posthog.com"), QVariant(), PostHogHost::eu, std::nullopt,
            QStringLiteral("https://eu.posthog.com")},
        // A host name an older version read as US still does: nothing guesses a scheme and port for the key.
        {QStringLiteral("posthog.example.com"), QVariant(), PostHogHost::us, std::nullopt,
            QStringLiteral("https://us.posthog.com")},
        {QStringLiteral("eu.posthog.com"), QStringLiteral("https://posthog.example.com"), PostHogHost::eu,
            QStringLiteral("https://posthog.example.com"), QStringLiteral("https://posthog.example.com")},
        // A hand-edited address is read as it stands: normalised when used, refused when wrong, never replaced
        // by a cloud region the key was not meant for.
        {QVariant(), QStringLiteral("https://PostHog.example.com/"), PostHogHost::us,
            QStringLiteral("https://PostHog.example.com/"), QStringLiteral("https://posthog.example.com")},
        {QVariant(), QStringLiteral("http://posthog.example.com"), PostHogHost::us,
            QStringLiteral("http://posthog.example.com"), QString()},
        {QVariant(), QString(), PostHogHost::us, QString(), QString()},
        {QVariant(), QByteArray("https://posthog.example.com"), PostHogHost::us, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toString().toStdString() + " / " + c.selfHosted.toString().toStdString());
        startOver();
        seed(kHostKey, c.host);
        seed(kSelfHostedKey, c.selfHosted);
        auto store = makeStore();
        EXPECT_EQ(store->host(), c.expectedHost);
        EXPECT_EQ(store->selfHostedAddress(), c.expectedAddress);
        const Result<PostHogInstance, QString> instance = store->instance();
        // A failed result is mapped to an empty string, so one comparison covers usable and
        // refused addresses; value() is reached only when ok() holds.
        EXPECT_EQ(instance.ok() ? instance.value().address() : QString(), c.expectedInstance);
    }

    // Choosing: self-hosted leaves the region key alone; a cloud region forgets the address.
    startOver();
    // The region is eu and not the default, so the checks below can tell a region key left alone
    // from one reset to us.
    seed(kHostKey, QStringLiteral("eu.posthog.com"));
    auto store = makeStore();
    int changes = 0;
    QObject::connect(store.get(), &SettingsStore::instanceChanged, [&] { ++changes; });
    store->setSelfHostedAddress(QStringLiteral(" http://LOCALHOST:8010/ "));
    EXPECT_EQ(m_domain->string(kSelfHostedKey), QStringLiteral("http://localhost:8010"));
    EXPECT_EQ(m_domain->string(kHostKey), QStringLiteral("eu.posthog.com"));
    // The comparison uses the normalised form, so this assignment equals the current value and
    // sends no signal.
    store->setSelfHostedAddress(QStringLiteral("http://localhost:8010"));
    EXPECT_EQ(changes, 1) << "the same address in another spelling is no change";

    // An address that is refused is still stored, without the blank at its end, so that the user
    // finds it again and can correct it. It counts as a change because the instance goes from
    // usable to unusable.
    store->setSelfHostedAddress(QStringLiteral("http://posthog.example.com "));
    EXPECT_EQ(m_domain->string(kSelfHostedKey), QStringLiteral("http://posthog.example.com")) << "kept as typed";
    // An assertion instead of an expectation, since the next line reads error(), which has a
    // meaning only for a failed result.
    ASSERT_FALSE(store->instance().ok()) << "and never used";
    EXPECT_TRUE(store->instance().error().contains(QLatin1String("https://")));
    EXPECT_EQ(changes, 2);

    // The region was eu all along, yet the assignment must remove the address key and announce a
    // new instance. Skipping the work because the region is equal would leave the self-hosted
    // address in force.
    store->setHost(PostHogHost::eu);
    EXPECT_FALSE(m_domain->contains(kSelfHostedKey));
    EXPECT_EQ(store->selfHostedAddress(), std::nullopt);
    EXPECT_EQ(store->instance().value(), PostHogInstance::cloud(PostHogHost::eu));
    EXPECT_EQ(changes, 3) << "back to the region the region key always held";
}

// A setter takes the value as given and notifies, then clamps it and notifies again if that
// changed it. Receivers of the signal must therefore cope with a number outside the range for a
// moment, and the last one they get is the valid one.
TEST_F(SettingsStoreTest, OutOfRangeSecondsNotifyTwiceAndStoreTheClampedValue)
{
    // The same number goes to both setters; the rows differ in what it means for each range and
    // each default.
    struct Case
    {
        double assigned;
        // The arguments of the signal in the order of their arrival; an empty vector means the
        // assignment did not notify.
        std::vector<double> polling;
        std::vector<double> cooldown;
        double storedPolling;
        double storedCooldown;
    };
    // 12 is too small for polling, which reports 12 and then 15, but fits the cooldown, which
    // reports 12 once. 45 and 30 are the defaults, so each is silent for one setting and a normal
    // change for the other. -1 is clamped to the lower bound here, although a stored negative
    // number loads as the default.
    const Case cases[] = {
        {1000, {1000, 300}, {1000, 300}, 300, 300},
        {5, {5, 15}, {5, 10}, 15, 10},
        {12, {12, 15}, {12}, 15, 12},
        {45, {}, {45}, 45, 45},
        {30, {30}, {}, 30, 30},
        {-1, {-1, 15}, {-1, 10}, 15, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assigned);
        startOver();
        auto store = makeStore();
        std::vector<double> polling;
        std::vector<double> cooldown;
        QObject::connect(store.get(), &SettingsStore::pollingIntervalSecondsChanged,
            [&](double seconds) { polling.push_back(seconds); });
        QObject::connect(store.get(), &SettingsStore::inactivityCooldownSecondsChanged,
            [&](double seconds) { cooldown.push_back(seconds); });

        // Both stores of numbers are exercised on a fresh file per row, so the previous value is
        // the default every time; otherwise the expected notifications would depend on the order
        // of the rows.
        store->setPollingIntervalSeconds(c.assigned);
        store->setInactivityCooldownSeconds(c.assigned);

        EXPECT_EQ(polling, c.polling);
        EXPECT_EQ(cooldown, c.cooldown);
        EXPECT_EQ(store->pollingIntervalSeconds(), c.storedPolling);
        EXPECT_EQ(store->inactivityCooldownSeconds(), c.storedCooldown);
        // Assigning the current value still writes it through.
        EXPECT_EQ(m_domain->doubleValue(kPollingKey), c.storedPolling);
        EXPECT_EQ(m_domain->doubleValue(kCooldownKey), c.storedCooldown);
    }
}

// Assigning not-a-number ends at 15, unlike loading the text "nan", which gives the default of 45.
TEST_F(SettingsStoreTest, NotANumberEndsAtTheLowerBound)
{
    auto store = makeStore();
    int notifications = 0;
    // Only the calls are counted. Recording the values and comparing them would fail, because
    // not-a-number is unequal to itself.
    QObject::connect(store.get(), &SettingsStore::pollingIntervalSecondsChanged, [&] { ++notifications; });
    store->setPollingIntervalSeconds(std::nan(""));
    EXPECT_EQ(store->pollingIntervalSeconds(), 15);
    EXPECT_EQ(m_domain->doubleValue(kPollingKey), 15.0);
    // One notification for the value as assigned and one for the bound it was moved to.
    EXPECT_EQ(notifications, 2);
}

// Signals follow changes, but the write happens on each assignment, equal or not. Assigning a
// default is thus the way to get it into the file, where it stays even if the default should
// change.
TEST_F(SettingsStoreTest, AssignmentsNotifyOnChangeAndAlwaysWriteThrough)
{
    auto store = makeStore();
    std::vector<PostHogHost> hosts;
    QStringList texts;
    std::vector<PlazaTheme> themes;
    QObject::connect(store.get(), &SettingsStore::hostChanged, [&](PostHogHost host) { hosts.push_back(host); });
    QObject::connect(store.get(), &SettingsStore::plazaThemeChanged, [&](PlazaTheme t) { themes.push_back(t); });
    QObject::connect(store.get(), &SettingsStore::ignoredEventsTextChanged, [&](const QString& t) { texts << t; });

    // These three assignments repeat the defaults of an empty domain, so the signals must stay
    // silent while the three keys appear.
    store->setHost(PostHogHost::us);
    store->setIgnoredEventsText(store->ignoredEventsText());
    store->setPlazaTheme(PlazaTheme::floatingIslands);
    EXPECT_TRUE(hosts.empty());
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_TRUE(themes.empty());
    EXPECT_EQ(m_domain->string(kHostKey), QStringLiteral("us.posthog.com"));
    EXPECT_EQ(m_domain->string(kIgnoredKey), store->ignoredEventsText());
    EXPECT_EQ(m_domain->string(kThemeKey), QStringLiteral("islands"));

    // The second of two equal assignments must not notify, which the single recorded element below
    // proves.
    store->setHost(PostHogHost::eu);
    store->setHost(PostHogHost::eu);
    // Empty text is a value like any other: it is stored under the key and not treated as a reason
    // to remove it, which would bring the default names back at the next start.
    store->setIgnoredEventsText(QString());
    store->setPlazaTheme(PlazaTheme::cozyCafe);
    store->setPlazaTheme(PlazaTheme::cozyCafe);
    EXPECT_THAT(hosts, ElementsAre(PostHogHost::eu));
    EXPECT_THAT(themes, ElementsAre(PlazaTheme::cozyCafe));
    EXPECT_EQ(m_domain->string(kThemeKey), QStringLiteral("cafe"));
    // This call also moves m_domain to a new object over the same file, so the remaining reads
    // through it check what that object sees.
    EXPECT_EQ(makeStore()->plazaTheme(), PlazaTheme::cozyCafe) << "read back by the next start";
    EXPECT_EQ(texts, QStringList {QString()});
    EXPECT_EQ(m_domain->string(kHostKey), QStringLiteral("eu.posthog.com"));
    EXPECT_EQ(m_domain->string(kIgnoredKey), QString());
}

// The stored text is rawValue() of the choice, and reading it must give an equal choice even when
// the screen name contains an equals sign, slashes, a semicolon and quotes.
TEST_F(SettingsStoreTest, TheScreenChoiceIsWrittenThroughAndReadByTheNextStart)
{
    auto store = makeStore();
    std::vector<PanelScreenChoice> choices;
    QObject::connect(store.get(), &SettingsStore::panelScreenChanged,
        [&](const PanelScreenChoice& choice) { choices.push_back(choice); });
    // A name from the window system, with what a preference file has to escape.
    const PanelScreenChoice named = PanelScreenChoice::named(QStringLiteral("DP-1 = left/\\top; \"wide\""));
    store->setPanelScreen(named);
    // Repeated on purpose: an equal choice must not notify a second time, so the recorded list
    // holds one element.
    store->setPanelScreen(named);
    EXPECT_THAT(choices, ElementsAre(named));
    EXPECT_EQ(m_domain->string(QStringLiteral("tidewick.notch.screen")), rawValue(named));
    m_domain->sync();
    EXPECT_EQ(makeStore()->panelScreen(), named) << "read back by the next start";

    // The temporary store is destroyed at the end of the statement, so the next line can learn the
    // choice only from what was written.
    makeStore()->setPanelScreen(PanelScreenChoice::pointer());
    EXPECT_EQ(makeStore()->panelScreen(), PanelScreenChoice::pointer());
}

// The property and the keychain differ by design: the property holds the text exactly as typed or
// read, while only its trimmed form is saved. Without a scheduler each change is saved before the
// setter returns.
TEST_F(SettingsStoreTest, ApiKeyReachesTheKeychainTrimmedAndOnlyWhenChanged)
{
    // Blanks and a line feed are planted around the key to show that loading does not trim, in
    // contrast to saving.
    m_secrets->plant(kService, kAccount, QByteArray("  stored-key \n"));
    auto store = makeStore();
    EXPECT_EQ(store->apiKey(), QStringLiteral("  stored-key \n")) << "read back exactly as stored";
    // isConfigured() needs an enabled island with a project id besides a key. With the island in
    // place, its result below depends on the key alone.
    store->addApp(QStringLiteral("Shop"), QStringLiteral("42"));
    QStringList seen;
    QObject::connect(store.get(), &SettingsStore::apiKeyChanged, [&](const QString& key) { seen << key; });

    const QString typed = QStringLiteral("  phc_typed\n");
    store->setApiKey(typed);
    EXPECT_EQ(store->apiKey(), typed);
    EXPECT_EQ(storedKey(), QByteArray("phc_typed"));
    EXPECT_TRUE(store->isConfigured());

    // Counts every backend operation so far, so the comparison below also catches a mere read and
    // not only a second save.
    const int operations = m_secrets->operationCount();
    store->setApiKey(typed);
    EXPECT_EQ(m_secrets->operationCount(), operations) << "the same value must not touch the keychain";

    // Text of blanks only is trimmed to nothing, and an empty key removes the keychain item
    // instead of saving an empty one. The property keeps the blanks.
    store->setApiKey(QStringLiteral(" \t\n "));
    EXPECT_EQ(storedKey(), std::nullopt);
    EXPECT_EQ(m_secrets->itemCount(), 0);
    EXPECT_EQ(store->apiKey(), QStringLiteral(" \t\n "));
    EXPECT_FALSE(store->isConfigured());
    // Two signals for three assignments: the repeated one changed nothing.
    EXPECT_EQ(seen, (QStringList {typed, QStringLiteral(" \t\n ")}));

    // Everything that could still hold a write is released first, so the search below sees the
    // final file.
    store.reset();
    m_domain.reset();
    QFile file(path());
    // The file must exist because adding the island wrote the list; were it missing, the search
    // for the key would pass without having looked at anything.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("phc_typed")) << "the key never reaches the preference file";
}

// Whatever goes wrong in the keychain must give exactly one critical line with the description,
// leave the assigned key in the property and keep the key itself out of the log.
TEST_F(SettingsStoreTest, KeychainFailuresAreLoggedWithTheirDescription)
{
    using Op = MemorySecretBackend::Operation;
    const QString key = QStringLiteral("phc_secret_value");
    // beforeLoad prepares the backend before the store exists, which is the only way to make the
    // read in its constructor fail; act runs on the finished store for failures while saving or
    // deleting.
    struct Case
    {
        const char* name;
        std::function<void(MemorySecretBackend&)> beforeLoad;
        std::function<void(MemorySecretBackend&, SettingsStore&)> act;
        QString line;
        QString apiKey;
    };
    const Case cases[] = {
        {"locked at load",
            [](MemorySecretBackend& secrets) {
                // The failure is tied to copyMatching, the operation of a read, so no other
                // operation can use it up.
                secrets.failNext(
                    SecretBackend::statusLocked, QStringLiteral("The collection is locked"), Op::copyMatching);
            },
            [](MemorySecretBackend&, SettingsStore&) {},
            QStringLiteral("Failed to load API key from Keychain: Keychain error (-25308): The collection is locked"),
            QString()},
        {"invalid data at load",
            [](MemorySecretBackend& secrets) { secrets.plant(kService, kAccount, QByteArray("\xff\xfe")); },
            [](MemorySecretBackend&, SettingsStore&) {},
            QStringLiteral("Failed to load API key from Keychain: Keychain returned invalid UTF-8 data."), QString()},
        {"save without a message", [](MemorySecretBackend&) {},
            [&key](MemorySecretBackend& secrets, SettingsStore& store) {
                // No message is given, so the expected line ends after the status number, without
                // a colon and an empty text.
                secrets.failNext(SecretBackend::statusNotAvailable);
                store.setApiKey(key);
            },
            QStringLiteral("Failed to save API key to Keychain: Keychain error (-25291)"), key},
        {"delete refused", [&key](MemorySecretBackend& secrets) { secrets.plant(kService, kAccount, key.toUtf8()); },
            [](MemorySecretBackend& secrets, SettingsStore& store) {
                // An empty key makes the store delete the item, so the failure is armed for
                // remove. The log line still speaks of saving, because deleting is how an empty
                // key is saved.
                secrets.failNext(SecretBackend::statusServiceError, QStringLiteral("Removal refused"), Op::remove);
                store.setApiKey(QString());
            },
            QStringLiteral("Failed to save API key to Keychain: Keychain error (-2070): Removal refused"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new backend per row, so that an item planted or a failure armed for one row cannot
        // affect the next.
        m_secrets = std::make_shared<MemorySecretBackend>();
        c.beforeLoad(*m_secrets);
        // Must stand before makeStore(): the first two rows log from the constructor.
        test::LogCapture capture;
        auto store = makeStore();
        c.act(*m_secrets, *store);

        EXPECT_EQ(store->apiKey(), c.apiKey) << "the property keeps what was assigned";
        // Asserted, since the following lines read the first element.
        ASSERT_EQ(capture.lines().size(), 1u) << capture.all().toStdString();
        EXPECT_EQ(capture.lines()[0].type, QtCriticalMsg);
        EXPECT_EQ(capture.lines()[0].category, kSettingsCategory);
        EXPECT_EQ(capture.lines()[0].message, c.line);
        // Checks the captured log as a whole for the key, including the rows where the backend
        // held it or was asked to save it.
        EXPECT_FALSE(capture.all().contains(key));
    }
}

// With a scheduler a keystroke only starts the save pause again. The pending key is written when
// the pause ends, when it is committed or when the store is destroyed, whichever comes first.
TEST_F(SettingsStoreTest, TypedKeyIsSavedOncePerPauseOrWhenCommitted)
{
    // Clock and scheduler are declared before the store and so are destroyed after it. The store
    // works with a plain pointer to the scheduler and would otherwise outlive it.
    ManualClock clock;
    ManualScheduler scheduler(clock);
    auto store = makeStore(nullptr, &scheduler);
    // Taken after construction, because reading the key at launch is an operation as well.
    const int before = m_secrets->operationCount();
    for (const QString& prefix : {QStringLiteral("p"), QStringLiteral("ph"), QStringLiteral("phc"),
             QStringLiteral("phc_"), QStringLiteral("phc_k")}) {
        store->setApiKey(prefix);
        // Half a pause after each of five keystrokes adds up to two and a half pauses. Nothing may
        // be saved all the same, since each keystroke starts the waiting anew; a timer that kept
        // running from the first one would have fired.
        scheduler.advanceBy(SettingsStore::apiKeySavePauseSeconds / 2);
    }
    EXPECT_EQ(m_secrets->operationCount(), before) << "nothing is saved while typing goes on";
    EXPECT_EQ(store->apiKey(), QStringLiteral("phc_k")) << "the property follows every keystroke";
    scheduler.advanceBy(SettingsStore::apiKeySavePauseSeconds);
    EXPECT_EQ(storedKey(), QByteArray("phc_k"));
    const int afterPause = m_secrets->operationCount();
    EXPECT_LE(afterPause - before, 2) << "one save: an update, and an add when there was no item";

    store->setApiKey(QStringLiteral("phc_key"));
    // Saves inside the call, without any time passing, and takes the pending save with it so that
    // the timer has nothing left to do.
    store->commitApiKey();
    EXPECT_EQ(storedKey(), QByteArray("phc_key")) << "leaving the field saves at once";
    scheduler.advanceBy(SettingsStore::apiKeySavePauseSeconds);
    // Just one more operation: the item exists by now, so the save is a single update without an
    // add.
    EXPECT_EQ(m_secrets->operationCount(), afterPause + 1) << "and the pause does not save it again";
    store->commitApiKey();
    EXPECT_EQ(m_secrets->operationCount(), afterPause + 1) << "nothing left to commit";

    store->setApiKey(QStringLiteral("phc_last"));
    // The pause has not ended, so the key can reach the keychain only through the store's
    // destruction.
    store.reset();
    EXPECT_EQ(storedKey(), QByteArray("phc_last")) << "quitting inside the pause loses nothing";
}

// A refused save leaves the key pending. Two events try again here: the backend announcing that it
// is available, and the next edit followed by its pause.
TEST_F(SettingsStoreTest, AKeyTheKeychainRefusesIsKeptAndSavedOnceItCanBe)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    m_secrets->plant(kService, kAccount, QByteArray("phc_old"));
    auto store = makeStore(nullptr, &scheduler);
    // Connected after the constructor has read the key, so the count covers only what the save
    // does to the state.
    int stateChanges = 0;
    QObject::connect(store.get(), &SettingsStore::keychainStateChanged, [&] { ++stateChanges; });

    test::LogCapture capture;
    // Armed before the edit although nothing is written yet; it strikes when the pause ends and
    // the store makes its first backend call.
    m_secrets->failNext(SecretBackend::statusLocked, QStringLiteral("The collection is locked"));
    store->setApiKey(QStringLiteral("phc_new"));
    scheduler.advanceBy(SettingsStore::apiKeySavePauseSeconds);
    EXPECT_EQ(store->keychainState(), SettingsStore::KeychainState::saveFailed);
    ASSERT_TRUE(store->keychainError());
    EXPECT_EQ(store->keychainError()->status(), SecretBackend::statusLocked);
    EXPECT_EQ(store->apiKey(), QStringLiteral("phc_new")) << "the typed key stays";
    EXPECT_EQ(storedKey(), QByteArray("phc_old"));
    EXPECT_EQ(capture.lines().size(), 1u) << "one line per save, not per keystroke";
    // The move to saveFailed is the only change; waiting for the pause does not count as a state
    // of its own.
    EXPECT_EQ(stateChanges, 1);

    // Stands for the collection being unlocked. The key is saved within this call, without
    // advancing the scheduler.
    m_secrets->announceAvailable();
    EXPECT_EQ(storedKey(), QByteArray("phc_new")) << "an unlock saves the kept key";
    EXPECT_EQ(store->keychainState(), SettingsStore::KeychainState::ready);
    EXPECT_EQ(store->keychainError(), std::nullopt);

    // With nothing pending, an announcement touches nothing.
    const int operations = m_secrets->operationCount();
    // The earlier save has settled everything, so an announcement must neither read nor write.
    // Reading here could replace the key while the user is editing it.
    m_secrets->announceAvailable();
    EXPECT_EQ(m_secrets->operationCount(), operations);

    // The next edit is the other way a refused key gets saved.
    m_secrets->failNext(SecretBackend::statusLocked);
    // Refused a second time to bring the store back to saveFailed, this time without an
    // announcement to help it out.
    store->setApiKey(QStringLiteral("phc_newer"));
    scheduler.advanceBy(SettingsStore::apiKeySavePauseSeconds);
    EXPECT_EQ(store->keychainState(), SettingsStore::KeychainState::saveFailed);
    // The newer text takes the place of the refused one, so after the pause only "phc_newest" is
    // saved and the state returns to ready.
    store->setApiKey(QStringLiteral("phc_newest"));
    scheduler.advanceBy(SettingsStore::apiKeySavePauseSeconds);
    EXPECT_EQ(storedKey(), QByteArray("phc_newest"));
    EXPECT_EQ(store->keychainState(), SettingsStore::KeychainState::ready);
}

// A failed read at launch is repeated either at once on an announcement or after
// keychainRetrySeconds. A key typed in the meantime must not be overwritten by the late answer.
TEST_F(SettingsStoreTest, AKeyThatCouldNotBeReadAtLaunchIsReadWhenTheKeychainCanAnswer)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    // A failure status together with the event that is expected to cause the second read.
    struct Case
    {
        const char* name;
        int32_t status;
        bool announce; // a locked collection says when it unlocks; a store that was away may not
    };
    for (const Case& c : {Case {"locked", SecretBackend::statusLocked, true},
             Case {"not answering", SecretBackend::statusNotAvailable, false}}) {
        SCOPED_TRACE(c.name);
        m_secrets = std::make_shared<MemorySecretBackend>();
        m_secrets->plant(kService, kAccount, QByteArray("phc_stored"));
        // Armed before makeStore(), because the constructor does the read that has to fail. Only
        // the next read fails, so the repeated one finds the planted key.
        m_secrets->failNext(c.status, {}, MemorySecretBackend::Operation::copyMatching);
        startOver();
        test::LogCapture capture;
        auto store = makeStore(nullptr, &scheduler);
        EXPECT_EQ(store->keychainState(), SettingsStore::KeychainState::readFailed);
        EXPECT_EQ(store->apiKey(), QString());
        int reads = 0;
        // Connected after the failed read, so the count of one belongs to the read that succeeded.
        QObject::connect(store.get(), &SettingsStore::apiKeyRead, [&] { ++reads; });

        if (c.announce)
            m_secrets->announceAvailable();
        else
            scheduler.advanceBy(SettingsStore::keychainRetrySeconds);
        EXPECT_EQ(store->apiKey(), QStringLiteral("phc_stored"));
        EXPECT_EQ(store->keychainState(), SettingsStore::KeychainState::ready);
        EXPECT_EQ(reads, 1);
        // The single line comes from the failure at launch; the successful second read adds
        // nothing to the log.
        EXPECT_EQ(capture.lines().size(), 1u) << capture.all().toStdString();
    }

    // A key typed before the keychain could answer wins over the stored one.
    m_secrets = std::make_shared<MemorySecretBackend>();
    m_secrets->plant(kService, kAccount, QByteArray("phc_stored"));
    m_secrets->failNext(SecretBackend::statusLocked, {}, MemorySecretBackend::Operation::copyMatching);
    startOver();
    auto store = makeStore(nullptr, &scheduler);
    // The key is now waiting for its pause while the read is still outstanding, so the
    // announcement meets a store with something to save and something to read.
    store->setApiKey(QStringLiteral("phc_typed"));
    m_secrets->announceAvailable();
    // Lets the pause run out in case the announcement has not saved the key already. Either way
    // property and keychain must end with the typed key.
    scheduler.advanceBy(SettingsStore::apiKeySavePauseSeconds);
    EXPECT_EQ(store->apiKey(), QStringLiteral("phc_typed"));
    EXPECT_EQ(storedKey(), QByteArray("phc_typed"));
}

// An island counts as enabled only if it is switched on and its project id is not blank. The store
// is configured when there is such an island and the key is not blank.
TEST_F(SettingsStoreTest, EnabledAppsConfigurationAndPrimaryProject)
{
    // Islands and key are assigned through the setters; the last three fields are the results
    // derived from them.
    struct Case
    {
        const char* name;
        QList<MonitoredApp> apps;
        QString apiKey;
        QStringList enabled;
        bool configured;
        QString primary;
    };
    // The primary project is that of the first enabled island, otherwise of the first island at
    // all, otherwise empty. In the third row "a" is switched off, so " 2 " of "b" wins and keeps
    // its blanks; with both switched off the id "1" of the first is returned, although the store
    // is not configured.
    const Case cases[] = {
        {"no islands", {}, QStringLiteral("k"), {}, false, QString()},
        {"blank project id", {island(QStringLiteral("a"), QStringLiteral(" \t\n"))}, QStringLiteral("k"), {}, false,
            QStringLiteral(" \t\n")},
        {"first enabled wins, untrimmed",
            {island(QStringLiteral("a"), QStringLiteral("1"), false),
                island(QStringLiteral("b"), QStringLiteral(" 2 ")), island(QStringLiteral("c"), QStringLiteral("3"))},
            QStringLiteral("k"), {QStringLiteral("b"), QStringLiteral("c")}, true, QStringLiteral(" 2 ")},
        {"blank key", {island(QStringLiteral("a"), QStringLiteral("1"))}, QStringLiteral(" \n"), {QStringLiteral("a")},
            false, QStringLiteral("1")},
        {"all disabled",
            {island(QStringLiteral("a"), QStringLiteral("1"), false),
                island(QStringLiteral("b"), QStringLiteral("2"), false)},
            QStringLiteral("k"), {}, false, QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file and keychain are not renewed, so a store starts with the values of the previous
        // row. That does no harm, as both setters replace the whole value.
        auto store = makeStore();
        store->setApps(c.apps);
        store->setApiKey(c.apiKey);
        EXPECT_EQ(ids(store->enabledApps()), c.enabled);
        EXPECT_EQ(store->isConfigured(), c.configured);
        EXPECT_EQ(store->primaryProjectId(), c.primary);
    }
}

// Names are split at commas and line feeds, trimmed, and dropped when empty. Case matters, so
// "Signup" and "signup" are two names.
TEST_F(SettingsStoreTest, IgnoredEventNamesSplitAtCommasAndLineFeedsOnly)
{
    struct Case
    {
        QString text;
        QSet<QString> names;
    };
    // In "Signup,signup\r\n  $click \n" the carriage return is not a separator but disappears when
    // "signup" is trimmed, which leaves three names. In "a;b\tc" neither the semicolon nor the tab
    // splits, and trimming does not touch the middle, so it remains one name.
    const Case cases[] = {
        {QStringLiteral("$pageleave, $web_vitals, $identify, $feature_flag_called, $set"),
            {QStringLiteral("$pageleave"), QStringLiteral("$web_vitals"), QStringLiteral("$identify"),
                QStringLiteral("$feature_flag_called"), QStringLiteral("$set")}},
        {QString(), {}},
        {QStringLiteral(" ,\n, ,,\r\n\t"), {}},
        {QStringLiteral("Signup,signup\r\n  $click \n"),
            {QStringLiteral("Signup"), QStringLiteral("signup"), QStringLiteral("$click")}},
        {QStringLiteral("a;b\tc"), {QStringLiteral("a;b\tc")}},
    };
    // One store serves all the rows, so the names must be derived from the current text and not
    // kept from an earlier one.
    auto store = makeStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        store->setIgnoredEventsText(c.text);
        EXPECT_EQ(store->ignoredEventNames(), c.names);
    }
}

// The number of islands already present selects accent and landmark, each list with its own
// length. Names and project ids are stored as given, blanks included.
TEST_F(SettingsStoreTest, AddedIslandsCycleAccentsAndLandmarksWithFreshIds)
{
    auto store = makeStore();
    int notifications = 0;
    QObject::connect(store.get(), &SettingsStore::appsChanged, [&] { ++notifications; });

    std::vector<AppAccentColor> accents;
    std::vector<AppLandmarkStyle> landmarks;
    QSet<QString> seenIds;
    // An id is "app-" and eight lower-case hexadecimal digits.
    const QRegularExpression idForm(QStringLiteral("^app-[0-9a-f]{8}$"));
    // Seven islands pass the end of both lists: there are five landmarks and six accents, so the
    // sixth island has the accent rose with the first landmark again, and the seventh has coral
    // with the second landmark.
    for (int i = 0; i < 7; ++i) {
        const MonitoredApp app = store->addApp(QStringLiteral(" Shop "), QStringLiteral(" 4%1 ").arg(i));
        accents.push_back(app.accent);
        landmarks.push_back(app.landmark);
        EXPECT_TRUE(idForm.match(app.id).hasMatch()) << app.id.toStdString();
        seenIds.insert(app.id);
        EXPECT_EQ(app.name, QStringLiteral(" Shop "));
        EXPECT_EQ(app.projectId, QStringLiteral(" 4%1 ").arg(i));
        EXPECT_EQ(app.hostFilter, QString());
        EXPECT_TRUE(app.isEnabled);
        EXPECT_EQ(store->apps().last(), app);
        // Checked after each addition, because the list has to be written every time and not only
        // at the end.
        EXPECT_EQ(MonitoredApp::decodeList(m_domain->bytes(kAppsKey).value_or(QByteArray())), store->apps());
    }
    using A = AppAccentColor;
    using L = AppLandmarkStyle;
    EXPECT_THAT(accents, ElementsAre(A::coral, A::indigo, A::mint, A::amber, A::sky, A::rose, A::coral));
    EXPECT_THAT(landmarks,
        ElementsAre(L::bookshop, L::observatory, L::studio, L::arcade, L::rocket, L::bookshop, L::observatory));
    EXPECT_EQ(seenIds.size(), 7);
    EXPECT_EQ(notifications, 7);

    // A fixed UUID makes the id predictable: its first eight digits, 0A1B2C3D, are lowered to give
    // "app-0a1b2c3d". An empty name and project id are accepted.
    store->setUuidGenerator([] { return QUuid(QStringLiteral("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}")); });
    EXPECT_EQ(store->addApp(QString(), QString()).id, QStringLiteral("app-0a1b2c3d"));
}

// Removing goes by exact id and takes out every island that has it. The list is written on each
// call, but the signal is sent only if something was removed.
TEST_F(SettingsStoreTest, RemovingAnIslandRewritesTheListAndFreesItsPlaceInTheCycle)
{
    // Stored in a form the store would not write itself, so a rewrite is visible in the bytes.
    const QList<MonitoredApp> apps = {island(QStringLiteral("a"), QStringLiteral("1")),
        island(QStringLiteral("b"), QStringLiteral("2")), island(QStringLiteral("a"), QStringLiteral("3"))};
    QByteArray spaced = MonitoredApp::encodeList(apps);
    // Blanks between JSON tokens do not change the meaning, and no name here contains a comma, so
    // the list decodes to the same islands from different bytes.
    spaced.replace(",", ", ");
    seed(kAppsKey, spaced);
    auto store = makeStore();
    // Proves that the spaced form was read; otherwise the rewrite checked below could come from an
    // empty list.
    ASSERT_EQ(store->apps(), apps);
    int notifications = 0;
    QObject::connect(store.get(), &SettingsStore::appsChanged, [&] { ++notifications; });

    // Differs from the stored ids only in case and so matches nothing. The bytes still change to
    // the compact form, which shows the write.
    store->removeApp(QStringLiteral("A"));
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(m_domain->bytes(kAppsKey), MonitoredApp::encodeList(apps)) << "written even when nothing matched";

    // Both islands with this id go in one call, with a single notification.
    store->removeApp(QStringLiteral("a"));
    EXPECT_EQ(ids(store->apps()), QStringList {QStringLiteral("b")});
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(m_domain->bytes(kAppsKey), MonitoredApp::encodeList(store->apps()));

    // One island left: the next one takes the second accent, the same as the remaining island.
    EXPECT_EQ(store->addApp(QStringLiteral("New"), QStringLiteral("9")).accent, AppAccentColor::indigo);
}

// A discovered project is skipped if its id equals the trimmed project id of an island that was
// there before the call. The discovered ids are neither trimmed nor compared with each other.
TEST_F(SettingsStoreTest, MergeSkipsKnownProjectIdsAndKeepsExistingIslands)
{
    auto store = makeStore();
    // Blanks around the id, the switched-off state and an unusual accent are there to show that a
    // match leaves the existing island untouched.
    MonitoredApp existing = island(QStringLiteral("a"), QStringLiteral(" 42\n"), false);
    existing.accent = AppAccentColor::rose;
    store->setApps({existing, island(QStringLiteral("b"), QStringLiteral("44"))});

    // Of four projects, "42" matches the trimmed " 42\n" and is skipped. Both entries with "43"
    // are added, and " 44" is added too, because with its leading blank it differs from "44".
    const int added = store->mergeDiscoveredProjects(
        {{QStringLiteral("42"), QStringLiteral("Known")}, {QStringLiteral("43"), QStringLiteral("New")},
            {QStringLiteral("43"), QStringLiteral("New again")}, {QStringLiteral(" 44"), QStringLiteral("Padded")}});

    EXPECT_EQ(added, 3);
    ASSERT_EQ(store->apps().size(), 5);
    EXPECT_EQ(store->apps().first(), existing);
    QStringList projects;
    // Skips the two islands that were there before, which also shows that new ones are appended in
    // the order of discovery.
    for (const MonitoredApp& app : store->apps().mid(2))
        projects << app.name + QLatin1Char('=') + app.projectId;
    EXPECT_EQ(projects,
        (QStringList {QStringLiteral("New=43"), QStringLiteral("New again=43"), QStringLiteral("Padded= 44")}));
    EXPECT_EQ(store->mergeDiscoveredProjects({}), 0);
}

// Ids may occur twice in a stored list. Looking up and updating both settle on the first match, so
// an update changes the same island that the lookup returned.
TEST_F(SettingsStoreTest, LookUpAndUpdateIslandsById)
{
    auto store = makeStore();
    store->setApps(
        {island(QStringLiteral("a"), QStringLiteral("1")), island(QStringLiteral("a"), QStringLiteral("2"))});

    EXPECT_EQ(store->app(QStringLiteral("a"))->projectId, QStringLiteral("1"));
    EXPECT_EQ(store->app(QStringLiteral("A")), std::nullopt);

    // A copy of the island: editing it does not affect the store until updateApp() is called.
    MonitoredApp edited = *store->app(QStringLiteral("a"));
    edited.hostFilter = QStringLiteral("shop.example");
    EXPECT_TRUE(store->updateApp(edited));
    EXPECT_EQ(store->apps().first(), edited);
    // The second island shares the id and must remain as it was.
    EXPECT_EQ(store->apps().last().hostFilter, QString());
    EXPECT_EQ(MonitoredApp::decodeList(m_domain->bytes(kAppsKey).value_or(QByteArray())), store->apps());
    // An unknown id is reported by false, and the island is not added in its place.
    EXPECT_FALSE(store->updateApp(island(QStringLiteral("missing"), QStringLiteral("1"))));
}

// An unreadable list is held back at load and moved to the backup key only when a new list is
// about to replace it. A user who starts the program and changes no island keeps the file as it
// was.
TEST_F(SettingsStoreTest, UndecodableIslandListIsBackedUpBeforeTheFirstWrite)
{
    // stored and earlierBackup are planted; the other two describe the state after the first
    // write. An empty reason means that no error may be logged.
    struct Case
    {
        const char* name;
        QVariant stored;
        QVariant earlierBackup;
        QByteArray expectedBackup;
        QString reason;
    };
    // Valid JSON with one field absent, so decoding fails on the contents and not on the syntax.
    // The reason names the position and the key, but nothing of what the island holds.
    const QByteArray missingKey = R"([{"id":"app-1","name":"Secret Shop","projectId":"1","accent":"coral",)"
                                  R"("landmark":"bookshop","isEnabled":true}])";
    // An older backup gives way to newly found unreadable data, as in the second row. Empty bytes
    // contain nothing to save, so in the last row "older" stays and no error is logged.
    const Case cases[] = {
        {"not JSON", QByteArray("Secret Shop {"), QVariant(), "Secret Shop {",
            QStringLiteral("the island list is not valid JSON")},
        {"missing key", missingKey, QByteArray("older"), missingKey,
            QStringLiteral("island 0: missing key \"hostFilter\"")},
        {"hand-written text", QStringLiteral("[Secret Shop]"), QVariant(), "[Secret Shop]",
            QStringLiteral("the stored value is text, not data")},
        {"empty bytes keep an earlier backup", QByteArray(""), QByteArray("older"), "older", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        seed(kAppsKey, c.stored);
        if (c.earlierBackup.isValid())
            seed(kBackupKey, c.earlierBackup);
        test::LogCapture capture;
        auto store = makeStore();

        EXPECT_TRUE(store->apps().isEmpty());
        // True only for the rows that planted a backup themselves, so loading has not created one.
        EXPECT_EQ(m_domain->contains(kBackupKey), c.earlierBackup.isValid()) << "nothing is written at load";
        EXPECT_TRUE(capture.lines().empty()) << capture.all().toStdString();

        store->addApp(QStringLiteral("Fresh"), QStringLiteral("7"));
        // The second write must not repeat the backup, which would replace the rescued data with
        // the list containing "Fresh".
        store->addApp(QStringLiteral("Fresher"), QStringLiteral("8"));

        EXPECT_EQ(m_domain->bytes(kBackupKey), c.expectedBackup);
        EXPECT_EQ(MonitoredApp::decodeList(m_domain->bytes(kAppsKey).value_or(QByteArray())), store->apps());
        const QStringList errors = capture.messages(QtCriticalMsg);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(errors.isEmpty()) << capture.all().toStdString();
            continue;
        }
        // Two islands were added but only one line may appear, since the data is rescued once.
        ASSERT_EQ(errors.size(), 1) << capture.all().toStdString();
        EXPECT_EQ(capture.lines()[0].category, kSettingsCategory);
        EXPECT_TRUE(errors[0].contains(QLatin1Char('(') + c.reason + QLatin1Char(')'))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String("\"tidewick.posthog.apps.v1.unreadable\"")));
        EXPECT_FALSE(errors[0].contains(QLatin1String("Secret Shop"))) << "no contents in the log";
    }
}

// Checks the file itself with a plain QSettings, so that names and types of the stored values are
// tested independently of the store's own reading code.
TEST_F(SettingsStoreTest, EveryValueLandsOnDiskWithItsType)
{
    {
        auto store = makeStore();
        store->setHost(PostHogHost::eu);
        store->addApp(QStringLiteral("Café, \"Ünïcode\""), QStringLiteral("42"));
        // Clamped to 300 by the setter, and 300 is also what has to be on disk.
        store->setPollingIntervalSeconds(1000);
        store->setInactivityCooldownSeconds(12.25);
        // The comma, the line feed and the at sign all have a special role in the INI format of
        // QSettings; the text must come back unchanged in spite of them.
        store->setIgnoredEventsText(QStringLiteral("$a, $b\n@c"));
        store->setApiKey(QStringLiteral("phc_never_on_disk"));
        // Copied because the store is destroyed before the comparison.
        const QList<MonitoredApp> apps = store->apps();

        // A fresh store over the same file sees the same settings.
        store.reset();
        m_domain.reset();
        auto reloaded = makeStore();
        EXPECT_EQ(reloaded->host(), PostHogHost::eu);
        EXPECT_EQ(reloaded->apps(), apps);
        EXPECT_EQ(reloaded->pollingIntervalSeconds(), 300);
        EXPECT_EQ(reloaded->inactivityCooldownSeconds(), 12.25);
        EXPECT_EQ(reloaded->ignoredEventsText(), QStringLiteral("$a, $b\n@c"));
        // The key comes back from the shared keychain backend, which outlives both stores; the
        // checks at the end show that the file does not hold it.
        EXPECT_EQ(reloaded->apiKey(), QStringLiteral("phc_never_on_disk"));
    }
    // The reloaded store has gone with the block above, so this releases the last domain before
    // the file is copied.
    m_domain.reset();

    // A path no QSettings of this process has opened, so nothing can come from its in-memory cache.
    const QString copy = m_dir.filePath(QStringLiteral("copy.conf"));
    ASSERT_TRUE(QFile::copy(path(), copy));
    const QSettings disk(copy, QSettings::NativeFormat);
    EXPECT_EQ(disk.status(), QSettings::NoError);
    EXPECT_EQ(disk.value(kHostKey), QVariant(QStringLiteral("eu.posthog.com")));
    EXPECT_EQ(disk.value(kIgnoredKey), QVariant(QStringLiteral("$a, $b\n@c")));
    // The list must be stored as bytes. As text it would be refused at the next start with "the
    // stored value is text, not data" and end up under the backup key.
    EXPECT_EQ(disk.value(kAppsKey).metaType(), QMetaType::fromType<QByteArray>());
    const auto apps = MonitoredApp::decodeList(disk.value(kAppsKey).toByteArray());
    ASSERT_TRUE(apps.has_value());
    EXPECT_EQ(apps->first().name, QStringLiteral("Café, \"Ünïcode\""));
    // INI keeps numbers as their shortest decimal text.
    EXPECT_EQ(disk.value(kPollingKey), QVariant(QStringLiteral("300")));
    EXPECT_EQ(disk.value(kCooldownKey), QVariant(QStringLiteral("12.25")));
    // The theme was never assigned, and its default must not be written along with the other
    // values.
    EXPECT_FALSE(disk.contains(kThemeKey));
    // The complete set of keys, so that an unexpected extra entry, such as a backup or an API key,
    // fails the test.
    EXPECT_THAT(disk.allKeys(),
        ::testing::UnorderedElementsAreArray({kHostKey, kAppsKey, kPollingKey, kCooldownKey, kIgnoredKey}));

    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("phc_never_on_disk"));
}

// The line QSettings itself writes for `value`, so a row can plant any stored form as a hand edit would.
QByteArray iniLine(const QString& key, const QVariant& value)
{
    // The temporary directory gives the line a file of its own and removes it on return.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("line.conf"));
    {
        // The inner block ends the settings object, whose destructor writes the file, before the
        // file is opened for reading.
        QSettings settings(file, QSettings::NativeFormat);
        settings.setValue(key, value);
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // Line feeds inside a value are escaped by QSettings, so a value never spreads over several
    // lines and splitting is enough.
    for (const QByteArray& line : in.readAll().split('\n')) {
        // The equals sign belongs to the search text: without it the key of the island list would
        // also match the longer backup key. If nothing matches, the result is empty and the
        // caller's file simply lacks the line.
        if (line.startsWith(key.toUtf8() + '='))
            return line + '\n';
    }
    return {};
}

// A value as a hand edit writes it in Qt's serialised form, "@Variant(...)" with every byte escaped.
QByteArray variantLine(const QString& key, const QVariant& value)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // QSettings reads "@Variant" data in the stream format of Qt 4.0; bytes written in a newer
    // format could be misread.
    stream.setVersion(QDataStream::Qt_4_0);
    stream << value;
    QByteArray escaped;
    // QSettings takes as many hexadecimal digits after "\x" as follow. Since every byte is
    // escaped, a backslash or the closing parenthesis ends each number, and a byte 9 can be
    // written as "\x9". The cast keeps bytes from 0x80 upwards from becoming negative numbers.
    for (const char byte : data)
        escaped += "\\x" + QByteArray::number(static_cast<uchar>(byte), 16);
    return key.toUtf8() + "=\"@Variant(" + escaped + ")\"\n";
}

// Each row is a complete file as damage or a hand edit might leave it. The store must load what is
// readable, use defaults elsewhere, and on the first write keep an unreadable island list under
// the backup key.
TEST_F(SettingsStoreTest, HostilePreferenceFilesKeepWhatCanBeReadAndBackUpTheRest)
{
    const QByteArray good = MonitoredApp::encodeList(
        {island(QStringLiteral("a"), QStringLiteral("1")), island(QStringLiteral("b"), QStringLiteral("2"))});
    const QByteArray duplicates = MonitoredApp::encodeList(
        {island(QStringLiteral("a"), QStringLiteral("1")), island(QStringLiteral("a"), QStringLiteral("2"))});
    QByteArray badName = good;
    // These two bytes cannot occur in UTF-8, so the list is refused as a whole even though its
    // structure is intact.
    badName.replace("Island a", "Island \xff\xfe");
    // More than ten megabytes that end inside a string, so the backup has to carry a large value
    // through the file without shortening it.
    const QByteArray huge = "[{\"id\":\"a\",\"name\":\"" + QByteArray(10 * 1024 * 1024, 'x');
    const QVariantList list {QStringLiteral("Secret Shop"), 42};
    const QVariantMap map {{QStringLiteral("name"), QStringLiteral("Secret Shop")}};
    // Each line has a type its setting does not accept, even where the contents would do, such as
    // the bytes "60" for polling. The defaults must apply without any log line.
    const QByteArray wrongTypes = iniLine(kHostKey, QByteArray("eu.posthog.com")) + iniLine(kThemeKey, 7)
        + iniLine(kPollingKey, QByteArray("60")) + iniLine(kCooldownKey, QPoint(1, 2))
        + iniLine(kIgnoredKey, QVariantList {QStringLiteral("$a")});
    // The first placeholder takes the reason, the second what was kept: a count of bytes for data
    // and text, or "its value was" for other types.
    const QString decodeLine = QStringLiteral("The stored island list could not be decoded (%1); %2 kept under "
                                              "\"tidewick.posthog.apps.v1.unreadable\" before the list at "
                                              "\"tidewick.posthog.apps.v1\" was replaced");
    struct Case
    {
        const char* name;
        QByteArray file;
        // The ids expected directly after loading, in stored order and with duplicates.
        QStringList kept;
        // The backup's stored form after the first write; invalid when no backup may be written.
        QVariant backup;
        // The error lines, in order; "%file" stands for the preference file.
        QStringList lines;
        // The remaining fields default to the values of an empty file, so a row names them only
        // when its file changes them.
        PlazaTheme theme = PlazaTheme::floatingIslands;
        double polling = 45;
        double cooldown = 30;
        QString ignored = QStringLiteral("$pageleave, $web_vitals, $identify, $feature_flag_called, $set");
    };
    // "inf" is read as a number and clamped to 300, but "1e999" overflows and gives the default
    // 30, as does any unusable value. "@Invalid()" counts as no value, so it leads neither to a
    // backup nor to an error. The first row is the only file that begins with a zero byte, which
    // the last check of the loop uses to recognise it.
    const Case cases[] = {
        {"garbage around good lines",
            QByteArray("\x00\x01\xff[[[=\n\x80garbage\n", 15) + "[General]\n"
                + iniLine(kThemeKey, QStringLiteral("street")) + iniLine(kAppsKey, good) + "[General\n=x\n",
            {QStringLiteral("a"), QStringLiteral("b")}, QVariant(),
            {QStringLiteral("The preference file %file has lines that could not be read; the file was copied to "
                            "%file.unreadable before they are dropped")},
            PlazaTheme::shopStreet},
        {"wrong types everywhere", "[General]\n" + wrongTypes, {}, QVariant(), {}},
        {"not-a-number and infinities",
            "[General]\n" + iniLine(kPollingKey, QStringLiteral("nan")) + iniLine(kCooldownKey, QStringLiteral("inf")),
            {}, QVariant(), {}, PlazaTheme::floatingIslands, 45, 300},
        {"negative infinity and overflow",
            "[General]\n" + iniLine(kPollingKey, QStringLiteral("-inf"))
                + iniLine(kCooldownKey, QStringLiteral("1e999")),
            {}, QVariant(), {}},
        // INI has no number type: a list's numbers come back as their text, as any list's would.
        {"islands as a list", "[General]\n" + variantLine(kAppsKey, list), {},
            QStringList {QStringLiteral("Secret Shop"), QStringLiteral("42")},
            {decodeLine.arg(QStringLiteral("the stored value is of type QVariantList, not data"),
                QStringLiteral("its value was"))}},
        {"islands as a map", "[General]\n" + iniLine(kAppsKey, map), {}, map,
            {decodeLine.arg(
                QStringLiteral("the stored value is of type QVariantMap, not data"), QStringLiteral("its value was"))}},
        {"islands as a point", "[General]\n" + iniLine(kAppsKey, QPoint(3, 4)), {}, QPoint(3, 4),
            {decodeLine.arg(
                QStringLiteral("the stored value is of type QPoint, not data"), QStringLiteral("its value was"))}},
        {"islands as bytes inside a variant", "[General]\n" + variantLine(kAppsKey, QByteArray("[{x")), {},
            QByteArray("[{x"),
            {decodeLine.arg(QStringLiteral("the island list is not valid JSON"), QStringLiteral("its 3 bytes were"))}},
        {"islands as a hand-written list", "[General]\ntidewick.posthog.apps.v1=Secret Shop, Blog\n", {},
            QByteArray("Secret Shop, Blog"),
            {decodeLine.arg(
                QStringLiteral("the stored value is text, not data"), QStringLiteral("its 17 bytes were"))}},
        {"islands marked invalid", "[General]\ntidewick.posthog.apps.v1=@Invalid()\n", {}, QVariant(), {}},
        {"ten megabytes cut off", "[General]\n" + iniLine(kAppsKey, huge), {}, huge,
            {decodeLine.arg(QStringLiteral("the island list is not valid JSON"),
                QStringLiteral("its %1 bytes were").arg(huge.size()))}},
        {"invalid UTF-8 in a name", "[General]\n" + iniLine(kAppsKey, badName), {}, badName,
            {decodeLine.arg(QStringLiteral("the island list is not valid JSON"),
                QStringLiteral("its %1 bytes were").arg(badName.size()))}},
        {"duplicate ids are kept as stored", "[General]\n" + iniLine(kAppsKey, duplicates),
            {QStringLiteral("a"), QStringLiteral("a")}, QVariant(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        {
            // The bytes go straight to path() and not through seed(), since QSettings could not
            // write such contents. The block closes the file before the domain opens it.
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file);
        }
        // Precedes the domain as well as the store, because broken lines in the file are reported
        // too and not only an undecodable list.
        test::LogCapture capture;
        m_domain = std::make_shared<QSettingsPreferenceDomain>(path());
        auto store = std::make_unique<SettingsStore>(m_domain, KeychainHelper(kService, kAccount, m_secrets), nullptr);

        EXPECT_EQ(ids(store->apps()), c.kept);
        EXPECT_EQ(store->plazaTheme(), c.theme);
        EXPECT_EQ(store->pollingIntervalSeconds(), c.polling);
        EXPECT_EQ(store->inactivityCooldownSeconds(), c.cooldown);
        EXPECT_EQ(store->ignoredEventsText(), c.ignored);
        EXPECT_EQ(store->host(), PostHogHost::us);
        // A row that expects a backup is by definition one whose islands could not be read, so no
        // separate flag is needed.
        const bool islandsLost = c.backup.isValid();
        // Available right after loading, before anything has been written, and empty when the list
        // was readable or absent.
        EXPECT_EQ(store->unreadableApps().has_value(), islandsLost);
        if (islandsLost) {
            EXPECT_EQ(store->unreadableApps()->location, path());
            EXPECT_EQ(store->unreadableApps()->backupKey, kBackupKey);
        }

        // Taken before the addition, to check later that the islands which could be read are still
        // in front of the new one.
        const QList<MonitoredApp> before = store->apps();
        // The first write of the list, and with it the moment when the unreadable value has to
        // move to the backup key.
        store->addApp(QStringLiteral("Fresh"), QStringLiteral("7"));
        // Assigns the value it already has. That still writes the key, so rows with a damaged
        // theme line are also tested through a second write.
        store->setPlazaTheme(store->plazaTheme());
        store.reset();
        m_domain.reset();

        QStringList expected;
        // The path differs from run to run, so it is filled in here and not in the table.
        for (const QString& line : c.lines)
            expected << QString(line).replace(QStringLiteral("%file"), path());
        EXPECT_EQ(capture.messages(QtCriticalMsg).join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
        // Counts messages of every type: with as many messages as expected errors, no warning or
        // debug line can have slipped in.
        EXPECT_EQ(capture.messages().size(), expected.size()) << capture.all().toStdString();
        EXPECT_FALSE(capture.all().contains(QLatin1String("Secret Shop"))) << "no contents in the log";

        // Read back by a QSettings that has never seen the file, as the next start would.
        const QString copy = m_dir.filePath(QStringLiteral("reread%1.conf").arg(m_generation));
        ASSERT_TRUE(QFile::copy(path(), copy));
        const QSettings disk(copy, QSettings::NativeFormat);
        // For a row without a backup both sides are invalid variants, so the comparison also shows
        // that the key is absent.
        EXPECT_EQ(disk.value(kBackupKey), c.backup);
        const auto stored = MonitoredApp::decodeList(disk.value(kAppsKey).toByteArray());
        ASSERT_TRUE(stored.has_value());
        // Compares only the leading part, as the added island follows and has a random id.
        EXPECT_EQ(stored->mid(0, before.size()), before);
        // The copy beside the file belongs to lines that QSettings could not parse. A list that
        // was parsed but not decoded is kept under the backup key and must not cause a copy of the
        // whole file.
        EXPECT_EQ(QFile::exists(path() + QStringLiteral(".unreadable")), c.file.startsWith('\0'));
    }
}
} // namespace
