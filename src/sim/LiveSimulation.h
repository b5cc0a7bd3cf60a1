#pragma once

// The stand-in as a program runs it: a handful of projects with generated live traffic on the wall
// clock, one personal API key, and the text that tells a developer how to reach it.

#include "core/Result.h"
#include "sim/PostHogSimulator.h"
#include "sim/TrafficGenerator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tidewick::sim {

class LiveSimulation
{
public:
    struct Options
    {
        int port = 0;
        std::uint64_t seed = 1;
        int projects = 3;
        /// Empty: a random key is made for the run.
        std::string key;
        bool help = false;
    };

    /// The most projects one run serves.
    static constexpr int maximumProjects = 50;

    /// Reads "[--port N] [--seed S] [--projects N] [--key KEY] [--help]"; a failure carries the message.
    static Result<Options, std::string> parseArguments(const std::vector<std::string>& arguments);

    /// The usage text for `program`.
    static std::string usage(const std::string& program);

    /// Sets up projects, key and traffic; nothing listens before start(). An empty clock is the wall clock.
    explicit LiveSimulation(Options options, PostHogSimulator::Clock clock = {});

    /// Fills the last five minutes with traffic and starts serving; false when the port cannot be bound.
    bool start();

    /// Adds the traffic due up to the clock's now and forgets events older than an hour.
    void tick();

    /// Stops serving.
    void stop();

    /// What the program prints once it listens: base URL, key, projects and how to point a client at it.
    std::string describe() const;

    /// The server, for its URL, its projects and its fault injection.
    PostHogSimulator& simulator() { return m_simulator; }
    /// The personal API key the run accepts.
    const std::string& apiKey() const { return m_key; }
    /// The generated sites, one per project.
    const std::vector<TrafficGenerator::Site>& sites() const { return m_sites; }

private:
    Options m_options;
    PostHogSimulator::Clock m_clock;
    std::string m_key;
    PostHogSimulator m_simulator;
    std::vector<TrafficGenerator::Site> m_sites;
    std::unique_ptr<TrafficGenerator> m_traffic;
};

} // namespace tidewick::sim
