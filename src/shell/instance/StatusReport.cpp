#include "shell/instance/StatusReport.h"

#include <QDBusArgument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tidewick {

namespace {

// A map inside a variant arrives from the bus still marshalled.
QVariantMap toMap(const QVariant& value)
{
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
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        m_islands.append({it.key(), it.value().toString(), counts.value(it.key()).toInt()});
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
    return text;
}

QString StatusReport::json() const
{
    QJsonArray islands;
    for (const Island& island : m_islands)
        islands.append(QJsonObject {{QStringLiteral("id"), island.id}, {QStringLiteral("name"), island.name},
            {QStringLiteral("live"), island.live}});
    const auto value = [this](const char* key) { return m_properties.value(QString::fromLatin1(key)); };
    const QJsonObject object {
        {QStringLiteral("running"), true},
        {QStringLiteral("status"), value("Status").toString()},
        {QStringLiteral("kind"), value("StatusKind").toString()},
        {QStringLiteral("configured"), value("Configured").toBool()},
        {QStringLiteral("live"), value("LiveCount").toInt()},
        {QStringLiteral("islands"), islands},
        {QStringLiteral("notch"), value("NotchState").toString()},
        {QStringLiteral("previewPinned"), value("PreviewPinned").toBool()},
        {QStringLiteral("version"), value("Version").toString()},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

QString StatusReport::notRunningJson()
{
    return QStringLiteral("{\"running\":false}\n");
}

} // namespace tidewick
