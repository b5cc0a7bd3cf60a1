#pragma once

// The state of the connection to the service, as the polling engine last set it and the menu and
// settings window show it. Only the payload of the current kind is kept, so equality is exact.

#include "core/TimePoint.h"

#include <QMetaType>
#include <QString>

class QDebug;

namespace tidewick {

class ConnectionStatus
{
public:
    enum class Kind
    {
        connected,
        rateLimited,
        error,
        unconfigured,
        connecting,
        pausedSleeping,
        simulated
    };

    /// A default status is `unconfigured`, the state before any settings are known.
    ConnectionStatus() = default;

    /// The last poll succeeded at `lastUpdated`, with `failingIslands` of `islandCount` islands failing.
    static ConnectionStatus connected(TimePoint lastUpdated, int failingIslands = 0, int islandCount = 0);
    /// The service refused with HTTP 429; polling resumes at `retryAt`, keeping under `queriesPerHour`
    /// from then on (0 when no such figure is known).
    static ConnectionStatus rateLimited(TimePoint retryAt, int queriesPerHour = 0);
    /// The last poll failed with `message`.
    static ConnectionStatus error(QString message);
    /// No enabled island or no API key.
    static ConnectionStatus unconfigured();
    /// The first poll after configuration is under way.
    static ConnectionStatus connecting();
    /// The display or the system sleeps; polling is paused.
    static ConnectionStatus pausedSleeping();
    /// Reserved for a simulation mode; nothing in the program sets it.
    static ConnectionStatus simulated();

    /// Which case this status is.
    Kind kind() const { return m_kind; }
    /// The time of the last successful poll; the epoch unless the kind is `connected`.
    TimePoint lastUpdated() const { return m_lastUpdated; }
    /// When polling resumes; the epoch unless the kind is `rateLimited`.
    TimePoint retryAt() const { return m_retryAt; }
    /// The failure message; empty unless the kind is `error`.
    QString message() const { return m_message; }
    /// Islands whose last poll failed while others answered; 0 unless the kind is `connected`.
    int failingIslands() const { return m_failingIslands; }
    /// The islands of that poll; 0 unless the kind is `connected`.
    int islandCount() const { return m_islandCount; }
    /// The queries an hour polling keeps under after the refusal; 0 unless the kind is `rateLimited`.
    int queriesPerHour() const { return m_queriesPerHour; }

    /// The text of the first, disabled item of the menu bar menu, with times in the user's locale and zone.
    QString menuTitle() const;

    bool operator==(const ConnectionStatus&) const = default;

private:
    explicit ConnectionStatus(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind = Kind::unconfigured;
    TimePoint m_lastUpdated;
    TimePoint m_retryAt;
    QString m_message;
    int m_failingIslands = 0;
    int m_islandCount = 0;
    int m_queriesPerHour = 0;
};

/// Writes the kind and its payload, for readable debug output.
QDebug operator<<(QDebug debug, const ConnectionStatus& status);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::ConnectionStatus)
