/*
 * Checks the menu title of each status, and that two statuses are equal only when both kind and
 * payload match. Titles show a clock time that depends on process-wide state, the default QLocale
 * and the TZ variable, so the tests run in a fixture that sets both and restores them afterwards.
 */
#include "core/ConnectionStatus.h"

#include "core/CorePrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>

using namespace tidewick;
using namespace std::chrono;

namespace {

// Pins the locale and the time zone the titles are rendered in, and puts the user's back afterwards.
class ConnectionStatusTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_savedLocale = QLocale();
        m_savedTz = qgetenv("TZ");
        // qgetenv gives an empty array both for an unset TZ and for an empty one, and the two can
        // select different zones, so whether it was set is kept apart.
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        // Half an hour off UTC, so a title that ignored the local zone would show another time.
        setTimeZone("Asia/Kolkata");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void TearDown() override
    {
        QLocale::setDefault(m_savedLocale);
        if (m_hadTz)
            qputenv("TZ", m_savedTz);
        else
            qunsetenv("TZ");
        tzset();
    }

    static void setTimeZone(const char* zone)
    {
        qputenv("TZ", zone);
        // Changing the variable does not by itself update the zone data the C library holds; tzset
        // reads TZ again.
        tzset();
    }

    // 2024-03-05 08:35:42.123456 UTC, i.e. 14:05 in Kolkata.
    static TimePoint sample()
    {
        // The seconds are not zero on purpose: the local time is 14:05:42, and the titles must
        // show 14:05, where rounding to the nearest minute would give 14:06.
        return sys_days(year(2024) / 3 / 5) + hours(8) + minutes(35) + seconds(42) + microseconds(123456);
    }

private:
    QLocale m_savedLocale;
    QByteArray m_savedTz;
    bool m_hadTz = false;
};

} // namespace

TEST_F(ConnectionStatusTest, MenuTitleOfEachCase)
{
    // The rate-limited row is five minutes after the sample, hence 2:10 PM. An error with an empty
    // message keeps its prefix, trailing space included.
    const struct
    {
        ConnectionStatus status;
        QString title;
    } rows[] = {
        {ConnectionStatus::connected(sample()), QStringLiteral("Connected \u00B7 2:05 PM")},
        {ConnectionStatus::rateLimited(sample() + minutes(5)), QStringLiteral("Rate Limited \u00B7 retrying 2:10 PM")},
        {ConnectionStatus::error(QStringLiteral("Invalid API key")), QStringLiteral("Error: Invalid API key")},
        {ConnectionStatus::error(QString()), QStringLiteral("Error: ")},
        {ConnectionStatus::unconfigured(), QStringLiteral("Not Configured \u2014 Open Settings")},
        {ConnectionStatus::connecting(), QStringLiteral("Connecting to PostHog\u2026")},
        {ConnectionStatus::pausedSleeping(), QStringLiteral("Paused (Display Asleep)")},
        {ConnectionStatus::simulated(), QStringLiteral("Simulation Mode")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.status.menuTitle(), row.title) << test::debugText(row.status);
}

TEST_F(ConnectionStatusTest, TimeFollowsTheUserLocaleAndZone)
{
    // Locale and zone change one at a time. German turns 2:05 PM into 14:05 with the zone
    // untouched; UTC then takes off five and a half hours and gives 08:35 in the same 24-hour
    // form.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ConnectionStatus::connected(sample()).menuTitle(), QStringLiteral("Connected \u00B7 14:05"));

    setTimeZone("UTC");
    EXPECT_EQ(ConnectionStatus::connected(sample()).menuTitle(), QStringLiteral("Connected \u00B7 08:35"));
}

TEST_F(ConnectionStatusTest, EqualityIsExactOnKindAndPayload)
{
    const TimePoint t = sample();
    // Same printed minute, one microsecond apart: still different statuses.
    EXPECT_EQ(ConnectionStatus::connected(t).menuTitle(), ConnectionStatus::connected(t + microseconds(1)).menuTitle());
    EXPECT_NE(ConnectionStatus::connected(t), ConnectionStatus::connected(t + microseconds(1)));
    EXPECT_EQ(ConnectionStatus::connected(t), ConnectionStatus::connected(t));

    // Both carry the same instant, so only the kind can tell them apart.
    EXPECT_NE(ConnectionStatus::connected(t), ConnectionStatus::rateLimited(t));
    EXPECT_NE(ConnectionStatus::rateLimited(t), ConnectionStatus::rateLimited(t + seconds(1)));
    EXPECT_NE(ConnectionStatus::error(QStringLiteral("a")), ConnectionStatus::error(QStringLiteral("A")));
    // An error without text is still an error and must not compare equal to a status that has no
    // payload.
    EXPECT_NE(ConnectionStatus::error(QString()), ConnectionStatus::unconfigured());
    EXPECT_NE(ConnectionStatus::unconfigured(), ConnectionStatus::simulated());
    EXPECT_EQ(ConnectionStatus(), ConnectionStatus::unconfigured());
}
