#pragma once

// The service's cloud region. Its raw value is the API host name, which is what the settings persist;
// requests and web links reach it through PostHogInstance::cloud.

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

class QDebug;

namespace tidewick {

enum class PostHogHost
{
    us,
    eu
};

/// The region's API host name, e.g. "us.posthog.com".
QString rawValue(PostHogHost host);

/// The region whose host name is exactly `raw`, or nothing for any other text.
std::optional<PostHogHost> postHogHostFromRawValue(const QString& raw);

/// Every region in declaration order (us, eu).
QList<PostHogHost> allPostHogHosts();

/// Writes the raw value, for readable debug output.
QDebug operator<<(QDebug debug, PostHogHost host);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::PostHogHost)
