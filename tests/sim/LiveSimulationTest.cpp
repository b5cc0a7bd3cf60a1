// The program's stand-in: its arguments, and generated traffic reaching the client's query.

#include "sim/LiveSimulation.h"

#include "platform/ManualClock.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tidewick::sim;

namespace {

TEST(LiveSimulation, ReadsItsArguments)
{
    // The list starts with the first option; the program's name is not part of it.
    const auto full
        = LiveSimulation::parseArguments({"--port", "8010", "--seed", "99", "--projects", "7", "--key", "phx_k"});
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full.value().port, 8010);
    EXPECT_EQ(full.value().seed, 99u);
    EXPECT_EQ(full.value().projects, 7);
    EXPECT_EQ(full.value().key, "phx_k");

    // Numbers must lie in range and be whole: 65536 is one past the last port, and "3x" is refused
    // although it starts with a digit. A lone --tls-certificate is refused because each of the two
    // TLS options needs the other.
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"--port"}, "--port needs a value"},
        {{"--port", "65536"}, "--port needs a number from 0 to 65535, not \"65536\""},
        {{"--seed", "-1"}, "--seed needs a non-negative whole number, not \"-1\""},
        {{"--projects", "0"}, "--projects needs a number from 1 to 50, not \"0\""},
        {{"--projects", "3x"}, "--projects needs a number from 1 to 50, not \"3x\""},
        {{"--key", "two words"}, "--key needs a value without spaces"},
        {{"--verbose"}, "unknown argument: --verbose"},
        {{"--tls-certificate", "server.pem"}, "--tls-certificate and --tls-key go together"},
    };
    for (const auto& [arguments, message] : refused) {
        const auto parsed = LiveSimulation::parseArguments(arguments);
        ASSERT_FALSE(parsed) << message;
        EXPECT_EQ(parsed.error(), message);
    }
}

TEST(LiveSimulation, ServesFiveMinutesOfTrafficAtOnceAndMoreOnEachTick)
{
    tidewick::ManualClock clock;
    // The callback refers to clock, which must outlive the simulation; being declared first, it is
    // destroyed last.
    LiveSimulation live(LiveSimulation::Options {0, 5, 2, ""}, [&clock] { return clock.now(); });
    ASSERT_TRUE(live.start());
    // rfind with position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(live.apiKey().rfind("phx_", 0), 0u);
    EXPECT_NE(live.describe().find(live.simulator().baseUrl()), std::string::npos);

    const std::string body = R"({"query":{"kind":"HogQLQuery","query":"SELECT uuid, timestamp FROM events WHERE )"
                             R"(timestamp > now() - INTERVAL 5 MINUTE ORDER BY timestamp DESC LIMIT 1000"},)"
                             R"("refresh":"force_blocking"})";
    // Each call reads the port from the running simulator and sends the same body. The
    // force_blocking in it asks for the current events, so the second answer can't be a stored
    // copy of the first.
    const auto rows = [&] {
        httplib::Client client("127.0.0.1", live.simulator().port());
        const auto result = client.Post("/api/projects/10002/query/",
            httplib::Headers {{"Authorization", "Bearer " + live.apiKey()}}, body, "application/json");
        return nlohmann::json::parse(result->body).at("results");
    };
    const auto first = rows();
    EXPECT_GT(first.size(), 10u);

    // The clock moves before tick(), so the tick runs at the later time.
    clock.advance(120);
    live.tick();
    const auto later = rows();
    ASSERT_FALSE(later.empty());
    // Rows come newest first, so a different row 0 means newer events have arrived.
    EXPECT_NE(later[0], first[0]);
    // Docs live in Berlin; the default clock start is in winter.
    EXPECT_NE(later[0][1].get<std::string>().find("+01:00"), std::string::npos);
}

} // namespace
