// The real `tidewick` program as a person or a script meets it: started offscreen on a private session
// bus, driven by later starts of the same program.

#include "ProgramFixture.h"

#include "sim/PostHogSimulator.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace tidewick;
using namespace tidewick::test;

namespace {

using ProgramTest = ProgramFixture;

// One instance serves the whole test, and each step builds on the state left by the steps before
// it.
TEST_F(ProgramTest, EveryCommandReachesTheRunningInstance)
{
    startInstance();
    ASSERT_TRUE(nameTaken());
    // Not configured and no tray: the first start shows Settings, or nothing would be on screen, once the
    // keyring has answered (here: that there is none).
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return instanceLog().contains(QStringLiteral("Opening Settings: Tidewick is not configured yet.")); },
        kTimeoutMs));

    // `expectedOut` only has to occur in the output, so an empty string checks nothing there. The
    // property is read from a separate --status --json start after the command.
    struct Case
    {
        QStringList arguments;
        const char* expectedOut;
        const char* expectedProperty;
        QJsonValue expectedValue;
    };
    // The order matters. The preview is pinned by the first toggle and released by the second, and
    // "Live now: 1" holds because one visitor was simulated before it. --show-panel ends the first
    // hiding, so that the 30 minutes begin from a visible panel, and the last visitor must not
    // bring that panel back.
    const Case cases[] = {
        {{QStringLiteral("--toggle-preview")}, "", "previewPinned", true},
        {{QStringLiteral("--simulate-visitor")}, "", "live", 1}, {{QStringLiteral("--poll-now")}, "", "running", true},
        {{QStringLiteral("--settings")}, "", "running", true}, {{}, "", "running", true}, // a second plain start
        {{QStringLiteral("--status")}, "Live now: 1\n", "kind", QStringLiteral("unconfigured")},
        {{QStringLiteral("--toggle-preview")}, "", "previewPinned", false},
        {{QStringLiteral("--hide-until-quiet")}, "", "notch", QStringLiteral("idle")},
        {{QStringLiteral("--status")}, "Panel hidden until quiet\n", "panelHidden", QStringLiteral("untilQuiet")},
        {{QStringLiteral("--show-panel")}, "", "notch", QStringLiteral("compact")},
        {{QStringLiteral("--hide-for-30-minutes")}, "", "notch", QStringLiteral("idle")},
        {{QStringLiteral("--simulate-visitor")}, "", "notch", QStringLiteral("idle")}, // hidden through arrivals
    };
    for (const Case& c : cases) {
        // Names the command line in a failure, since the cases share the same checks.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Answer answer = run(c.arguments);
        EXPECT_EQ(answer.exitCode, 0) << answer.err.toStdString();
        EXPECT_TRUE(answer.out.contains(QString::fromLatin1(c.expectedOut))) << answer.out.toStdString();
        // A property missing from the answer is undefined and therefore fails the comparison.
        EXPECT_EQ(status().value(QString::fromLatin1(c.expectedProperty)), c.expectedValue);
    }
    // Hidden for 30 minutes since a moment ago: both forms tell when it ends.
    const QDateTime hiddenUntil
        = QDateTime::fromString(status().value(QStringLiteral("panelHiddenUntil")).toString(), Qt::ISODate);
    // The cases since the hiding took some time, so a little less than 1800 seconds remain; 1740
    // to 1860 are accepted.
    EXPECT_NEAR(QDateTime::currentDateTimeUtc().secsTo(hiddenUntil), 30 * 60, 60);
    // The program inherits the test's language settings, so the expected time is formatted with
    // the same locale and in local time. It has to be the last line of the status text.
    const QString untilLine = QStringLiteral("Panel hidden until %1\n")
                                  .arg(QLocale().toString(hiddenUntil.toLocalTime().time(), QLocale::ShortFormat));
    EXPECT_TRUE(run({QStringLiteral("--status")}).out.endsWith(untilLine)) << untilLine.toStdString();

    // A wrong option is refused before anything else happens.
    const Answer wrong = run({QStringLiteral("--bogus")});
    // Code 2 stands for a refused command line, apart from 1, which a start gives when there is no
    // instance to answer.
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Unknown option 'bogus'."))) << wrong.err.toStdString();
    // --json is refused by itself; status() passes it together with --status.
    EXPECT_EQ(run({QStringLiteral("--json")}).exitCode, 2);

    // Only the first start's instance ever held the name; --quit ends it.
    EXPECT_EQ(run({QStringLiteral("--quit")}).exitCode, 0);
    // The --quit start and the instance are separate processes, so the instance's own end is
    // awaited before its exit code is read.
    ASSERT_TRUE(m_instance.waitForFinished(kTimeoutMs));
    EXPECT_EQ(m_instance.exitCode(), 0);
}

