#pragma once

// The stand-in's side of the pipe a parent program drives it through: the one JSON line that says it
// listens (address, key, projects), then one answer line for each command line the parent sends. Kept
// apart from the process plumbing so that what goes over the pipe can be checked without a process.

#include <cstddef>
#include <string>
#include <string_view>

namespace tidewick::sim {

class LiveSimulation;

class StandInControl
{
public:
    /// Adds the first human visitor of the last five minutes; answers {"admitted":true|false}.
    static constexpr std::string_view admitFirstVisitorCommand = "admit-first-visitor";
    /// Brings the traffic up to now and keeps it coming; answers {"live":true}.
    static constexpr std::string_view startLiveTrafficCommand = "start-live-traffic";
    /// Longer command lines are refused whole, so a runaway parent cannot fill the stand-in's memory.
    static constexpr std::size_t maximumLineLength = 1024;

    /// Drives `simulation`, which must outlive this and be listening before readyLine() is asked for.
    explicit StandInControl(LiveSimulation& simulation);

    /// {"url":…,"key":…,"projects":[{"id":…,"name":…},…]}, without the newline.
    std::string readyLine() const;

    /// Takes the next bytes from the parent; returns the answers to the lines they complete, each
    /// ending in a newline (empty when no line is complete yet).
    std::string receive(std::string_view bytes);

    /// The answer to one command line (without its newline), {"error":…} for anything unknown.
    std::string answer(std::string_view line);

private:
    LiveSimulation& m_simulation;
    std::string m_partial;
    bool m_overlong = false;
};

} // namespace tidewick::sim
