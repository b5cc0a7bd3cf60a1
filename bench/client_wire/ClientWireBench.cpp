// Decoding and mapping one full live-events answer (25 rows of 11 cells, as the query returns at
// most), the work every island's reply costs on the main thread per poll.

#include "client/HogQLResponse.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tidewick;

namespace {

// Builds the reply as JSON text, so the benchmarks below parse real bytes. Values vary with the
// row number: i = 4 gives an $autocapture by visitor-4 on /products/4 from US. Of the 25 rows,
// nine are $pageview, eight $autocapture and eight checkout_started.
QByteArray answerOf25Rows()
{
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 0; i < 25; ++i) {
        const std::string n = std::to_string(i);
        // Cells stand in the order of the columns list below, so a cell added or moved here has to
        // change there too. The padding keeps two digits: row 7 has an id ending in 4a07 and the
        // time 12:00:07.123456Z.
        rows.push_back({
            "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a" + std::string(i < 10 ? "0" : "") + n,
            i % 3 == 0 ? "$pageview" : (i % 3 == 1 ? "$autocapture" : "checkout_started"),
            "2024-05-01T12:00:" + std::string(i < 10 ? "0" : "") + n + ".123456Z",
            "visitor-" + std::to_string(i % 7),
            "/products/" + n,
            "https://shop.example/products/" + n,
            i % 2 ? "DE" : "US",
            "Mac OS X",
            "Desktop",
            "0190a1b2-0000-7000-8000-0000000000" + std::to_string(10 + i),
            nullptr,
        });
    }
    const nlohmann::json body = {
        {"columns",
            {"uuid", "event", "timestamp", "distinct_id", "properties.$pathname", "properties.$current_url",
                "properties.$geoip_country_code", "properties.$os", "properties.$device_type", "properties.$session_id",
                "person_id"}},
        {"results", rows},
        {"hasMore", false},
        {"types", nlohmann::json::array()},
    };
    const std::string text = body.dump();
    // The constructor copies the bytes, so the result outlives the local text.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

MonitoredApp benchIsland()
{
    MonitoredApp app;
    app.id = QStringLiteral("app-0000beef");
    app.name = QStringLiteral("Shop");
    app.projectId = QStringLiteral("12345");
    return app;
}

// 2024-05-01 12:00:00 UTC, the minute the rows are stamped in; being fixed, it gives the mapping
// the same instant on every run.
const TimePoint benchNow = TimePoint(std::chrono::seconds(1'714'564'800));

void decodeAnswer(benchmark::State& state)
{
    const QByteArray body = answerOf25Rows();
    for (auto _ : state) {
        auto rows = decodeHogQLResults(body);
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(decodeAnswer);

void mapRows(benchmark::State& state)
{
    // Decoded once, before the timed loop, so that only the mapping is measured.
    const auto rows = decodeHogQLResults(answerOf25Rows()).value();
    const MonitoredApp app = benchIsland();
    // Eight of the 25 rows carry this name.
    const QSet<QString> ignored {QStringLiteral("$autocapture")};
    for (auto _ : state) {
        QList<PostHogEvent> events;
        events.reserve(rows.size());
        for (const auto& row : rows) {
            if (auto event = eventFromRow(row, app, app.projectId, ignored, benchNow))
                events.append(std::move(*event));
        }
        benchmark::DoNotOptimize(events);
    }
    // Counts the rows read, 25 per pass, not the events kept.
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(mapRows);

void decodeAndMapAnswer(benchmark::State& state)
{
    const QByteArray body = answerOf25Rows();
    const MonitoredApp app = benchIsland();
    const QSet<QString> ignored {QStringLiteral("$autocapture")};
    for (auto _ : state) {
        // The result needs a name: it must stay alive while the loop below walks the rows inside
        // it.
        const auto rows = decodeHogQLResults(body);
        QList<PostHogEvent> events;
        for (const auto& row : rows.value()) {
            if (auto event = eventFromRow(row, app, app.projectId, ignored, benchNow))
                events.append(std::move(*event));
        }
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(decodeAndMapAnswer);

} // namespace

BENCHMARK_MAIN();