TEST_F(ProgramTest, StatusBarExampleShowsTheLiveIslands)
{
    {
        // QSettings writes its file at the latest when destroyed, so the inner block makes sure
        // the preferences are on disk before the instance starts. The path lies under the
        // XDG_CONFIG_HOME that environment() sets.
        QSettings preferences(m_home.filePath(QStringLiteral("config/Tidewick/Tidewick.conf")), QSettings::IniFormat);
        preferences.setValue(QStringLiteral("tidewick.posthog.apps.v1"),
            QByteArray(R"([{"id":"harbor","name":"Harbor Shop","projectId":"10001","hostFilter":"",)"
                       R"("accent":"coral","landmark":"bookshop","isEnabled":true}])"));
    }
    startInstance();
    const auto example = [this](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = environment(true);
        // The folder of the built program goes to the front of PATH, so a lookup of `tidewick` by
        // name finds that build before any other copy on the machine.
        env.insert(QStringLiteral("PATH"),
            QFileInfo(QStringLiteral(TIDEWICK_PROGRAM)).absolutePath() + QLatin1Char(':')
                + env.value(QStringLiteral("PATH")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TIDEWICK_SOURCE_DIR "/docs/examples/tidewick-status"), arguments);
        process.waitForFinished(kTimeoutMs);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    // An app is configured but nobody has visited, so the total stands alone with no island after
    // it.
    EXPECT_EQ(example({}), QStringLiteral("0 live\n"));

    ASSERT_EQ(run({QStringLiteral("--simulate-visitor")}).exitCode, 0);
    // The arrays are compared whole: exactly one island, with the id and name from the preferences
    // and the single simulated visitor.
    EXPECT_EQ(status().value(QStringLiteral("islands")).toArray(),
        QJsonArray({QJsonObject {{QStringLiteral("id"), QStringLiteral("harbor")},
            {QStringLiteral("name"), QStringLiteral("Harbor Shop")}, {QStringLiteral("live"), 1}}}));
    // The total comes first, then a middle dot and the island with its own count; both are 1 here.
    EXPECT_EQ(example({}), QStringLiteral("1 live \u00B7 Harbor Shop 1\n"));
    // With --waybar the same script prints a JSON object, where the text holds just the total.
    const QJsonObject waybar = QJsonDocument::fromJson(example({QStringLiteral("--waybar")}).toUtf8()).object();
    EXPECT_EQ(waybar.value(QStringLiteral("text")), QStringLiteral("1 live"));
    EXPECT_EQ(waybar.value(QStringLiteral("class")), QStringLiteral("live"));

    ASSERT_EQ(run({QStringLiteral("--quit")}).exitCode, 0);
    ASSERT_TRUE(m_instance.waitForFinished(kTimeoutMs));
    EXPECT_EQ(example({}), QString()) << "nothing while Tidewick does not run";
}

// The real program pointed at the local stand-in as at a self-hosted PostHog, by its preference file alone:
// plain http on the loopback, the key from the session's keyring.
TEST_F(ProgramTest, WatchesASelfHostedInstance)
{
    sim::PostHogSimulator standIn;
    ASSERT_TRUE(standIn.start(0));
    sim::SimProject harbor;
    // The same number stands as projectId in the preferences below and in the request path
    // expected at the end; change them together.
    harbor.id = 10001;
    harbor.name = "Harbor Shop";
    standIn.addProject(harbor);
    const QString key = QStringLiteral("phx_self_hosted_program_key");
    standIn.addKey(sim::PersonalApiKey(key.toStdString()));
    sim::SimEvent visit;
    visit.projectId = harbor.id;
    visit.uuid = "0190f2a4-7c1e-7000-8000-00000000cafe";
    visit.event = "$pageview";
    // Five seconds before the simulator's own clock, recent enough for the visitor to count as
    // live.
    visit.timestamp = standIn.now() - std::chrono::seconds(5);
    visit.distinctId = "sailor";
    visit.properties = {{"$host", "harbor.example.com"}, {"$pathname", "/"}};
    standIn.events().add(visit);

    // The key has to be in the keyring before the instance starts, as nothing in the test hands it
    // over later.
    startKeyringWithKey(key);
    {
        QSettings preferences(m_home.filePath(QStringLiteral("config/Tidewick/Tidewick.conf")), QSettings::IniFormat);
        preferences.setValue(QStringLiteral("tidewick.posthog.apps.v1"),
            QByteArray(R"([{"id":"harbor","name":"Harbor Shop","projectId":"10001","hostFilter":"",)"
                       R"("accent":"coral","landmark":"bookshop","isEnabled":true}])"));
        // The address ends in a slash while the expected path starts with one, so joining them
        // must not give a double slash.
        preferences.setValue(QStringLiteral("tidewick.posthog.selfHostedAddress"),
            QString::fromStdString(standIn.baseUrl()) + QLatin1Char('/'));
    }
    startInstance();
    // Each round of this wait is a new start of the program asking the instance for its status,
    // until the first answer from the simulator has made it "connected".
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return status().value(QStringLiteral("kind")) == QStringLiteral("connected"); }, kTimeoutMs))
        << instanceLog().toStdString();
    EXPECT_EQ(status().value(QStringLiteral("live")), 1);

    const std::vector<sim::RecordedRequest> requests = standIn.requests();
    // Without this an empty list would let the loop below pass unchecked.
    ASSERT_FALSE(requests.empty());
    for (const sim::RecordedRequest& request : requests) {
        // No request may go to another endpoint or project, and each must carry the key from the
        // keyring as a bearer token.
        EXPECT_EQ(request.path, "/api/projects/10001/query/");
        EXPECT_EQ(request.header("Authorization"), "Bearer " + key.toStdString());
    }
    ASSERT_EQ(run({QStringLiteral("--quit")}).exitCode, 0);
    ASSERT_TRUE(m_instance.waitForFinished(kTimeoutMs));
}

