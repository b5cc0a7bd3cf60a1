#include "sim/LiveSimulation.h"

#include "sim/SimIds.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <random>
#include <sstream>

namespace tidewick::sim {

namespace {

struct Showcase
{
    const char* name;
    const char* host;
    const char* timezone;
    // Used only when the options give no rate for all projects.
    double visitorsPerMinute;
};

// Enough variety to see the client at work: zones on both sides of UTC and one site per island theme.
// The demo watches the first three.
const std::array<Showcase, 6> kShowcase {{
    {"Harbor Shop", "shop.example.com", "UTC", 4.0},
    {"Lighthouse Docs", "docs.example.org", "Europe/Berlin", 3.0},
    {"Tidepool App", "app.example.net", "America/New_York", 2.5},
    {"Driftwood Blog", "blog.example.com", "Asia/Tokyo", 2.0},
    {"Kelp Market", "market.example.org", "Australia/Sydney", 1.5},
    {"Coral Careers", "careers.example.net", "America/Sao_Paulo", 1.0},
}};

// Ids count up from here, so three projects get 10001, 10002 and 10003.
constexpr std::int64_t kFirstProjectId = 10001;
constexpr double kBotShare = 0.06;

// Queries look five minutes back; what no query can reach any more is forgotten, so a long run keeps a
// small, bounded table.
constexpr auto kActivityWindow = std::chrono::minutes(5);
constexpr auto kKeptHistory = std::chrono::minutes(10);
// The first visitor admitted on its own arrives at least a minute into the window, so it stays active
// for a while and the rest of the traffic still fills most of the window later.
constexpr auto kFreshArrival = std::chrono::minutes(4);

// Succeeds only if the whole text is one number: "80x" stops the parse before the end and fails,
// as do an empty text, a leading space or plus sign, and a value too large for T. A minus sign
// fails for unsigned types, which is how a negative seed is refused. After a failure `value` may
// already hold the leading digits, so callers must not use it.
template <typename T>
bool readNumber(const std::string& text, T& value)
{
    const auto* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end;
}

TimePoint wallClock()
{
    // The system clock may tick finer than microseconds, and such a time does not convert to a
    // coarser one implicitly. Rounding down keeps the result from lying ahead of the clock.
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

} // namespace

// Reads the arguments in one pass; a repeated option takes its last value. Help does not end the
// pass, so a bad argument after it still fails. Rules that tie two options together are checked
// after the loop, which makes their order on the command line irrelevant.
Result<LiveSimulation::Options, std::string> LiveSimulation::parseArguments(const std::vector<std::string>& arguments)
{
    using R = Result<Options, std::string>;
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--control") {
            options.control = true;
            continue;
        }
        // Unknown names stop here, so the last branch below can only be --key. A new option with a
        // value needs both an entry here and a branch of its own, or it would be stored as the
        // key.
        if (name != "--port" && name != "--seed" && name != "--projects" && name != "--key"
            && name != "--visitors-per-minute" && name != "--tls-certificate" && name != "--tls-key")
            return R::failure("unknown argument: " + name);
        if (i + 1 >= arguments.size())
            return R::failure(name + " needs a value");
        const std::string& value = arguments[++i];
        if (name == "--port") {
            if (!readNumber(value, options.port) || options.port < 0 || options.port > 65535)
                return R::failure("--port needs a number from 0 to 65535, not \"" + value + "\"");
        } else if (name == "--seed") {
            if (!readNumber(value, options.seed))
                return R::failure("--seed needs a non-negative whole number, not \"" + value + "\"");
        } else if (name == "--projects") {
            if (!readNumber(value, options.projects) || options.projects < 1 || options.projects > maximumProjects)
                return R::failure("--projects needs a number from 1 to " + std::to_string(maximumProjects) + ", not \""
                    + value + "\"");
        } else if (name == "--visitors-per-minute") {
            double rate = 0;
            // The parser accepts "nan", and a NaN passes both range comparisons because each is
            // false, hence the finite check. The 600 in this message and in usage() is written out
            // and has to change together with maximumVisitorsPerMinute.
            if (!readNumber(value, rate) || !std::isfinite(rate) || rate < 0 || rate > maximumVisitorsPerMinute)
                return R::failure("--visitors-per-minute needs a number from 0 to 600, not \"" + value + "\"");
            options.visitorsPerMinute = rate;
        } else if (name == "--tls-certificate") {
            options.tlsCertificateFile = value;
        } else if (name == "--tls-key") {
            options.tlsKeyFile = value;
        } else {
            // An empty key means "none given" to the constructor, which would then make a random
            // one.
            if (value.empty() || value.find_first_of(" \t\r\n") != std::string::npos)
                return R::failure("--key needs a value without spaces");
            options.key = value;
        }
    }
    if (options.tlsCertificateFile.empty() != options.tlsKeyFile.empty())
        return R::failure("--tls-certificate and --tls-key go together");
    // The parent learns the key over the pipe; one given here would show in every process listing.
    if (options.control && !options.key.empty())
        return R::failure("--control makes a key of its own; leave out --key");
    return R::success(options);
}

