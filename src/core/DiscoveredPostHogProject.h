#pragma once

// A project listed by the account's project list, offered by the import as a new island.

#include <QMetaType>
#include <QString>

class QDebug;

namespace tidewick {

struct DiscoveredPostHogProject
{
    QString id;
    QString name;

    bool operator==(const DiscoveredPostHogProject&) const = default;
};

/// Writes id and name, for readable debug output.
QDebug operator<<(QDebug debug, const DiscoveredPostHogProject& project);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::DiscoveredPostHogProject)
