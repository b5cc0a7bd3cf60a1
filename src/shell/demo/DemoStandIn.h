#pragma once

// The demo's own PostHog: the local stand-in, run as a child program (tidewick-posthog-sim --control)
// so that its server, its threads and its event table stay out of the demo's own memory and CPU time.
// It serves three projects on 127.0.0.1 with a personal API key made for this run, which comes over
// the child's standard output only. The child ends when its input closes, so it never outlives the demo.

#include "shell/demo/DemoIsland.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace tidewick {

class DemoStandIn : public QObject
{
    Q_OBJECT

public:
    /// How long start() waits for the stand-in to listen, and each command for its answer.
    static constexpr int answerTimeoutMs = 10'000;

    /// A stand-in whose traffic comes from `seed`, with `visitorsPerMinute` new visitors per island
    /// (none: each island's own rate; 0: nobody ever comes). Nothing runs before start().
    DemoStandIn(std::uint64_t seed, std::optional<double> visitorsPerMinute, QObject* parent = nullptr);
    ~DemoStandIn() override;

    /// The stand-in program start() runs by default: the one beside this executable, else the build tree's.
    static QString defaultProgram();

    /// Runs `program` instead of defaultProgram(); only before start().
    void setProgram(const QString& program) { m_program = program; }

    /// Runs the stand-in and waits until it listens; false with the reason in `error` when it is missing,
    /// ends, says something unreadable or takes too long.
    bool start(QString* error);

    /// The server's address, for the HTTP session's route.
    QUrl baseUrl() const { return m_baseUrl; }
    /// The key the stand-in accepts: a test value for this run only, never shown.
    const QString& apiKey() const { return m_apiKey; }
    /// The stand-in's projects as islands.
    QList<DemoIsland> islands() const { return m_islands; }

    /// Brings the traffic up to now (as if it had been running for five minutes) and keeps adding the
    /// visitors that arrive from then on; returns once the stand-in has done the first part.
    void startLiveTraffic();
    /// Adds the events of the first visitor of the last five minutes and nothing more; false when the
    /// traffic brings nobody (or the stand-in does not answer).
    bool admitFirstVisitor();

    /// Closes the stand-in's input, its cue to end, and waits a little; kills it if it is still there.
    /// True when it ended by itself without error, or was not running.
    bool stop();

private:
    std::optional<QByteArray> readLine(int timeoutMs);
    std::optional<QJsonObject> request(const QByteArray& command);
    QString stopReason() const;
    bool readReadyLine(const QByteArray& line);
    void stopped();

    std::uint64_t m_seed;
    std::optional<double> m_visitorsPerMinute;
    QString m_program;
    QProcess m_process;
    QUrl m_baseUrl;
    QString m_apiKey;
    QList<DemoIsland> m_islands;
};

} // namespace tidewick
