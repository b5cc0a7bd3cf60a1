// tidewick-posthog-sim: the local PostHog stand-in with generated live traffic, for trying the
// client without an account. Runs until SIGINT or SIGTERM; with --control a parent program drives it
// over standard input and output, and it also ends when that input does.

#include "sim/LiveSimulation.h"
#include "sim/StandInControl.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

using tidewick::sim::LiveSimulation;
using tidewick::sim::StandInControl;

// Answers go out whole and at once: the parent waits for each line.
bool writeAll(const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Waits for a stop signal, the parent's commands (with `control`) and the next traffic tick, which is
// only due while there is traffic to add; returns when a signal came or the parent went away.
void serve(LiveSimulation& simulation, StandInControl* control, int stopSignals)
{
    using Steady = std::chrono::steady_clock;
    auto nextTick = Steady::now() + std::chrono::seconds(1);
    pollfd watched[2] = {{stopSignals, POLLIN, 0}, {control ? STDIN_FILENO : -1, POLLIN, 0}};
    for (;;) {
        int timeout = -1;
        if (simulation.needsTicks()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextTick - Steady::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, left));
        }
        if (::poll(watched, 2, timeout) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[0].revents)
            return;
        if (watched[1].revents) {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // End of input: the parent closed the pipe or is gone, and this process must not outlive it.
            if (n <= 0 || !writeAll(control->receive(std::string_view(buffer, static_cast<std::size_t>(n)))))
                return;
        }
        const auto now = Steady::now();
        if (!simulation.needsTicks()) {
            // The first tick comes a second after live traffic begins.
            nextTick = now + std::chrono::seconds(1);
        } else if (now >= nextTick) {
            simulation.tick();
            nextTick = now + std::chrono::seconds(1);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto options = LiveSimulation::parseArguments(arguments);
    if (!options) {
        std::cerr << "tidewick-posthog-sim: " << options.error() << "\n" << LiveSimulation::usage(argv[0]);
        return 2;
    }
    if (options.value().help) {
        std::cout << LiveSimulation::usage(argv[0]);
        return 0;
    }
    const bool controlled = options.value().control;

    // The stop signals are taken by this thread alone: blocked before any server thread exists (they
    // inherit the mask) and then read from a descriptor between commands and traffic ticks.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signals < 0) {
        std::perror("tidewick-posthog-sim: signalfd");
        return 1;
    }

    LiveSimulation simulation(options.value());
    if (!(controlled ? simulation.listen() : simulation.start())) {
        std::cerr << "tidewick-posthog-sim: cannot listen on 127.0.0.1:" << options.value().port
                  << (options.value().tlsCertificateFile.empty() ? "" : " or read its certificate and key") << "\n";
        return 1;
    }
    if (controlled) {
        StandInControl control(simulation);
        if (writeAll(control.readyLine() + "\n"))
            serve(simulation, &control, signals);
    } else {
        std::cout << simulation.describe() << std::flush;
        serve(simulation, nullptr, signals);
    }
    simulation.stop();
    if (!controlled)
        std::cout << "Stopped.\n";
    ::close(signals);
    return 0;
}
