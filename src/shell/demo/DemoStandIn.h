#pragma once

// The demo's own PostHog: the local stand-in on 127.0.0.1 with three projects, a personal API key made
// for this run, and generated visitors that arrive on the wall clock. Traffic is added on the main
// thread by a one-second timer; the server answers from its own threads.

#include "shell/demo/DemoIsland.h"
#include "sim/PostHogSimulator.h"
#include "sim/TrafficGenerator.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace tidewick {

class DemoStandIn : public QObject
{
    Q_OBJECT

public:
    /// A stand-in whose traffic comes from `seed`, with `visitorsPerMinute` new visitors per island
    /// (none: each island's own rate; 0: nobody ever comes). Nothing listens before start().
    DemoStandIn(std::uint64_t seed, std::optional<double> visitorsPerMinute, QObject* parent = nullptr);
    ~DemoStandIn() override;

    /// Starts serving on a free port; false when no port can be bound.
    bool start();

    /// The server's address, for the HTTP session's route.
    QUrl baseUrl() const;
    /// The key the stand-in accepts: a test value for this run only, never shown.
    const QString& apiKey() const { return m_apiKey; }
    /// The stand-in's projects as islands.
    QList<DemoIsland> islands() const;

    /// Brings the traffic up to now (as if it had been running for five minutes) and keeps adding the
    /// visitors that arrive from then on.
    void startLiveTraffic();
    /// Adds the events of the first visitor of the last five minutes and nothing more; false when the
    /// traffic brings nobody.
    bool admitFirstVisitor();

private:
    void tick();
    bool hasHumanVisitor() const;

    QString m_apiKey;
    sim::PostHogSimulator m_simulator;
    std::vector<sim::TrafficGenerator::Site> m_sites;
    std::unique_ptr<sim::TrafficGenerator> m_traffic;
    QList<DemoIsland> m_islands;
    QTimer m_ticker;
};

} // namespace tidewick
