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

    bool areScreensAsleep() const override { return m_screensAsleep; }
    /// What the platform would answer when asked whether the displays are dark.
    void setScreensAsleep(bool asleep) { m_screensAsleep = asleep; }

    bool isAskingScreenState() const override { return m_asking; }
    /// Whether the platform's first answer about the displays is still to come.
    void setAskingScreenState(bool asking) { m_asking = asking; }

private:
    bool m_screensAsleep = false;
    bool m_asking = false;
};

} // namespace tidewick
