/*
 * Builds a status through one factory per kind, then turns it into the menu line or a debug line
 * by switching on that kind. Fields that do not belong to the kind stay at their defaults, and the
 * member-wise comparison relies on this. A count of 0 means there is nothing to report, and both
 * texts then leave that part out. The menu shows the local time of day, while the debug line
 * writes the instant with microseconds.
 */
#include "core/ConnectionStatus.h"

#include "core/TimePointText.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>

namespace tidewick {

namespace {

// Time of day only: the menu is read within minutes of the instant, so a date would be noise.
QString timeOfDay(TimePoint t)
{
    // The change to local time must come before time(), because a bare time of day has no zone to
    // convert from.
    return QLocale().toString(toDateTime(t).toLocalTime().time(), QLocale::ShortFormat);
}

const char* kindName(ConnectionStatus::Kind kind)
{
    switch (kind) {
    case ConnectionStatus::Kind::connected:
        return "connected";
    case ConnectionStatus::Kind::rateLimited:
        return "rateLimited";
    case ConnectionStatus::Kind::error:
        return "error";
    case ConnectionStatus::Kind::unconfigured:
        return "unconfigured";
    case ConnectionStatus::Kind::connecting:
        return "connecting";
    case ConnectionStatus::Kind::pausedSleeping:
        return "pausedSleeping";
    case ConnectionStatus::Kind::simulated:
        return "simulated";
    }
    // Keeps the debug output readable for a number that matches no kind. The results are string
    // literals, so the pointer stays valid.
    return "?";
}

} // namespace

ConnectionStatus ConnectionStatus::connected(TimePoint lastUpdated, int failingIslands, int islandCount)
{
    ConnectionStatus status(Kind::connected);
    status.m_lastUpdated = lastUpdated;
    // Only a failure is worth carrying: a healthy poll reads the same whatever the island count.
    if (failingIslands > 0) {
        status.m_failingIslands = failingIslands;
        status.m_islandCount = islandCount;
    }
    // With no failures the count passed in is dropped: connected(t, 0, 5) equals connected(t), and
    // its islandCount() is 0.
    return status;
}

ConnectionStatus ConnectionStatus::rateLimited(TimePoint retryAt, int queriesPerHour)
{
    ConnectionStatus status(Kind::rateLimited);
    status.m_retryAt = retryAt;
    // A negative figure becomes 0, the value for "not known", so the texts and the comparison have
    // one such case to deal with.
    status.m_queriesPerHour = std::max(queriesPerHour, 0);
    return status;
}

ConnectionStatus ConnectionStatus::error(QString message)
{
    ConnectionStatus status(Kind::error);
    status.m_message = std::move(message);
    return status;
}

ConnectionStatus ConnectionStatus::unconfigured()
{
    return ConnectionStatus(Kind::unconfigured);
}

ConnectionStatus ConnectionStatus::connecting()
{
    return ConnectionStatus(Kind::connecting);
}

ConnectionStatus ConnectionStatus::pausedSleeping()
{
    return ConnectionStatus(Kind::pausedSleeping);
}

ConnectionStatus ConnectionStatus::simulated()
{
    return ConnectionStatus(Kind::simulated);
}

QString ConnectionStatus::menuTitle() const
{
    switch (m_kind) {
    case Kind::connected: {
        QString title = QStringLiteral("Connected \u00B7 ") + timeOfDay(m_lastUpdated);
        // With 2 failures among 5 islands this adds "2 of 5 islands failing" after the time.
        if (m_failingIslands > 0)
            title += QStringLiteral(" \u00B7 %1 of %2 islands failing").arg(m_failingIslands).arg(m_islandCount);
        return title;
    }
    case Kind::rateLimited: {
        QString title = QStringLiteral("Rate Limited \u00B7 retrying ") + timeOfDay(m_retryAt);
        if (m_queriesPerHour > 0)
            title += QStringLiteral(" \u00B7 under %1 queries an hour").arg(m_queriesPerHour);
        return title;
    }
    case Kind::error:
        // Joined on rather than filled in with arg(), so a "%1" inside the message is shown as it
        // is.
        return QStringLiteral("Error: ") + m_message;
    case Kind::unconfigured:
        return QStringLiteral("Not Configured \u2014 Open Settings");
    case Kind::connecting:
        return QStringLiteral("Connecting to PostHog\u2026");
    case Kind::pausedSleeping:
        return QStringLiteral("Paused (Display Asleep)");
    case Kind::simulated:
        return QStringLiteral("Simulation Mode");
    }
    // Reached only by a value outside the enum, which gives an empty title.
    return {};
}

QDebug operator<<(QDebug debug, const ConnectionStatus& status)
{
    QDebugStateSaver saver(debug);
    // With automatic spaces off, each part below brings its own ", ". Quoting is left as the
    // caller has it, so by default the error message stands in quotation marks and its end is
    // clear.
    debug.nospace() << "ConnectionStatus(" << kindName(status.kind());
    switch (status.kind()) {
    case ConnectionStatus::Kind::connected:
        debug << ", " << isoTextWithMicroseconds(status.lastUpdated());
        if (status.failingIslands() > 0)
            debug << ", " << status.failingIslands() << " of " << status.islandCount() << " failing";
        break;
    case ConnectionStatus::Kind::rateLimited:
        debug << ", " << isoTextWithMicroseconds(status.retryAt());
        if (status.queriesPerHour() > 0)
            debug << ", under " << status.queriesPerHour() << " an hour";
        break;
    case ConnectionStatus::Kind::error:
        debug << ", " << status.message();
        break;
    // The remaining kinds carry no payload, so their name alone is the whole text.
    default:
        break;
    }
    debug << ')';
    return debug;
}

} // namespace tidewick
