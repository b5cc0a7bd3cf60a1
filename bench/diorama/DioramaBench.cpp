// One stage frame painted two ways, side by side: straight from its description (every shape and text
// each frame) and through the frame cache. Before timing, both render the same frames and are compared
// pixel by pixel, so the cache cannot drift from the truth unnoticed; the run fails if it does.
//
//   bench_diorama                          compare, print the share of the stage each frame repaints,
//                                          then time both ways for every theme
//   bench_diorama --save-frames=DIR        also write the compared frames as PNGs
//   bench_diorama --callgrind-frame=cached|direct|changes [--theme=islands|street|cafe] [--scale=S]
//                                          warm up, then paint one frame (changes: a second of frames
//                                          into a kept buffer, as the running stage does) with callgrind's
//                                          instrumentation on (see callgrind-frame.sh, which prints the count)

#include "BenchStage.h"
#include "FrameComparison.h"

#include "paint/Typeface.h"
#include "diorama/PlazaFrameCache.h"
#include "diorama/PlazaFramePainter.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTime>

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>

namespace tidewick::bench {
namespace {

constexpr double frameSeconds = 1.0 / 60.0;
// The frames the changes mode of --callgrind-frame counts (callgrind-frame.sh divides by it).
constexpr int changesFrames = 60;

TimePoint startInstant()
{
    return fromDateTime(QDateTime(QDate(2025, 6, 1), QTime(21, 30), Qt::UTC));
}

const Typeface& typeface()
{
    static const Typeface face(QStringLiteral("DejaVu Sans"));
    return face;
}

std::optional<PlazaTheme> themeNamed(std::string_view name)
{
    return plazaThemeFromRawValue(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// Paints with each renderer the same second of frames (after the cache has warmed up for a few seconds)
// and compares them; returns whether every frame matched.
bool compareRenderers(const QString& saveDir)
{
    const BenchStage stage(startInstant());
    bool allMatch = true;
    for (const PlazaTheme theme : allPlazaThemes()) {
        PlazaFrameCache cache(typeface());
        QImage cached;
        TimePoint now = startInstant();
        for (int i = 0; i < 240; ++i, now += secondsToDuration(frameSeconds))
            cache.paint(cached, stage.frame(theme, now), BenchStage::deviceScale);
        FrameComparison worst {QImage(), QImage()};
        bool first = true;
        bool themeMatches = true;
        int largest = 0;
        for (int i = 0; i < 60; ++i, now += secondsToDuration(frameSeconds)) {
            const PlazaFrame frame = stage.frame(theme, now);
            cache.paint(cached, frame, BenchStage::deviceScale);
            QImage direct = PlazaFramePainter::makeTarget(frame.size, BenchStage::deviceScale);
            PlazaFramePainter::paint(direct, frame, typeface(), BenchStage::deviceScale);
            const FrameComparison comparison(direct, cached);
            if (first || comparison.meanDifference() > worst.meanDifference())
                worst = comparison;
            largest = std::max(largest, comparison.maxDifference());
            themeMatches = themeMatches && comparison.matches();
            if (i == 0 && !saveDir.isEmpty()) {
                QDir().mkpath(saveDir);
                direct.save(saveDir + QStringLiteral("/%1-direct.png").arg(rawValue(theme)));
                cached.save(saveDir + QStringLiteral("/%1-cached.png").arg(rawValue(theme)));
            }
            first = false;
        }
        std::printf("%-8s cache vs direct, worst of 60 frames: %s; largest %d levels (%s), cache holds %.1f MiB\n",
            qPrintable(rawValue(theme)), qPrintable(worst.summary()), largest, themeMatches ? "same picture" : "DRIFT",
            static_cast<double>(cache.bytes()) / (1024.0 * 1024.0));
        allMatch = allMatch && themeMatches;
    }
    std::fflush(stdout);
    return allMatch;
}

// How much of a running stage a kept buffer repaints from one frame to the next, at 1x and 2x: the
// mean and median share of its pixels, and how many frames change nothing at all. The display server
// is sent just as much, so this is most of what an open diorama costs beyond the layout.
void printRepaintedShare()
{
    const BenchStage stage(startInstant());
    for (const PlazaTheme theme : allPlazaThemes()) {
        for (const double scale : {1.0, 2.0}) {
            PlazaFrameCache cache(typeface());
            QImage kept;
            TimePoint now = startInstant();
            for (int i = 0; i < 600; ++i, now += secondsToDuration(frameSeconds))
                cache.paintChanges(kept, stage.frame(theme, now, scale), scale);
            std::vector<double> shares;
            for (int i = 0; i < 600; ++i, now += secondsToDuration(frameSeconds)) {
                const QRegion changed = cache.paintChanges(kept, stage.frame(theme, now, scale), scale);
                double pixels = 0;
                for (const QRect& rect : changed)
                    pixels += static_cast<double>(rect.width()) * rect.height();
                shares.push_back(pixels / (static_cast<double>(kept.width()) * kept.height()));
            }
            const double mean = std::accumulate(shares.begin(), shares.end(), 0.0) / static_cast<double>(shares.size());
            const auto still = std::count(shares.begin(), shares.end(), 0.0);
            std::sort(shares.begin(), shares.end());
            std::printf("%-8s %gx: each frame repaints %.1f %% of the stage (median %.1f %%, largest %.1f %%); %.0f %% "
                        "of frames change nothing\n",
                qPrintable(rawValue(theme)), scale, 100 * mean, 100 * shares[shares.size() / 2], 100 * shares.back(),
                100.0 * static_cast<double>(still) / static_cast<double>(shares.size()));
        }
    }
    std::fflush(stdout);
}

// What a stage's first frame costs with an empty cache (fonts loaded by the comparison before it): the
// wait of the first expansion after the cache was released.
void printColdFrame()
{
    const BenchStage stage(startInstant());
    for (const PlazaTheme theme : allPlazaThemes()) {
        PlazaFrameCache cache(typeface());
        QImage target;
        QElapsedTimer timer;
        timer.start();
        cache.paint(target, stage.frame(theme, startInstant()), BenchStage::deviceScale);
        const double cold = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        cache.paint(
            target, stage.frame(theme, startInstant() + secondsToDuration(frameSeconds)), BenchStage::deviceScale);
        const double warm = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        std::printf("%-8s first frame with an empty cache %.1f ms, the next %.1f ms\n", qPrintable(rawValue(theme)),
            cold, warm);
    }
    std::fflush(stdout);
}

void directFrame(benchmark::State& state, PlazaTheme theme)
{
    const BenchStage stage(startInstant());
    QImage target = PlazaFramePainter::makeTarget(BenchStage::size, BenchStage::deviceScale);
    TimePoint now = startInstant();
    for (auto _ : state) {
        now += secondsToDuration(frameSeconds);
        PlazaFramePainter::paint(target, stage.frame(theme, now), typeface(), BenchStage::deviceScale);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void cachedFrame(benchmark::State& state, PlazaTheme theme)
{
    const BenchStage stage(startInstant());
    PlazaFrameCache cache(typeface());
    QImage target;
    TimePoint now = startInstant();
    // A running stage has long filled its cache; time the frames it paints from then on.
    for (int i = 0; i < 600; ++i, now += secondsToDuration(frameSeconds))
        cache.paint(target, stage.frame(theme, now), BenchStage::deviceScale);
    for (auto _ : state) {
        now += secondsToDuration(frameSeconds);
        cache.paint(target, stage.frame(theme, now), BenchStage::deviceScale);
        benchmark::DoNotOptimize(target.constBits());
    }
}

BENCHMARK_CAPTURE(directFrame, islands, PlazaTheme::floatingIslands)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cachedFrame, islands, PlazaTheme::floatingIslands)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(directFrame, street, PlazaTheme::shopStreet)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cachedFrame, street, PlazaTheme::shopStreet)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(directFrame, cafe, PlazaTheme::cozyCafe)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cachedFrame, cafe, PlazaTheme::cozyCafe)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the cached frame's cost as a share of the direct one, per theme.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            m_times[name.substr(slash + 1)][name.substr(0, slash)] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [theme, times] : m_times) {
            const auto direct = times.find("directFrame");
            const auto cached = times.find("cachedFrame");
            if (direct == times.end() || cached == times.end() || direct->second <= 0)
                continue;
            const double share = cached->second / direct->second;
            std::printf("%-8s cached frame costs %.1f %% of the direct frame (goal: at most 25 %%): %s\n",
                theme.c_str(), share * 100.0, share <= 0.25 ? "met" : "NOT MET");
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_times;
};

int callgrindFrame(std::string_view mode, PlazaTheme theme, double scale)
{
    const BenchStage stage(startInstant());
    TimePoint now = startInstant();
    const bool cached = mode != "direct";
    const bool changes = mode == "changes";
    PlazaFrameCache cache(typeface());
    QImage target = PlazaFramePainter::makeTarget(BenchStage::size, scale);
    auto paintOne = [&] {
        const PlazaFrame frame = stage.frame(theme, now, scale);
        if (changes)
            cache.paintChanges(target, frame, scale);
        else if (cached)
            cache.paint(target, frame, scale);
        else
            PlazaFramePainter::paint(target, frame, typeface(), scale);
        now += secondsToDuration(frameSeconds);
    };
    // Fonts, glyph caches and (for the cache) ten seconds of running first, as on a stage that is open.
    for (int i = 0; i < (cached ? 600 : 3); ++i)
        paintOne();
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < (changes ? changesFrames : 1); ++i)
        paintOne();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
    benchmark::DoNotOptimize(target.constBits());
    return 0;
}

} // namespace
} // namespace tidewick::bench