std::string LiveSimulation::usage(const std::string& program)
{
    return "Usage: " + program
        + " [--port N] [--seed S] [--projects N] [--visitors-per-minute V] [--key KEY | --control]\n"
          "       [--tls-certificate FILE --tls-key FILE]\n"
          "Serves a local stand-in for the PostHog API on 127.0.0.1 with generated live traffic.\n"
          "  --port N      port to listen on (default 0: any free port)\n"
          "  --seed S      seed of the generated traffic (default 1)\n"
          "  --projects N  number of projects, 1 to "
        + std::to_string(maximumProjects)
        + " (default 3)\n"
          "  --visitors-per-minute V\n"
          "                new visitors per minute on every project, 0 to 600 (default: each project's own)\n"
          "  --key KEY     personal API key to accept (default: a random key for this run)\n"
          "  --control     for a parent program: print one JSON line (url, key, projects) once listening,\n"
          "                then answer the commands \"admit-first-visitor\" and \"start-live-traffic\" read\n"
          "                from standard input, one a line; no traffic until told; ends with its input\n"
          "  --tls-certificate FILE, --tls-key FILE\n"
          "                speak HTTPS with this certificate and private key (PEM files), not plain HTTP\n";
}

// Members are initialized in the order the class declares them, so m_options and m_clock must stay
// declared before m_simulator, which reads both. The simulator gets the same clock as the traffic,
// so queries and events agree on what now is.
LiveSimulation::LiveSimulation(Options options, PostHogSimulator::Clock clock)
    : m_options(std::move(options))
    , m_clock(clock ? std::move(clock) : PostHogSimulator::Clock(wallClock))
    , m_simulator(PostHogSimulator::Options {m_clock, RateLimits::standard(), std::chrono::seconds(60), 64,
          m_options.tlsCertificateFile, m_options.tlsKeyFile})
{
    if (m_options.key.empty()) {
        // A fresh key per run, never derived from the traffic seed, so a printed key means nothing later.
        std::random_device device;
        std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
        m_key = SimIds::token("phx_", 40, random);
    } else {
        m_key = m_options.key;
    }
    m_simulator.addKey(PersonalApiKey(m_key));

    for (int i = 0; i < m_options.projects; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Beyond six projects the list repeats with a round number. Index 7 takes entry 1 and
        // round 7 / 6 + 1 = 2, giving id 10008, "Lighthouse Docs 2" and site2.docs.example.org, so
        // names and hosts stay distinct.
        const Showcase& showcase = kShowcase[index % kShowcase.size()];
        const std::int64_t id = kFirstProjectId + i;
        SimProject project;
        project.id = id;
        project.name = showcase.name;
        project.timezone = showcase.timezone;
        std::string host = showcase.host;
        if (index >= kShowcase.size()) {
            const std::string round = std::to_string(index / kShowcase.size() + 1);
            project.name += " " + round;
            host = "site" + round + "." + host;
        }
        m_simulator.addProject(project);
        // The bare host goes first because describe() prints the front one. A given rate of 0 is
        // kept as 0 and does not fall back to the showcase rate.
        m_sites.push_back(TrafficGenerator::Site {
            id, {host, "www." + host}, m_options.visitorsPerMinute.value_or(showcase.visitorsPerMinute), kBotShare});
    }
}

bool LiveSimulation::listen()
{
    m_traffic = std::make_unique<TrafficGenerator>(m_options.seed, m_sites, m_clock() - kActivityWindow);
    m_live = false;
    return m_simulator.start(m_options.port);
}

