// The stand-in as a parent program drives it: what goes over the pipe, and the traffic each command
// brings (on a manual clock, so the five-minute window is exact).

#include "sim/StandInControl.h"

#include "platform/ManualClock.h"
#include "sim/LiveSimulation.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace std::chrono_literals;
using namespace tidewick::sim;

namespace {

// Tests call listen() before anything else, since it builds the simulation and the control at the
// rate that test wants. The simulation's clock callback reads m_clock and the control is made from
// the simulation, so the members are declared in that order and destroyed in reverse.
class StandInControlTest : public testing::Test
{
protected:
    void listen(std::optional<double> visitorsPerMinute = std::nullopt)
    {
        LiveSimulation::Options options;
        // A fixed seed keeps the visitor counts and time spans checked below the same on every
        // run.
        options.seed = 7;
        options.visitorsPerMinute = visitorsPerMinute;
        options.control = true;
        // The callback reads the clock at each call, so advancing m_clock moves the simulation's
        // time without rebuilding it.
        m_simulation = std::make_unique<LiveSimulation>(options, [this] { return m_clock.now(); });
        ASSERT_TRUE(m_simulation->listen());
        m_control = std::make_unique<StandInControl>(*m_simulation);
    }

    // Takes a bare command without a line ending, unlike receive(), which is fed raw chunks. An
    // answer that is not valid JSON throws here and fails the test.
    nlohmann::json ask(std::string_view command) { return nlohmann::json::parse(m_control->answer(command)); }

    std::vector<SimEvent> allEvents() const
    {
        std::vector<SimEvent> events;
        for (const auto& site : m_simulation->sites()) {
            const auto some = m_simulation->simulator().events().eventsOf(site.projectId);
            events.insert(events.end(), some.begin(), some.end());
        }
        return events;
    }

    // Counts people and not events: several events of one visitor collapse into one id. An event
    // without the bot flag is taken as human.
    std::set<std::string> humans() const
    {
        std::set<std::string> ids;
        for (const auto& event : allEvents()) {
            if (!event.properties.value("$virt_is_bot", false))
                ids.insert(event.distinctId);
        }
        return ids;
    }

    tidewick::ManualClock m_clock;
    std::unique_ptr<LiveSimulation> m_simulation;
    std::unique_ptr<StandInControl> m_control;
};

TEST(StandInArguments, ReadsTheRateAndTheControlMode)
{
    const auto parsed = LiveSimulation::parseArguments({"--control", "--visitors-per-minute", "0.5"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_TRUE(parsed.value().control);
    // 0.5 has an exact binary form, so comparing with == is sound here.
    EXPECT_EQ(parsed.value().visitorsPerMinute, 0.5);

    // 601 lies just past the upper bound. NaN compares false with both bounds, so a check that
    // only asks whether the value is below 0 or above 600 would let it through.
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"--visitors-per-minute", "601"}, "--visitors-per-minute needs a number from 0 to 600, not \"601\""},
        {{"--visitors-per-minute", "nan"}, "--visitors-per-minute needs a number from 0 to 600, not \"nan\""},
        {{"--control", "--key", "phx_k"}, "--control makes a key of its own; leave out --key"},
    };
    for (const auto& [arguments, message] : refused) {
        const auto result = LiveSimulation::parseArguments(arguments);
        ASSERT_FALSE(result) << message;
        EXPECT_EQ(result.error(), message);
    }
}

TEST_F(StandInControlTest, TheReadyLineSaysWhereAndWithWhichKeyAndProjects)
{
    listen();
    const std::string line = m_control->readyLine();
    // The parent reads line by line, so a newline inside the text would cut the JSON in two.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto ready = nlohmann::json::parse(line);
    EXPECT_EQ(ready.at("url"), m_simulation->simulator().baseUrl());
    EXPECT_EQ(ready.at("key"), m_simulation->apiKey());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(m_simulation->apiKey().rfind("phx_", 0), 0u);
    EXPECT_EQ(ready.at("projects"), nlohmann::json::parse(R"([{"id":10001,"name":"Harbor Shop"},
        {"id":10002,"name":"Lighthouse Docs"},{"id":10003,"name":"Tidepool App"}])"));
    // Until told otherwise nobody has come.
    EXPECT_EQ(m_simulation->simulator().events().size(), 0u);
    EXPECT_FALSE(m_simulation->needsTicks());
}