int main(int argc, char** argv)
{
    using namespace tidewick::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::optional<std::string> callgrindMode;
    tidewick::PlazaTheme theme = tidewick::PlazaTheme::floatingIslands;
    double scale = BenchStage::deviceScale;
    QString saveDir;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.starts_with("--callgrind-frame=")) {
            callgrindMode = std::string(arg.substr(std::strlen("--callgrind-frame=")));
        } else if (arg.starts_with("--theme=")) {
            const auto named = themeNamed(arg.substr(std::strlen("--theme=")));
            if (!named) {
                std::fprintf(stderr, "unknown theme; use islands, street or cafe\n");
                return 2;
            }
            theme = *named;
        } else if (arg.starts_with("--scale=")) {
            scale = std::atof(std::string(arg.substr(std::strlen("--scale="))).c_str());
            if (!(scale > 0) || scale > 8) {
                std::fprintf(stderr, "--scale takes a pixel ratio above 0 and up to 8\n");
                return 2;
            }
        } else if (arg.starts_with("--save-frames=")) {
            saveDir = QString::fromUtf8(arg.substr(std::strlen("--save-frames=")).data());
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (callgrindMode) {
        if (*callgrindMode != "cached" && *callgrindMode != "direct" && *callgrindMode != "changes") {
            std::fprintf(stderr, "--callgrind-frame takes cached, direct or changes\n");
            return 2;
        }
        return callgrindFrame(*callgrindMode, theme, scale);
    }

    const bool same = compareRenderers(saveDir);
    printRepaintedShare();
    printColdFrame();
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!same) {
        std::fprintf(stderr, "the frame cache drifted from the direct painter\n");
        return 1;
    }
    return 0;
}
