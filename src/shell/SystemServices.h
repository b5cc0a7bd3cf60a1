#pragma once

// Owns the real platform services of a running program: the user's preference domain and keychain,
// the login item, one HTTP session, the wall clock, Qt timers, sleep and wake, the screens, the
// outside-click monitor and the fullscreen watcher. Needs a QApplication and must outlive the
// AppDelegate built from it.

#include "shell/AppServices.h"

#include <memory>

namespace tidewick {

class FullscreenWatcher;
class HttpSession;
class NetworkMonitor;
class OutsideClickMonitor;
class QtScheduler;
class QtScreenProvider;
class SleepWakeMonitor;
class SystemClock;

class SystemServices
{
public:
    /// Creates every service; nothing starts listening or sending yet.
    SystemServices();
    ~SystemServices();
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;

    /// The services as the shell takes them; the pointers stay valid as long as this object.
    AppServices services() const;

    /// The process's one HTTP session, e.g. to add routes to a local server.
    HttpSession& session() const { return *m_session; }

private:
    std::unique_ptr<HttpSession> m_session;
    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<QtScheduler> m_scheduler;
    std::unique_ptr<SleepWakeMonitor> m_sleepWake;
    std::unique_ptr<NetworkMonitor> m_network;
    std::unique_ptr<QtScreenProvider> m_screens;
    std::unique_ptr<OutsideClickMonitor> m_clickMonitor;
    std::unique_ptr<FullscreenWatcher> m_fullscreen;
    AppServices m_services;
};

} // namespace tidewick
