/*
 * Ties each cloud region to its host name, both ways. The reverse lookup compares rawValue over
 * allPostHogHosts, so a region left out of that list could be written as text but not read back.
 */
#include "core/PostHogHost.h"

#include <QDebug>

namespace tidewick {

QString rawValue(PostHogHost host)
{
    switch (host) {
    case PostHogHost::us:
        return QStringLiteral("us.posthog.com");
    case PostHogHost::eu:
        return QStringLiteral("eu.posthog.com");
    }
    return {};
}

std::optional<PostHogHost> postHogHostFromRawValue(const QString& raw)
{
    for (PostHogHost host : allPostHogHosts()) {
        if (rawValue(host) == raw)
            return host;
    }
    return std::nullopt;
}

QList<PostHogHost> allPostHogHosts()
{
    return {PostHogHost::us, PostHogHost::eu};
}

QDebug operator<<(QDebug debug, PostHogHost host)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "PostHogHost(" << rawValue(host) << ')';
    return debug;
}

} // namespace tidewick
