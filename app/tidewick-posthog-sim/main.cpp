// tidewick-posthog-sim: the local PostHog stand-in with generated live traffic, for trying the
// client without an account. Runs until SIGINT or SIGTERM.

#include "sim/LiveSimulation.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <signal.h>
#include <time.h>

int main(int argc, char** argv)
{
    using tidewick::sim::LiveSimulation;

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

    // The stop signals are taken by this thread alone: blocked before any server thread exists (they
    // inherit the mask) and then awaited between traffic ticks.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    LiveSimulation simulation(options.value());
    if (!simulation.start()) {
        std::cerr << "tidewick-posthog-sim: cannot listen on 127.0.0.1:" << options.value().port << "\n";
        return 1;
    }
    std::cout << simulation.describe() << std::flush;

    for (;;) {
        const timespec tick {1, 0};
        const int received = sigtimedwait(&stopSignals, nullptr, &tick);
        if (received == SIGINT || received == SIGTERM)
            break;
        simulation.tick();
    }
    simulation.stop();
    std::cout << "Stopped.\n";
    return 0;
}