// No instance is started here, so each command meets an empty bus and has to say so by its exit
// code.
TEST_F(ProgramTest, StatusAndQuitNeverStartAnInstance)
{
    const Answer text = run({QStringLiteral("--status")});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_TRUE(text.err.contains(QStringLiteral("Tidewick is not running."))) << text.err.toStdString();
    const Answer json = run({QStringLiteral("--status"), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 1);
    // The JSON form answers on standard output even when nothing runs, so a script can parse it;
    // the plain form complains on standard error.
    EXPECT_EQ(json.out, QStringLiteral("{\"running\":false}\n"));
    EXPECT_EQ(run({QStringLiteral("--quit")}).exitCode, 1);
    // A bad option gives 2 here as well, so the command line is judged whether or not an instance
    // runs.
    EXPECT_EQ(run({QStringLiteral("--no-such-option")}).exitCode, 2);
    // Had one of these starts stayed behind as an instance, it would own the name now.
    EXPECT_FALSE(nameTaken());
}

TEST_F(ProgramTest, WithoutASessionBusTheLockFileDecides)
{
    startInstance(false);
    // On a bus a second plain start reaches the instance and exits with 0, as the first test
    // shows. Here nothing can be handed over, so it must exit with 1 and name the process in its
    // way. Both starts share the same home and runtime folders.
    const Answer second = run({}, false);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(
        second.err.contains(QStringLiteral("Tidewick is already running (process %1)").arg(m_instance.processId())))
        << second.err.toStdString();
    // The refused start must leave the first instance running.
    EXPECT_EQ(m_instance.state(), QProcess::Running);
}

} // namespace
