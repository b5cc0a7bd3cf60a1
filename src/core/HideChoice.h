#pragma once

// How long the person asked the notch panel to stay out of sight: for half an hour, or until the
// visitors who are there now have gone.

#include <QString>

namespace tidewick {

enum class HideChoice
{
    forThirtyMinutes,
    untilQuiet
};

/// How long forThirtyMinutes hides the panel.
inline constexpr double hideForSeconds = 30 * 60;

/// The words of the menu item that makes `choice`, the same under the hide button and in the tray's menu.
QString hideChoiceTitle(HideChoice choice);

} // namespace tidewick
