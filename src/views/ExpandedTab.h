#pragma once

// Which content the expanded notch panel shows below its header.

#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

namespace tidewick {

enum class ExpandedTab
{
    diorama,
    feed
};

/// Both tabs, in the order their pills stand.
constexpr std::array<ExpandedTab, 2> allExpandedTabs()
{
    return {ExpandedTab::diorama, ExpandedTab::feed};
}

/// The tab's raw value: "diorama" or "feed".
QString rawValue(ExpandedTab tab);

/// The tab whose raw value is exactly `raw`, or nothing for any other text.
std::optional<ExpandedTab> expandedTabFromRawValue(const QString& raw);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::ExpandedTab)
