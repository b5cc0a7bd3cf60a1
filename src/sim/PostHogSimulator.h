#pragma once

// The local stand-in for the PostHog service: a real HTTP server on 127.0.0.1 that answers the HogQL
// query endpoint and the project list the way the service does (keys and scopes, throttles, the
// query cache, the service's error bodies), runs the client's query over an in-memory event store on
// its own injectable clock, plays injected faults, and records every request for tests.

#include "core/TimePoint.h"
#include "sim/EventStore.h"
#include "sim/PersonalApiKey.h"
#include "sim/RateLimiter.h"
#include "sim/RecordedRequest.h"
#include "sim/SimFault.h"
#include "sim/SimProject.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace tidewick::sim {

class PostHogSimulator
{
public:
    /// Must be safe to call from the server's threads.
    using Clock = std::function<TimePoint()>;

    struct Options
    {
        /// The stand-in's "now" for time windows, throttles and the cache; empty means the wall clock.
        Clock clock;
        RateLimits rateLimits = RateLimits::standard();
        /// How long an answer is served from the cache to requests that do not force a refresh.
        std::chrono::seconds cacheLifetime {60};
        /// Worker threads; each answer being delayed holds one.
        std::size_t threads = 64;
        /// PEM files of a certificate and its private key: with both, the stand-in speaks HTTPS only.
        std::string tlsCertificateFile {};
        std::string tlsKeyFile {};
    };

    /// Wall clock, standard throttles.
    PostHogSimulator();
    explicit PostHogSimulator(Options options);
    ~PostHogSimulator();
    PostHogSimulator(const PostHogSimulator&) = delete;
    PostHogSimulator& operator=(const PostHogSimulator&) = delete;

    /// Starts serving on 127.0.0.1:`port` (0 picks a free port); false when the port cannot be bound
    /// or the TLS certificate and key cannot be read.
    /// Sets SIGPIPE to be ignored unless the process already handles it.
    bool start(int port = 0);

    /// Stops serving: delayed answers are cut short, open connections finish, the threads are joined.
    void stop();

    /// Whether the server is accepting connections.
    bool isRunning() const;

    /// The bound port, or 0 before start().
    int port() const { return m_port; }

    /// "http://127.0.0.1:<port>", or https with a TLS certificate.
    std::string baseUrl() const;

    /// The stand-in's clock.
    TimePoint now() const { return m_clock(); }

    /// Adds or replaces a project; fills in its uuid, organization and api_token when empty. Throws
    /// std::invalid_argument for a time zone the system does not know.
    void addProject(SimProject project);

    /// The projects, by id.
    std::vector<SimProject> projects() const;

    /// Adds a personal API key, or replaces the one with the same value.
    void addKey(PersonalApiKey key);

    /// The event table the queries read.
    EventStore& events() { return m_events; }
    const EventStore& events() const { return m_events; }

    /// Replaces the throttles; what was already counted stays counted.
    void setRateLimits(RateLimits limits);

    /// Queues a fault for the next request of the project (its query or any other path under it), or
    /// of any request when `projectId` is empty. A project's queue is used before the shared one.
    void queueFault(SimFault fault, std::optional<std::int64_t> projectId = std::nullopt);

    /// Plays `fault` on every matching request until clearFaults(); queued faults go first.
    void setStickyFault(SimFault fault, std::optional<std::int64_t> projectId = std::nullopt);

    /// Drops every queued and sticky fault.
    void clearFaults();

    /// Waits (at most `timeout`, as a safety net) until at least `count` answers are being delayed.
    bool waitForDelayedAnswers(std::size_t count, std::chrono::milliseconds timeout);

    /// Ends every delay now running, so the held answers go out at once.
    void releaseDelayedAnswers();

    /// Every request received so far, oldest first.
    std::vector<RecordedRequest> requests() const;

    /// How many requests arrived, forgotten ones included; cheap, unlike copying requests().
    std::size_t requestCount() const;

    /// Drops the recorded requests (not their count), so that a long run keeps memory flat.
    void forgetRequests();

private:
    struct FaultQueue
    {
        std::deque<SimFault> queued;
        std::optional<SimFault> sticky;
    };

    struct CachedAnswer
    {
        nlohmann::json body;
        TimePoint refreshedAt;
    };

    void handle(const httplib::Request& request, httplib::Response& response);
    SimResponse route(const httplib::Request& request, std::chrono::milliseconds delay);
    SimResponse answerQuery(
        const httplib::Request& request, const std::string& projectText, std::chrono::milliseconds delay);
    SimResponse answerProjects(const httplib::Request& request);
    SimResponse runQuery(const httplib::Request& request, const SimProject& project);
    std::variant<PersonalApiKey, SimResponse> authenticate(const httplib::Request& request) const;
    SimResponse refuseMethod(const httplib::Request& request) const;
    std::optional<SimFault> takeFault(std::optional<std::int64_t> projectId);
    void record(const httplib::Request& request);
    void hold(std::chrono::milliseconds delay);

    Options m_options;
    Clock m_clock;
    EventStore m_events;
    RateLimiter m_limiter;

    mutable std::mutex m_mutex;
    std::map<std::int64_t, SimProject> m_projects;
    std::vector<PersonalApiKey> m_keys;
    std::map<std::optional<std::int64_t>, FaultQueue> m_faults;
    std::map<std::string, CachedAnswer> m_cache;
    std::vector<RecordedRequest> m_requests;
    std::size_t m_requestCount = 0;
    std::string m_organization;

    std::mutex m_holdMutex;
    std::condition_variable m_holdChanged;
    std::size_t m_holding = 0;
    std::uint64_t m_releaseGeneration = 0;
    bool m_stopping = false;

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_listener;
    int m_port = 0;
};

} // namespace tidewick::sim
