#pragma once

// Launch at login on macOS: the login-item service of the main application (SMAppService). Only a copy
// running from an application bundle registers.

#include "platform/LoginItem.h"

namespace tidewick {

class ServiceManagementLoginItem : public LoginItem
{
public:
    bool runsFromInstalledLocation() const override;
    bool isEnabled() const override;
    std::optional<QString> setEnabled(bool enabled) override;
};

} // namespace tidewick
