#pragma once

// Where the service is reached: a cloud region's host, always over https, or a self-hosted instance
// at an address the person gave. Every request and web link is built from it part by part with QUrl,
// so nothing typed into the address or into a project id can become a path, a query, credentials or
// another host.

#include "core/PostHogHost.h"
#include "core/Result.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace tidewick {

class PostHogInstance
{
public:
    /// The cloud `region`, at https://<its host>.
    static PostHogInstance cloud(PostHogHost region);

    /// The self-hosted instance at `address` as a person typed it, or why it cannot be one, in a sentence
    /// to show next to the field. Accepted: an https address, or an http one on this computer only
    /// (localhost, 127.0.0.0/8, ::1), since the API key travels in every request; no scheme means https.
    /// Refused: credentials, a query or fragment, and any path but a final "/" (the service's pages and
    /// API live at the root of its host, and a pasted page address must not quietly become the base).
    static Result<PostHogInstance, QString> selfHosted(const QString& address);

    /// The cloud region, or nothing for a self-hosted instance.
    std::optional<PostHogHost> region() const { return m_region; }

    /// The address in its one normal form: scheme, host, and the port unless it is the scheme's own; no
    /// slash at the end ("https://posthog.example.com", "http://127.0.0.1:8010").
    QString address() const;

    /// The address of the path made of `segments`, each percent-encoded into exactly one segment, with a
    /// final slash when `trailingSlash`, and `query`. No value when a segment is empty, "." or "..", which
    /// would not stay one segment of their own.
    std::optional<QUrl> url(const QStringList& segments, bool trailingSlash = false, const QUrlQuery& query = {}) const;

    bool operator==(const PostHogInstance&) const = default;

private:
    PostHogInstance(QString scheme, QString host, int port, std::optional<PostHogHost> region);

    QString m_scheme;
    QString m_host;
    int m_port = -1;
    std::optional<PostHogHost> m_region;
};

} // namespace tidewick
