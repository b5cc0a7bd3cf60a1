/*
 * Turns the property map of a running instance into printable text: short lines for a person or
 * one compact JSON line for a program. The constructor joins two maps keyed by island id, the
 * names and the live counts, into a list sorted by name that both outputs walk. The other figures
 * are read from the stored map when an output is built, and an absent property falls back to an
 * empty value there, so a partial map still gives a report.
 */
#include "shell/instance/StatusReport.h"

#include <QDBusArgument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

namespace tidewick {

namespace {

// A map inside a variant arrives from the bus still marshalled.
QVariantMap toMap(const QVariant& value)
{
    // A map that did not come off the bus takes the plain conversion below, and a missing property
    // gives an empty map.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

} // namespace

StatusReport::StatusReport(const QVariantMap& properties)
    : m_properties(properties)
{
    const QVariantMap counts = toMap(properties.value(QStringLiteral("LiveCountByIsland")));
    const QVariantMap names = toMap(properties.value(QStringLiteral("IslandNames")));
    // The names decide which islands appear: a name without a count shows 0 live, and a count
    // without a name is left out. Names {a: Home, b: Work} with counts {b: 2} give Home 0 and Work
    // 2.
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        m_islands.append({it.key(), it.value().toString(), counts.value(it.key()).toInt()});
    // Stable, so islands with equal names keep the id order in which the map was walked.
    std::stable_sort(m_islands.begin(), m_islands.end(),
        [](const Island& a, const Island& b) { return QString::localeAwareCompare(a.name, b.name) < 0; });
}

QString StatusReport::text() const
{
    QString text = QStringLiteral("Status: %1\nLive now: %2\n")
                       .arg(m_properties.value(QStringLiteral("Status")).toString())
                       .arg(m_properties.value(QStringLiteral("LiveCount")).toInt());
    for (const Island& island : m_islands)
        text += QStringLiteral("  %1: %2\n").arg(island.name).arg(island.live);
    const QString hidden = m_properties.value(QStringLiteral("PanelHidden")).toString();
    // The values are matched exactly; any other text, the empty one included, adds no line.
    if (hidden == QStringLiteral("forThirtyMinutes")) {
        text += QStringLiteral("Panel hidden until %1\n")
                    .arg(QLocale().toString(hiddenUntil().toLocalTime().time(), QLocale::ShortFormat));
    } else if (hidden == QStringLiteral("untilQuiet")) {
        text += QStringLiteral("Panel hidden until quiet\n");
    } else if (hidden == QStringLiteral("fullscreen")) {
        text += QStringLiteral("Panel hidden for a fullscreen window\n");
    }
    return text;
}

QString StatusReport::json() const
{
    QJsonArray islands;
    for (const Island& island : m_islands)
        islands.append(QJsonObject {{QStringLiteral("id"), island.id}, {QStringLiteral("name"), island.name},
            {QStringLiteral("live"), island.live}});
    const auto value = [this](const char* key) { return m_properties.value(QString::fromLatin1(key)); };
    // The local name hides the method, hence the explicit this->.
    const QDateTime hiddenUntil = this->hiddenUntil();
    const QJsonObject object {
        {QStringLiteral("running"), true},
        {QStringLiteral("status"), value("Status").toString()},
        {QStringLiteral("kind"), value("StatusKind").toString()},
        {QStringLiteral("configured"), value("Configured").toBool()},
        {QStringLiteral("live"), value("LiveCount").toInt()},
        {QStringLiteral("islands"), islands},
        {QStringLiteral("notch"), value("NotchState").toString()},
        {QStringLiteral("previewPinned"), value("PreviewPinned").toBool()},
        {QStringLiteral("panelHidden"), value("PanelHidden").toString()},
        {QStringLiteral("panelHiddenUntil"),
            hiddenUntil.isValid() ? QJsonValue(hiddenUntil.toString(Qt::ISODate)) : QJsonValue()},
        {QStringLiteral("version"), value("Version").toString()},
    };
    // Compact output has no line breaks and JSON escapes those inside names, so a report stays on
    // one line.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

QDateTime StatusReport::hiddenUntil() const
{
    const qlonglong seconds = m_properties.value(QStringLiteral("PanelHiddenUntil")).toLongLong();
    // Counted in seconds since 1970 in UTC, so 90 means 1970-01-01T00:01:30Z. A missing property
    // reads as 0 and gives the invalid date, which json() prints as null.
    return seconds > 0 ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC) : QDateTime();
}

QString StatusReport::notRunningJson()
{
    return QStringLiteral("{\"running\":false}\n");
}

} // namespace tidewick
