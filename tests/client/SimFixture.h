#pragma once

// The client fixture plus the local PostHog stand-in on 127.0.0.1, on the same virtual clock, with
// two projects, one key and the region host routed to it.

#include "client/ClientFixture.h"

#include "sim/PostHogSimulator.h"
#include "support/WaitFor.h"

#include <QString>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tidewick::test {

class SimFixture : public ClientFixture
{
public:
    static constexpr std::int64_t shopProject = 101;
    static constexpr std::int64_t blogProject = 202;
    static inline const QString apiKey = QStringLiteral("phx_engine_test_key");

    SimFixture();
    void SetUp() override;
    void TearDown() override;

    /// Adds a project in UTC to the stand-in's account.
    void addProject(std::int64_t id, const std::string& name);

    /// Stores an event of `project` stamped `secondsAgo` before the clock's now; returns its uuid.
    std::string addSimEvent(std::int64_t project, const std::string& visitor, double secondsAgo,
        const std::string& host = "shop.example.com");

    /// Watches the shop island only, or both islands.
    void watchShopOnly();
    void watchBoth();

    /// Runs one fetch of `app` and waits for its result.
    PostHogClient::EventsResult fetch(const MonitoredApp& app, const QString& key = apiKey);

    /// Runs `pollOnce()` and waits for it to end.
    void pollAndWait();

    /// Waits for the stand-in to have received `count` requests in all.
    bool waitForRequests(std::size_t count);

    sim::PostHogSimulator m_sim;
};

} // namespace tidewick::test
