#pragma once

// One value for each tab of the expanded panel, looked up by the tab itself, so no caller turns a tab
// into an index of its own.

#include "views/ExpandedTab.h"

#include <array>
#include <cstddef>

namespace tidewick {

template <typename T>
class PerTab
{
public:
    T& operator[](ExpandedTab tab) { return m_values[index(tab)]; }
    const T& operator[](ExpandedTab tab) const { return m_values[index(tab)]; }

private:
    static std::size_t index(ExpandedTab tab) { return tab == ExpandedTab::diorama ? 0 : 1; }

    std::array<T, allExpandedTabs().size()> m_values {};
};

} // namespace tidewick
