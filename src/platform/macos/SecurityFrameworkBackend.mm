#include "platform/macos/SecurityFrameworkBackend.h"

#include <QString>

#import <Foundation/Foundation.h>
#import <Security/Security.h>

namespace tidewick {

namespace {

NSMutableDictionary* baseQuery(const QString& service, const QString& account)
{
    // Autoreleased, so the same code is right with and without ARC.
    return [NSMutableDictionary dictionaryWithDictionary:@{
        (__bridge id)kSecClass : (__bridge id)kSecClassGenericPassword,
        (__bridge id)kSecAttrService : service.toNSString(),
        (__bridge id)kSecAttrAccount : account.toNSString(),
    }];
}

} // namespace

int32_t SecurityFrameworkBackend::update(const QString& service, const QString& account, const QByteArray& data)
{
    @autoreleasepool {
        NSDictionary* changes = @{(__bridge id)kSecValueData : data.toNSData()};
        return SecItemUpdate((__bridge CFDictionaryRef)baseQuery(service, account), (__bridge CFDictionaryRef)changes);
    }
}

int32_t SecurityFrameworkBackend::add(const QString& service, const QString& account, const QByteArray& data)
{
    @autoreleasepool {
        NSMutableDictionary* query = baseQuery(service, account);
        query[(__bridge id)kSecValueData] = data.toNSData();
        query[(__bridge id)kSecAttrAccessible] = (__bridge id)kSecAttrAccessibleAfterFirstUnlock;
        return SecItemAdd((__bridge CFDictionaryRef)query, nullptr);
    }
}

int32_t SecurityFrameworkBackend::copyMatching(const QString& service, const QString& account,
                                               std::optional<QByteArray>* data)
{
    if (data)
        data->reset();
    @autoreleasepool {
        NSMutableDictionary* query = baseQuery(service, account);
        query[(__bridge id)kSecReturnData] = @YES;
        query[(__bridge id)kSecMatchLimit] = (__bridge id)kSecMatchLimitOne;
        CFTypeRef result = nullptr;
        const OSStatus status = SecItemCopyMatching((__bridge CFDictionaryRef)query, &result);
        if (status == errSecSuccess && result && CFGetTypeID(result) == CFDataGetTypeID() && data)
            *data = QByteArray::fromNSData((__bridge NSData*)result);
        if (result)
            CFRelease(result);
        return status;
    }
}

int32_t SecurityFrameworkBackend::remove(const QString& service, const QString& account)
{
    @autoreleasepool {
        return SecItemDelete((__bridge CFDictionaryRef)baseQuery(service, account));
    }
}

QString SecurityFrameworkBackend::messageForStatus(int32_t status) const
{
    CFStringRef message = SecCopyErrorMessageString(status, nullptr);
    if (!message)
        return {};
    const QString text = QString::fromCFString(message);
    CFRelease(message);
    return text;
}

std::shared_ptr<SecretBackend> createSystemSecretBackend()
{
    return std::make_shared<SecurityFrameworkBackend>();
}

} // namespace tidewick