bool LiveSimulation::start()
{
    if (!listen())
        return false;
    startLiveTraffic();
    return true;
}

// The first tick catches up in one go: the full five minutes after a plain listen(), or just the
// stretch after an admitted visitor.
void LiveSimulation::startLiveTraffic()
{
    if (!m_traffic)
        return;
    m_live = true;
    tick();
}

// Meant to run between listen() and startLiveTraffic(). If both listen() and this call happen at
// 12:05:00, the generator stands at 12:00:00, the minute up to 12:01:00 is discarded, and stepping
// starts there. A first human event at 12:01:37.4 ends the search at 12:01:38, and live traffic
// later resumes from that second.
bool LiveSimulation::admitFirstVisitor()
{
    if (!m_traffic)
        return false;
    const TimePoint now = m_clock();
    if (m_traffic->position() < now - kFreshArrival) {
        // The generator has to pass through this stretch to reach the later arrivals, so its
        // events go to a store that is dropped at the end of the block.
        EventStore discarded;
        m_traffic->advance(discarded, now - kFreshArrival);
    }
    // A visitor admitted by an earlier call ends the search here, so calling again adds nothing.
    bool admitted = hasHumanVisitor();
    // Second by second, so the store holds that visitor's first moments and nobody else's.
    for (TimePoint step = m_traffic->position(); step < now && !admitted;) {
        // The last step is cut to now, so the traffic never runs ahead of the clock.
        step = std::min(now, step + std::chrono::seconds(1));
        m_traffic->advance(m_simulator.events(), step);
        admitted = hasHumanVisitor();
    }
    return admitted;
}

// An event without the bot flag counts as human.
bool LiveSimulation::hasHumanVisitor() const
{
    // Bots are filtered out by the client's query, so they would not bring the panel out.
    const auto human = [](const SimEvent& event) { return !event.properties.value("$virt_is_bot", false); };
    return std::any_of(m_sites.begin(), m_sites.end(),
        [&](const auto& site) { return !m_simulator.events().matching(site.projectId, human).empty(); });
}

bool LiveSimulation::needsTicks() const
{
    // Without visitors there is nothing to add or forget, and an idle run should not even wake up for it.
    return m_live
        && std::any_of(m_sites.begin(), m_sites.end(), [](const auto& site) { return site.visitorsPerMinute > 0; });
}

// The clock is read once, so adding and forgetting share the same now. Adding comes first: after a
// pause of 30 minutes the missed traffic is generated in full, and the part older than ten minutes
// is dropped in the same call.
void LiveSimulation::tick()
{
    if (!m_traffic || !m_live)
        return;
    const TimePoint now = m_clock();
    m_traffic->advance(m_simulator.events(), now);
    m_simulator.events().pruneBefore(now - kKeptHistory);
}

// Only the server stops. The live flag and the generator stay as they are, so the caller has to
// end its own ticking.
void LiveSimulation::stop()
{
    m_simulator.stop();
}

// Call it after listen(): with port 0 the actual port is settled only then, and the address
// printed here needs it.
std::string LiveSimulation::describe() const
{
    const std::string base = m_simulator.baseUrl();
    std::ostringstream text;
    text << "PostHog stand-in listening on " << base << "\n"
         << "Personal API key (a test value for this run only): " << m_key << "\n"
         << "Projects:\n";
    for (const auto& project : m_simulator.projects()) {
        const auto site
            = std::find_if(m_sites.begin(), m_sites.end(), [&](const auto& s) { return s.projectId == project.id; });
        // A width applies to the next item only, so each padded column sets its own, while left
        // alignment stays in force.
        text << "  " << project.id << "  " << std::left << std::setw(22) << project.name << std::setw(28)
             << (site != m_sites.end() ? site->hosts.front() : std::string()) << project.timezone << "\n";
    }
    text << "Point Tidewick at it: in Settings choose Self-hosted with the address " << base
         << " and paste the key above; for a quick look:\n"
         << "  curl -H 'Authorization: Bearer " << m_key << "' '" << base << "/api/projects/?limit=50'\n"
         << "Stop with Ctrl+C.\n";
    return text.str();
}

} // namespace tidewick::sim
