#pragma once

// The platform services the application shell builds the program from. Production takes them from
// SystemServices; the demo swaps in throw-away stores, and tests swap in manual time and memory stores.

#include <memory>

namespace tidewick {

class Clock;
class FullscreenWatcher;
class HttpSession;
class LoginItem;
class NetworkMonitor;
class OutsideClickMonitor;
class PreferenceDomain;
class Scheduler;
class ScreenProvider;
class SecretBackend;
class SleepWakeMonitor;

struct AppServices
{
    /// Where every setting is written through to.
    std::shared_ptr<PreferenceDomain> preferences;
    /// Where the API key lives.
    std::shared_ptr<SecretBackend> secrets;
    /// Launch at login; null where the program must never register itself.
    std::shared_ptr<LoginItem> loginItem;
    // The pointers below must outlive the AppDelegate that uses them.
    HttpSession* session = nullptr;
    Clock* clock = nullptr;
    Scheduler* scheduler = nullptr;
    /// May be null: then polling never pauses for sleep.
    SleepWakeMonitor* sleepWake = nullptr;
    /// May be null: then polling neither waits for the network nor hears it come back.
    NetworkMonitor* network = nullptr;
    ScreenProvider* screens = nullptr;
    /// May be null: then only Escape dismisses the expanded panel.
    OutsideClickMonitor* clickMonitor = nullptr;
    /// May be null: then the panel shows over fullscreen windows too.
    FullscreenWatcher* fullscreen = nullptr;
};

} // namespace tidewick
