/*
 * Turns the parent's byte stream into commands and answers each with one line of JSON. receive()
 * collects bytes until a newline completes a line, then passes the line to answer(), which runs
 * the command on the simulation or returns a refusal. A partial line and its overlong mark are
 * kept between calls, so the chunks must arrive in order and from a single stream.
 */
#include "sim/StandInControl.h"

#include "sim/LiveSimulation.h"

#include <nlohmann/json.hpp>

namespace tidewick::sim {

namespace {

// Enough of a refused command to recognise it in the parent's log.
constexpr std::size_t kQuotedLength = 40;

std::string oneLine(const nlohmann::json& value)
{
    // The parent may send any bytes; what comes back is still valid JSON.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Dropping "\r" lets a parent end its lines with CRLF. The result is a view into the argument and
// lives no longer than it does.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string refusal(const std::string& reason)
{
    return oneLine({{"error", reason}});
}

} // namespace

StandInControl::StandInControl(LiveSimulation& simulation)
    : m_simulation(simulation)
{ }

std::string StandInControl::readyLine() const
{
    // Made an array explicitly, so that an account without projects gives [] and not null.
    nlohmann::json projects = nlohmann::json::array();
    for (const auto& project : m_simulation.simulator().projects())
        projects.push_back({{"id", project.id}, {"name", project.name}});
    return oneLine(
        {{"url", m_simulation.simulator().baseUrl()}, {"key", m_simulation.apiKey()}, {"projects", projects}});
}

std::string StandInControl::receive(std::string_view bytes)
{
    std::string answers;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Exactly 1024 bytes still pass. Beyond that the text is dropped and the mark stays set up
        // to the newline, so one long line gets one refusal, however many chunks it came in.
        if (!m_overlong && m_partial.size() + piece.size() <= maximumLineLength)
            m_partial.append(piece);
        else {
            m_overlong = true;
            m_partial.clear();
        }
        // The unfinished line waits in m_partial: "admit-first-" now and "visitor\n" in the next
        // call make one command.
        if (end == std::string_view::npos)
            break;
        answers += m_overlong ? refusal("command longer than " + std::to_string(maximumLineLength) + " bytes")
                              : answer(m_partial);
        answers += '\n';
        // Clearing has to follow the answer, which reads m_partial.
        m_partial.clear();
        m_overlong = false;
        bytes.remove_prefix(end + 1);
    }
    return answers;
}

std::string StandInControl::answer(std::string_view line)
{
    const std::string_view command = trimmed(line);
    if (command == admitFirstVisitorCommand)
        return oneLine({{"admitted", m_simulation.admitFirstVisitor()}});
    if (command == startLiveTrafficCommand) {
        m_simulation.startLiveTraffic();
        return oneLine({{"live", true}});
    }
    if (command.empty())
        return refusal("empty command");
    // The cut counts bytes and may split a UTF-8 character; oneLine() replaces the broken piece
    // instead of throwing.
    std::string quoted(command.substr(0, kQuotedLength));
    if (command.size() > kQuotedLength)
        quoted += "...";
    return refusal("unknown command \"" + quoted + "\"");
}

} // namespace tidewick::sim
