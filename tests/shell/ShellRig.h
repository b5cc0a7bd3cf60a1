#pragma once

// What the shell tests hand the program in place of the desktop's own services: preferences and a
// keyring in memory, a manual clock and its scheduler, and the real HTTP session and screens. A
// fixture inherits it and adds what only it needs (an outside-click monitor, a tray host, a stand-in).

#include "platform/HttpSession.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "platform/MemoryPreferenceDomain.h"
#include "platform/MemorySecretBackend.h"
#include "platform/QtScreenProvider.h"
#include "shell/AppServices.h"

#include <memory>

namespace tidewick::test {

class ShellRig
{
protected:
    AppServices services()
    {
        AppServices services;
        services.preferences = m_preferences;
        services.secrets = m_secrets;
        services.session = &m_session;
        services.clock = &m_clock;
        services.scheduler = &m_scheduler;
        services.screens = &m_screens;
        return services;
    }

    ManualClock m_clock;
    ManualScheduler m_scheduler {m_clock};
    std::shared_ptr<MemoryPreferenceDomain> m_preferences = std::make_shared<MemoryPreferenceDomain>();
    std::shared_ptr<MemorySecretBackend> m_secrets = std::make_shared<MemorySecretBackend>();
    HttpSession m_session;
    QtScreenProvider m_screens;
};

} // namespace tidewick::test
