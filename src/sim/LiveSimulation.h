#pragma once

// The stand-in as a program runs it: a handful of projects with generated live traffic on the wall
// clock, one personal API key, and the text that tells a developer how to reach it. A parent program
// (the demo) drives the same traffic step by step instead: an empty store at first, then the first
// visitor on its own, then the live traffic.

#include "core/Result.h"
#include "sim/PostHogSimulator.h"
#include "sim/TrafficGenerator.h"

#include <cstdint>
#include <memory>
#include <optional>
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
        /// New visitors per minute on every project; none: each project's own rate; 0: nobody ever comes.
        std::optional<double> visitorsPerMinute = std::nullopt;
        /// PEM files of a certificate and its key, to speak HTTPS; both or neither.
        std::string tlsCertificateFile {};
        std::string tlsKeyFile {};
        /// Driven by a parent program over standard input and output (see StandInControl).
        bool control = false;
        bool help = false;
    };

    /// The most projects one run serves.
    static constexpr int maximumProjects = 50;
    /// The most visitors per minute one project gets.
    static constexpr double maximumVisitorsPerMinute = 600;

    /// Reads "[--port N] [--seed S] [--projects N] [--visitors-per-minute V] [--key KEY | --control]
    /// [--tls-certificate FILE --tls-key FILE] [--help]";
    /// a failure carries the message.
    static Result<Options, std::string> parseArguments(const std::vector<std::string>& arguments);

    /// The usage text for `program`.
    static std::string usage(const std::string& program);

    /// Sets up projects, key and sites; nothing listens before listen(). An empty clock is the wall clock.
    explicit LiveSimulation(Options options, PostHogSimulator::Clock clock = {});

    /// Starts serving with an empty store; the traffic begins five minutes before now. False when the
    /// port cannot be bound.
    bool listen();

    /// listen() and then startLiveTraffic(), as the program does when run by hand.
    bool start();

    /// Brings the traffic up to now and lets tick() add the visitors that arrive from then on.
    void startLiveTraffic();

    /// Adds the events of the first human visitor of the last five minutes and nothing more; false when
    /// the traffic brings nobody.
    bool admitFirstVisitor();

    /// Whether tick() has work to do: live traffic with visitors that may still come.
    bool needsTicks() const;

    /// Adds the live traffic due up to the clock's now and forgets events older than ten minutes.
    void tick();

    /// Stops serving.
    void stop();

    /// What the program prints once it listens: base URL, key, projects and how to point a client at it.
    std::string describe() const;

    /// The server, for its URL, its projects and its fault injection.
    PostHogSimulator& simulator() { return m_simulator; }
    const PostHogSimulator& simulator() const { return m_simulator; }
    /// The personal API key the run accepts.
    const std::string& apiKey() const { return m_key; }
    /// The generated sites, one per project.
    const std::vector<TrafficGenerator::Site>& sites() const { return m_sites; }

private:
    bool hasHumanVisitor() const;

    Options m_options;
    PostHogSimulator::Clock m_clock;
    std::string m_key;
    PostHogSimulator m_simulator;
    std::vector<TrafficGenerator::Site> m_sites;
    std::unique_ptr<TrafficGenerator> m_traffic;
    bool m_live = false;
};

} // namespace tidewick::sim
