#include "platform/macos/ServiceManagementLoginItem.h"

#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

namespace tidewick {

bool ServiceManagementLoginItem::runsFromInstalledLocation() const
{
    @autoreleasepool {
        return [[[[NSBundle mainBundle] bundleURL] pathExtension] isEqualToString:@"app"];
    }
}

bool ServiceManagementLoginItem::isEnabled() const
{
    @autoreleasepool {
        // Not registered, requires approval and not found all mean the program will not start at login.
        return [SMAppService mainAppService].status == SMAppServiceStatusEnabled;
    }
}

std::optional<QString> ServiceManagementLoginItem::setEnabled(bool enabled)
{
    @autoreleasepool {
        NSError* error = nil;
        SMAppService* service = [SMAppService mainAppService];
        const BOOL ok = enabled ? [service registerAndReturnError:&error] : [service unregisterAndReturnError:&error];
        if (ok)
            return std::nullopt;
        return QString::fromNSString(error.localizedDescription);
    }
}

std::shared_ptr<LoginItem> createSystemLoginItem()
{
    return std::make_shared<ServiceManagementLoginItem>();
}

} // namespace tidewick
