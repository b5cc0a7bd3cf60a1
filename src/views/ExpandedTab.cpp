/*
 * Turns a tab into its text form and back; parsing compares against rawValue() for each tab, so
 * the names are spelled in one place.
 */
#include "views/ExpandedTab.h"

namespace tidewick {

QString rawValue(ExpandedTab tab)
{
    switch (tab) {
    case ExpandedTab::diorama:
        return QStringLiteral("diorama");
    case ExpandedTab::feed:
        return QStringLiteral("feed");
    }
    return {};
}

std::optional<ExpandedTab> expandedTabFromRawValue(const QString& raw)
{
    for (ExpandedTab tab : allExpandedTabs()) {
        if (raw == rawValue(tab))
            return tab;
    }
    return std::nullopt;
}

} // namespace tidewick
