#include "sim/LiveSimulation.h"

#include "sim/SimIds.h"

#include <algorithm>
#include <array>
#include <charconv>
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
    double visitorsPerMinute;
};

// Enough variety to see the client at work: zones on both sides of UTC and one site per island theme.
const std::array<Showcase, 6> kShowcase {{
    {"Harbor Shop", "shop.example.com", "UTC", 4.0},
    {"Lighthouse Docs", "docs.example.org", "Europe/Berlin", 3.0},
    {"Tidepool App", "app.example.net", "America/New_York", 2.5},
    {"Driftwood Blog", "blog.example.com", "Asia/Tokyo", 2.0},
    {"Kelp Market", "market.example.org", "Australia/Sydney", 1.5},
    {"Coral Careers", "careers.example.net", "America/Sao_Paulo", 1.0},
}};

constexpr std::int64_t kFirstProjectId = 10001;

template <typename T>
bool readNumber(const std::string& text, T& value)
{
    const auto* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end;
}

TimePoint wallClock()
{
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

} // namespace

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
        if (name != "--port" && name != "--seed" && name != "--projects" && name != "--key")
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
        } else {
            if (value.empty() || value.find_first_of(" \t\r\n") != std::string::npos)
                return R::failure("--key needs a value without spaces");
            options.key = value;
        }
    }
    return R::success(options);
}

std::string LiveSimulation::usage(const std::string& program)
{
    return "Usage: " + program
        + " [--port N] [--seed S] [--projects N] [--key KEY]\n"
          "Serves a local stand-in for the PostHog API on 127.0.0.1 with generated live traffic.\n"
          "  --port N      port to listen on (default 0: any free port)\n"
          "  --seed S      seed of the generated traffic (default 1)\n"
          "  --projects N  number of projects, 1 to "
        + std::to_string(maximumProjects)
        + " (default 3)\n"
          "  --key KEY     personal API key to accept (default: a random key for this run)\n";
}

LiveSimulation::LiveSimulation(Options options, PostHogSimulator::Clock clock)
    : m_options(std::move(options))
    , m_clock(clock ? std::move(clock) : PostHogSimulator::Clock(wallClock))
    , m_simulator(PostHogSimulator::Options {m_clock, RateLimits::standard(), std::chrono::seconds(60), 64})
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
        m_sites.push_back(TrafficGenerator::Site {id, {host, "www." + host}, showcase.visitorsPerMinute, 0.06});
    }
}

bool LiveSimulation::start()
{
    const TimePoint now = m_clock();
    m_traffic = std::make_unique<TrafficGenerator>(m_options.seed, m_sites, now - std::chrono::minutes(5));
    m_traffic->advance(m_simulator.events(), now);
    return m_simulator.start(m_options.port);
}

void LiveSimulation::tick()
{
    if (!m_traffic)
        return;
    const TimePoint now = m_clock();
    m_traffic->advance(m_simulator.events(), now);
    m_simulator.events().pruneBefore(now - std::chrono::hours(1));
}

void LiveSimulation::stop()
{
    m_simulator.stop();
}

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
        text << "  " << project.id << "  " << std::left << std::setw(22) << project.name << std::setw(28)
             << (site != m_sites.end() ? site->hosts.front() : std::string()) << project.timezone << "\n";
    }
    text << "Point a client at it: route the region host's API requests to " << base
         << " and use the key and a project id above; for a quick look:\n"
         << "  curl -H 'Authorization: Bearer " << m_key << "' '" << base << "/api/projects/?limit=50'\n"
         << "Stop with Ctrl+C.\n";
    return text.str();
}

} // namespace tidewick::sim