TEST_F(StandInControlTest, AdmitsOneFirstVisitorAndThenTheLiveTraffic)
{
    listen();
    EXPECT_EQ(ask("admit-first-visitor"), nlohmann::json({{"admitted", true}}));
    // The traffic stops in the second the first human shows up, at least a minute into the window.
    std::vector<tidewick::TimePoint> human;
    for (const auto& event : allEvents()) {
        // The window opens five minutes back, so one minute into it is four minutes before now.
        EXPECT_GT(event.timestamp, m_clock.now() - 4min);
        EXPECT_LE(event.timestamp, m_clock.now());
        if (!event.properties.value("$virt_is_bot", false))
            human.push_back(event.timestamp);
    }
    ASSERT_FALSE(human.empty());
    // Events come grouped by site, so the first and last human are found by minimum and maximum
    // and not by position.
    EXPECT_LE(*std::max_element(human.begin(), human.end()) - *std::min_element(human.begin(), human.end()), 1s);
    // Admitting a visitor is a single burst; ticking is needed only once live traffic has started.
    EXPECT_FALSE(m_simulation->needsTicks());

    EXPECT_EQ(ask("start-live-traffic"), nlohmann::json({{"live", true}}));
    // Distinct people are counted, so one busy visitor cannot satisfy this.
    EXPECT_GT(humans().size(), 10u);
    EXPECT_TRUE(m_simulation->needsTicks());

    // A long run keeps only what the last ten minutes brought.
    const std::size_t live = allEvents().size();
    // Thirty minutes, given in seconds. The cut-off then lies twenty minutes after the old now, so
    // every event counted in live must be gone, and the larger count below comes wholly from what
    // the single tick produced.
    m_clock.advance(30 * 60);
    m_simulation->tick();
    for (const auto& event : allEvents())
        ASSERT_GE(event.timestamp, m_clock.now() - 10min);
    EXPECT_GT(allEvents().size(), live);
}

TEST_F(StandInControlTest, WithoutVisitorsNobodyComesAndNothingNeedsTicking)
{
    listen(0.0);
    EXPECT_EQ(ask("admit-first-visitor"), nlohmann::json({{"admitted", false}}));
    // The answer confirms that the command was taken, not that anybody will come: at a rate of
    // zero it still says live.
    EXPECT_EQ(ask("start-live-traffic"), nlohmann::json({{"live", true}}));
    EXPECT_EQ(m_simulation->simulator().events().size(), 0u);
    EXPECT_FALSE(m_simulation->needsTicks());
}

TEST_F(StandInControlTest, AnswersEveryLineOnceWhateverTheBytes)
{
    listen(0.0);
    // One byte past the limit, the shortest line that must be refused.
    const std::string overlong(StandInControl::maximumLineLength + 1, 'x');
    // Each case is a list of chunks as a pipe might deliver them, with the joined answers
    // expected. A command may be split anywhere and gets no answer until its newline arrives. The
    // two invalid bytes come back as two replacement characters, because JSON text must be valid
    // UTF-8. The long line is cut at 600 bytes, so it passes the limit only in its second chunk,
    // and the command after it must still be answered.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"start-live-traffic\n"}, R"({"live":true})"},
        {{"  start-live-traffic\r\n"}, R"({"live":true})"},
        {{"start-live", "-traffic\nadmit-first-visitor\n"}, "{\"live\":true}\n{\"admitted\":false}"},
        {{"start-live-traffic"}, ""},
        {{"\n"}, R"({"error":"empty command"})"},
        {{"reboot now\n"}, R"({"error":"unknown command \"reboot now\""})"},
        {{"\xff\xfe\n"}, "{\"error\":\"unknown command \\\"\xef\xbf\xbd\xef\xbf\xbd\\\"\"}"},
        {{overlong.substr(0, 600), overlong.substr(600) + "\nstart-live-traffic\n"},
            "{\"error\":\"command longer than 1024 bytes\"}\n{\"live\":true}"},
    };
    for (const auto& [chunks, expected] : cases) {
        // A fresh control for each case, so that the line left without a newline does not run into
        // the next case.
        StandInControl control(*m_simulation);
        std::string answers;
        for (const auto& chunk : chunks)
            answers += control.receive(chunk);
        // Every answer ends in a newline, which the table leaves out; no answer at all stays
        // empty. The failure text is cut to 40 bytes to keep the long line out of it.
        EXPECT_EQ(answers, expected.empty() ? expected : expected + "\n") << chunks.front().substr(0, 40);
    }
}

} // namespace
