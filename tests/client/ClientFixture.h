#pragma once

// The client rig as a test fixture, with helpers to make events and islands; the HTTP tests add the
// local service stand-in on top.

#include "client/PostHogClient.h"
#include "core/MonitoredApp.h"
#include "core/NotchState.h"
#include "core/PostHogEvent.h"

#include "client/WirePrinters.h"
#include "support/ClientRig.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace tidewick::test {

class ClientFixture : public ::testing::Test, public ClientRig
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

    /// Every state notchStateChanged announced, in order.
    std::vector<NotchState> m_heardStates;
};

} // namespace tidewick::test
