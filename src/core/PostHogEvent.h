#pragma once

// One live event as fetched from the service, and the texts and link every view presents it with.

#include "core/PostHogInstance.h"
#include "core/TimePoint.h"

#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

class QDebug;

namespace tidewick {

struct PostHogEvent
{
    QString id;
    QString appId;
    QString appName;
    QString projectId;
    QString eventName;
    TimePoint timestamp;
    QString distinctId;
    std::optional<QString> personId;
    std::optional<QString> pathname;
    std::optional<QString> currentURL;
    std::optional<QString> countryCode;
    std::optional<QString> os;
    std::optional<QString> deviceType;
    std::optional<QString> sessionId;
    bool isSimulated = false;

    /// A human name for the event kind: fixed names for the service's own events, tidied text otherwise.
    QString displayName() const;

    /// The page path of the event, taken from `pathname` or `currentURL`; "/" when neither has one.
    QString displayPath() const;

    /// The name of the system symbol image that stands for the event kind.
    QString symbolName() const;

    /// Where the visitor is and what they use, e.g. "🇺🇸 US · Mac OS X".
    QString metadataSummary() const;

    /// The web page of the visitor (or of the project's activity) on `instance`, or nothing without a project.
    /// The ids are each one path segment, so "/", "?" or "#" in outside data cannot reach another page.
    std::optional<QUrl> replayURL(const PostHogInstance& instance, const QString& fallbackProjectId) const;

    /// The flag of a two-letter country code, or the globe for anything else.
    static QString flagEmoji(const QString& countryCode);

    bool operator==(const PostHogEvent&) const = default;
};

/// Writes every field, for readable debug output.
QDebug operator<<(QDebug debug, const PostHogEvent& event);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::PostHogEvent)
