#pragma once

// A monitor that never hears anything: for tests, which emit its signals by hand, and for
// platforms without sleep notifications.

#include "platform/SleepWakeMonitor.h"

namespace tidewick {

class NullSleepWakeMonitor : public SleepWakeMonitor
{
    Q_OBJECT

public:
    /// A silent monitor; its signals fire only when someone emits them.
    explicit NullSleepWakeMonitor(QObject* parent = nullptr);
};

} // namespace tidewick
