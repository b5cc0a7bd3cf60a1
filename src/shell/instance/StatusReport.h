#pragma once

// What `tidewick --status` prints, from the running instance's bus properties: a few lines for a
// person, or one JSON object per line for a status bar or a script.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace tidewick {

class StatusReport
{
public:
    /// Reads the properties as the bus delivers them (nested maps may still be in wire form).
    explicit StatusReport(const QVariantMap& properties);

    /// "Status: …", "Live now: N", one line per island and, while the panel is hidden, "Panel hidden …".
    QString text() const;
    /// One line: {"running":true,"status":…,"kind":…,"configured":…,"live":N,"islands":[{"id","name","live"}],
    /// "notch":…,"previewPinned":…,"panelHidden":…,"panelHiddenUntil":ISO 8601 or null,"version":…}.
    QString json() const;
    /// The JSON line when no instance runs: {"running":false}.
    static QString notRunningJson();

private:
    /// The end of a hiding for 30 minutes, invalid for any other.
    QDateTime hiddenUntil() const;

    struct Island
    {
        QString id;
        QString name;
        int live = 0;
    };

    QVariantMap m_properties;
    QList<Island> m_islands;
};

} // namespace tidewick
