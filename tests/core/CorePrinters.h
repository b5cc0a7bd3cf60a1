/*
 * Gives GoogleTest one PrintTo overload for each core type below, and each streams the text that
 * test::debugText makes of the value. They are found by argument-dependent lookup, so they must
 * stay in the namespace of the types. The functions are inline, so several test sources can
 * include the header without defining them twice.
 */
#pragma once

// GoogleTest printers for the core records, so a failed comparison shows the values instead of
// their bytes. Any test that compares these types can include it.

#include "core/AppAccentColor.h"
#include "core/AppLandmarkStyle.h"
#include "core/ConnectionStatus.h"
#include "core/DiscoveredPostHogProject.h"
#include "core/MonitoredApp.h"
#include "core/NotchGeometry.h"
#include "core/NotchState.h"
#include "core/PanelScreenChoice.h"
#include "core/PlazaTheme.h"
#include "core/PostHogEvent.h"
#include "core/PostHogHost.h"
#include "core/Rect.h"

#include "support/QtPrinters.h"

#include <ostream>

namespace tidewick {

// A plain function wins over GoogleTest's own PrintTo template for the same argument, so no
// registration is needed.
inline void PrintTo(PostHogHost value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(PlazaTheme value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(AppAccentColor value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(AppLandmarkStyle value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const PanelScreenChoice& value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(NotchState value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const Rect& value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const NotchGeometry& value, std::ostream* os)
{
    *os << test::debugText(value);
}
// Used when a status itself is compared; a test that compares only titles has to add debugText to
// its message by hand.
inline void PrintTo(const ConnectionStatus& value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const PostHogEvent& value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const MonitoredApp& value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const DiscoveredPostHogProject& value, std::ostream* os)
{
    *os << test::debugText(value);
}

} // namespace tidewick
