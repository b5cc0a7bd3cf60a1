#pragma once

// The outside-click monitor of a platform that cannot see clicks in other programs: it never starts,
// so only Escape and the panel's own events dismiss the expanded panel.

#include "platform/OutsideClickMonitor.h"

namespace tidewick {

class NullOutsideClickMonitor : public OutsideClickMonitor
{
    Q_OBJECT

public:
    using OutsideClickMonitor::OutsideClickMonitor;

    bool start() override;
    void stop() override;
    bool isRunning() const override;
};

} // namespace tidewick
