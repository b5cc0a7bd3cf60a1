#pragma once

// The tint of an event kind, shared by the compact bar's symbol and the feed rows.

#include "core/PostHogEvent.h"

#include <QColor>

namespace tidewick {

/// Blue for page views, red for rage clicks and exceptions, violet for autocaptured interactions and
/// green for everything else, chosen by the exact event name.
QColor accentColor(const PostHogEvent& event);

} // namespace tidewick
