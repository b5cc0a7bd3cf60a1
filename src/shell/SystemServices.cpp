/*
 * Creates the platform services once and gathers them in one AppServices value that callers copy.
 * Preferences, secrets and the login item are shared with each copy, while the other entries are
 * plain pointers into the members owned here.
 */
#include "shell/SystemServices.h"

#include "platform/FullscreenWatcher.h"
#include "platform/HttpSession.h"
#include "platform/LoginItem.h"
#include "platform/NetworkMonitor.h"
#include "platform/OutsideClickMonitor.h"
#include "platform/QSettingsPreferenceDomain.h"
#include "platform/QtScheduler.h"
#include "platform/QtScreenProvider.h"
#include "platform/SecretBackend.h"
#include "platform/SleepWakeMonitor.h"
#include "platform/SystemClock.h"
#include "shell/instance/CommandLine.h"

namespace tidewick {

SystemServices::SystemServices()
    : m_session(std::make_unique<HttpSession>())
    , m_clock(std::make_unique<SystemClock>())
    , m_scheduler(std::make_unique<QtScheduler>())
    , m_sleepWake(createSystemSleepWakeMonitor())
    , m_network(createSystemNetworkMonitor())
    , m_screens(std::make_unique<QtScreenProvider>())
    , m_clickMonitor(createOutsideClickMonitor())
    , m_fullscreen(createFullscreenWatcher())
{
    m_services.preferences = std::make_shared<QSettingsPreferenceDomain>();
    m_services.secrets = createSystemSecretBackend();
    m_services.loginItem = createSystemLoginItem({CommandLine::atLoginOption()});
    m_services.session = m_session.get();
    m_services.clock = m_clock.get();
    m_services.scheduler = m_scheduler.get();
    m_services.sleepWake = m_sleepWake.get();
    m_services.network = m_network.get();
    m_services.screens = m_screens.get();
    m_services.clickMonitor = m_clickMonitor.get();
    m_services.fullscreen = m_fullscreen.get();
}

// Defined here because the unique_ptr members need their complete types to delete them, and the
// header only forward-declares those.
SystemServices::~SystemServices() = default;

AppServices SystemServices::services() const
{
    // The copy keeps the three shared services alive by itself, but its raw pointers dangle once
    // this object is destroyed.
    return m_services;
}

} // namespace tidewick
