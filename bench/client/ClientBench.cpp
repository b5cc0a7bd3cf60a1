// The client's hot paths: one ingest of a full batch into a full list, and one poll of many islands
// against the local stand-in, whose answers are held back to show that the islands run in parallel.

#include "client/IslandHealth.h"
#include "client/PostHogClient.h"
#include "platform/HttpSession.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "platform/MemoryPreferenceDomain.h"
#include "platform/MemorySecretBackend.h"
#include "platform/NullSleepWakeMonitor.h"
#include "platform/QtScheduler.h"
#include "platform/SystemClock.h"
#include "settings/KeychainHelper.h"
#include "settings/SettingsStore.h"
#include "sim/PostHogSimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace tidewick {
namespace {

const QString benchKey = QStringLiteral("phx_bench_key");

std::unique_ptr<SettingsStore> makeSettings()
{
    return std::make_unique<SettingsStore>(std::make_shared<MemoryPreferenceDomain>(),
        KeychainHelper(QStringLiteral("dev.tidewick.bench"), QStringLiteral("posthog-personal-api-key"),
            std::make_shared<MemorySecretBackend>()),
        nullptr);
}

QList<PostHogEvent> freshBatch(int serial, TimePoint now)
{
    QList<PostHogEvent> batch;
    batch.reserve(25);
    for (int i = 0; i < 25; ++i) {
        PostHogEvent e;
        const QString n = QString::number(serial) + QLatin1Char('-') + QString::number(i);
        e.id = QStringLiteral("app-1:") + n;
        e.appId = QStringLiteral("app-1");
        e.appName = QStringLiteral("Shop");
        e.projectId = QStringLiteral("101");
        e.eventName = QStringLiteral("$pageview");
        e.timestamp = now - std::chrono::milliseconds(i);
        e.distinctId = QStringLiteral("app-1:visitor-") + QString::number(i % 7);
        e.pathname = QStringLiteral("/pricing");
        batch << e;
    }
    return batch;
}

void BM_IngestTwentyFiveNewIntoFullList(benchmark::State& state)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    auto settings = makeSettings();
    HttpSession session;
    NullSleepWakeMonitor sleepWake;
    PostHogClient client(settings.get(), &session, &clock, &scheduler, &sleepWake);
    int serial = 0;
    client.ingest(freshBatch(serial++, clock.now()), false);

    // Timed by hand around the ingest alone: pausing the benchmark's own timer costs more than the ingest.
    for (auto _ : state) {
        clock.advance(1);
        const QList<PostHogEvent> batch = freshBatch(serial++, clock.now());
        QElapsedTimer timer;
        timer.start();
        client.ingest(batch, false);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    if (client.events().size() != 25)
        state.SkipWithError("the list did not stay full");
    state.SetItemsProcessed(state.iterations() * 25);
}
BENCHMARK(BM_IngestTwentyFiveNewIntoFullList)->UseManualTime();

void BM_PollIslandsAnsweringIn200ms(benchmark::State& state)
{
    const int islands = static_cast<int>(state.range(0));
    constexpr auto answerDelay = std::chrono::milliseconds(200);

    sim::PostHogSimulator::Options options;
    options.rateLimits = sim::RateLimits::off();
    sim::PostHogSimulator server(options);
    if (!server.start(0)) {
        state.SkipWithError("the stand-in could not start");
        return;
    }
    sim::PersonalApiKey key;
    key.value = benchKey.toStdString();
    server.addKey(key);

    auto settings = makeSettings();
    QList<MonitoredApp> apps;
    for (int i = 0; i < islands; ++i) {
        sim::SimProject project;
        project.id = 1000 + i;
        project.name = "Island " + std::to_string(i);
        server.addProject(project);
        MonitoredApp app;
        app.id = QStringLiteral("app-%1").arg(i);
        app.name = QString::fromStdString(project.name);
        app.projectId = QString::number(project.id);
        apps << app;
    }
    settings->setApps(apps);
    settings->setApiKey(benchKey);

    SystemClock clock;
    QtScheduler scheduler;
    HttpSession session;
    session.addRoute(QStringLiteral("us.posthog.com"), QUrl(QString::fromStdString(server.baseUrl())));
    NullSleepWakeMonitor sleepWake;
    PostHogClient client(settings.get(), &session, &clock, &scheduler, &sleepWake);

    const auto pollOnce = [&client] {
        QEventLoop loop;
        client.pollOnce([&loop] { loop.quit(); });
        loop.exec();
    };
    // Connections are kept alive between polls, as they are for the polling loop.
    pollOnce();
    server.setStickyFault(sim::SimFault::slow(answerDelay));

    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        pollOnce();
        seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
    }
    if (client.connectionStatus().kind() != ConnectionStatus::Kind::connected)
        state.SkipWithError(client.connectionStatus().message().toStdString().c_str());
    // A poll counts only when every island answered: one that failed in a queue would make it look quick.
    int failing = 0;
    for (const IslandHealth& health : client.islandHealth())
        failing += health.isFailing() ? 1 : 0;
    state.counters["failing_islands"] = failing;
    if (failing > 0)
        state.SkipWithError("some islands failed");
    const double ratio = seconds / (answerDelay.count() / 1000.0);
    state.counters["ratio_to_one_answer"] = ratio;
    // Over HTTP/1.1 Qt opens six connections to one host, so no poll beats ceil(n / 6) answers.
    std::printf("%d islands, answers of 200 ms each: one poll took %.1f ms, %.2f x one answer (at best %d with six "
                "connections), %d islands failing\n",
        islands, seconds * 1000.0, ratio, (islands + 5) / 6, failing);
    server.stop();
}
BENCHMARK(BM_PollIslandsAnsweringIn200ms)
    ->Arg(6)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tidewick

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The figures are the client's work, not the terminal's: the ingest's log lines are built but not printed.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
