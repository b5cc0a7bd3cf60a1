#pragma once

// The tabs of the settings window, in the order they are shown.

namespace tidewick {

enum class SettingsTab
{
    general,
    islands,
    filters
};

} // namespace tidewick
