#pragma once

// A client wired to virtual time, an in-memory settings store and a silent sleep/wake monitor, with
// helpers to make events and islands; the HTTP tests add the local service stand-in on top.

#include "client/PostHogClient.h"
#include "core/MonitoredApp.h"
#include "core/NotchState.h"
#include "core/PostHogEvent.h"
#include "platform/HttpSession.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"
#include "platform/MemoryPreferenceDomain.h"
#include "platform/MemorySecretBackend.h"
#include "platform/NullSleepWakeMonitor.h"
#include "settings/SettingsStore.h"

#include "client/WirePrinters.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tidewick::test {

class ClientFixture : public ::testing::Test
{
public:
    ClientFixture();

    /// An event of island `appId` by `visitor`, stamped `secondsAgo` before the clock's now.
    PostHogEvent event(const QString& uuid, const QString& visitor, double secondsAgo,
        const QString& appId = QStringLiteral("app-1")) const;

    /// An enabled island with this id and project id.
    static MonitoredApp island(const QString& id, const QString& projectId, const QString& hostFilter = {});

    /// Ingests one event so that a visitor is active and the panel is compact.
    void arriveOneVisitor();

    /// The ids of `events`, in order.
    static QStringList idsOf(const QList<PostHogEvent>& events);

    ManualClock m_clock;
    ManualScheduler m_scheduler {m_clock};
    std::shared_ptr<MemoryPreferenceDomain> m_preferences = std::make_shared<MemoryPreferenceDomain>();
    std::shared_ptr<MemorySecretBackend> m_secrets = std::make_shared<MemorySecretBackend>();
    SettingsStore m_settings;
    HttpSession m_session;
    NullSleepWakeMonitor m_sleepWake;
    PostHogClient m_client;
    /// Every state notchStateChanged announced, in order.
    std::vector<NotchState> m_heardStates;
};

} // namespace tidewick::test
