#include "shell/demo/DemoStandIn.h"

#include "sim/PersonalApiKey.h"
#include "sim/SimIds.h"
#include "sim/SimProject.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <random>

namespace tidewick {

namespace {

struct Showcase
{
    std::int64_t projectId;
    const char* name;
    const char* host;
    const char* timezone;
    double visitorsPerMinute;
};

// Zones on both sides of UTC, so the client's time handling is at work too.
constexpr std::array<Showcase, 3> kShowcase {{
    {10001, "Harbor Shop", "shop.example.com", "UTC", 4.0},
    {10002, "Lighthouse Docs", "docs.example.org", "Europe/Berlin", 3.0},
    {10003, "Tidepool App", "app.example.net", "America/New_York", 2.5},
}};

// The stand-in forgets what no query can reach any more (queries look five minutes back), so a long
// demo keeps a small, bounded table.
constexpr auto kKeptHistory = std::chrono::minutes(10);
constexpr auto kActivityWindow = std::chrono::minutes(5);
constexpr auto kFreshArrival = std::chrono::minutes(4);

TimePoint wallClock()
{
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

sim::PostHogSimulator::Options standInOptions()
{
    // One client asks three questions at a time; a few workers answer them, and the demo's memory is
    // not spent on idle threads.
    sim::PostHogSimulator::Options options;
    options.threads = 4;
    return options;
}

QString freshKey()
{
    // Never derived from the traffic seed, so the key of one run means nothing in another.
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    return QString::fromStdString(sim::SimIds::token("phx_", 40, random));
}

} // namespace

DemoStandIn::DemoStandIn(std::uint64_t seed, std::optional<double> visitorsPerMinute, QObject* parent)
    : QObject(parent)
    , m_apiKey(freshKey())
    , m_simulator(standInOptions())
{
    m_simulator.addKey(sim::PersonalApiKey(m_apiKey.toStdString()));
    for (const Showcase& showcase : kShowcase) {
        m_simulator.addProject(sim::SimProject(showcase.projectId, showcase.name, showcase.timezone));
        const std::string host = showcase.host;
        m_sites.push_back(sim::TrafficGenerator::Site {
            showcase.projectId, {host, "www." + host}, visitorsPerMinute.value_or(showcase.visitorsPerMinute), 0.06});
        m_islands << DemoIsland {QString::fromLatin1(showcase.name), QString::number(showcase.projectId)};
    }
    m_traffic = std::make_unique<sim::TrafficGenerator>(seed, m_sites, wallClock() - kActivityWindow);
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &DemoStandIn::tick);
}

DemoStandIn::~DemoStandIn()
{
    m_simulator.stop();
}

bool DemoStandIn::start()
{
    return m_simulator.start(0);
}

QUrl DemoStandIn::baseUrl() const
{
    return QUrl(QString::fromStdString(m_simulator.baseUrl()));
}

QList<DemoIsland> DemoStandIn::islands() const
{
    return m_islands;
}

void DemoStandIn::startLiveTraffic()
{
    tick();
    // Without visitors there is nothing to add, and an idle demo should not even wake up for it.
    const bool anyone
        = std::any_of(m_sites.begin(), m_sites.end(), [](const auto& site) { return site.visitorsPerMinute > 0; });
    if (anyone)
        m_ticker.start();
}

bool DemoStandIn::admitFirstVisitor()
{
    const TimePoint now = wallClock();
    // The first minute's visitors never come: the one admitted is then at least four minutes from
    // leaving, and the rest of the traffic still fills most of the window later.
    if (m_traffic->position() < now - kFreshArrival) {
        sim::EventStore discarded;
        m_traffic->advance(discarded, now - kFreshArrival);
    }
    bool admitted = hasHumanVisitor();
    for (TimePoint step = m_traffic->position(); step < now && !admitted;) {
        step = std::min(now, step + std::chrono::seconds(1));
        m_traffic->advance(m_simulator.events(), step);
        admitted = hasHumanVisitor();
    }
    return admitted;
}

bool DemoStandIn::hasHumanVisitor() const
{
    // Bots are filtered out by the client's query, so they would not bring the panel out.
    const auto human = [](const sim::SimEvent& event) { return !event.properties.value("$virt_is_bot", false); };
    return std::any_of(m_sites.begin(), m_sites.end(),
        [&](const auto& site) { return !m_simulator.events().matching(site.projectId, human).empty(); });
}

void DemoStandIn::tick()
{
    const TimePoint now = wallClock();
    m_traffic->advance(m_simulator.events(), now);
    m_simulator.events().pruneBefore(now - kKeptHistory);
}

} // namespace tidewick
