/*
 * Fetches a paged project list with the API key and delivers either the gathered projects or the
 * first error. discoverProjects() checks the key, instance, URL and header before anything is
 * sent, then puts the run's state in a shared Listing. fetchPage() sends one request and, from its
 * reply, either delivers or calls itself for the next link, so pages are fetched strictly one
 * after another. Reaching the page cap or a page already visited ends the run as a success with
 * what was gathered so far.
 */
#include "client/ProjectDiscovery.h"

#include "client/HogQLQuery.h"
#include "client/ProjectsResponse.h"
#include "client/ReceivedReply.h"
#include "client/ReplyReading.h"
#include "platform/HttpSession.h"
#include "settings/SettingsStore.h"

#include <QNetworkRequest>
#include <QSet>

namespace tidewick {

namespace {

// Where a request for `url` really goes, as far as who receives the key is concerned.
bool sameDestination(const HttpSession& session, const QUrl& a, const QUrl& b)
{
    const QUrl x = session.routedUrl(a);
    const QUrl y = session.routedUrl(b);
    // A missing port is filled in from the scheme, so https without a port matches https with port
    // 443, while the same host under http does not match.
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == QLatin1String("https") ? 443 : 80; };
    return x.scheme() == y.scheme() && x.host().compare(y.host(), Qt::CaseInsensitive) == 0
        && x.port(defaultPort(x)) == y.port(defaultPort(y));
}

} // namespace

// State that the pages of one run share: what each request needs, what has been gathered and where
// the result goes. The pending reply's callback holds it through a shared_ptr, which keeps it
// alive between pages.
struct ProjectDiscovery::Listing
{
    TaskHandle task;
    QByteArray authorization;
    QUrl firstPage;
    QList<DiscoveredPostHogProject> projects;
    // Ids already in `projects`, so duplicates are found without searching the list and its order
    // is kept.
    QSet<QString> ids;
    // Pages asked for so far; it reveals a link that leads back, and its size is the page count
    // held against mostPages.
    QSet<QUrl> visited;
    std::function<void(ProjectsResult)> deliver;
};

ProjectDiscovery::ProjectDiscovery(SettingsStore* settings, HttpSession* session, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_session(session)
    , m_logger(QStringLiteral("PostHogClient"))
{ }

TaskHandle ProjectDiscovery::discoverProjects(std::function<void(ProjectsResult)> done)
{
    const TaskHandle task = TaskHandle::create();
    // The task is finished before `done` runs, so it is over by the time the caller acts on the
    // result. An empty `done` is allowed.
    const auto deliver = [task, done = std::move(done)](ProjectsResult result) {
        task.finish();
        if (done)
            done(std::move(result));
    };

    // Trimming makes a key of nothing but spaces count as missing.
    const QString key = m_settings->apiKey().trimmed();
    if (key.isEmpty()) {
        deliver(ProjectsResult::failure(PostHogClientError::missingConfiguration()));
        return task;
    }
    const Result<PostHogInstance, QString> instance = m_settings->instance();
    if (!instance) {
        deliver(ProjectsResult::failure(PostHogClientError::unusableAddress(instance.error())));
        return task;
    }
    const std::optional<QUrl> url = projectsURL(instance.value());
    if (!url) {
        deliver(ProjectsResult::failure(PostHogClientError::invalidURL()));
        return task;
    }

    // Built once, before the first request, and reused for every page.
    const std::optional<QByteArray> authorization = bearerAuthorization(key);
    if (!authorization) {
        deliver(ProjectsResult::failure(PostHogClientError::malformedKey()));
        return task;
    }

    auto listing = std::make_shared<Listing>();
    listing->task = task;
    listing->authorization = *authorization;
    listing->firstPage = *url;
    listing->deliver = deliver;
    fetchPage(listing, *url);
    return task;
}

void ProjectDiscovery::fetchPage(const std::shared_ptr<Listing>& listing, const QUrl& url)
{
    // Recorded before the reply arrives, so a page whose next link names itself is recognised.
    listing->visited.insert(url);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", listing->authorization);
    QNetworkReply* reply = m_session->send(request, "GET");

    // Each page's reply runs under a task of its own inside the listing's, which cancelling the listing
    // cancels; the listing's task is finished by `deliver` only.
    const TaskHandle page = TaskHandle::create();
    listing->task.adopt(page);
    awaitReply(this, page, reply, [this, listing, url](const ReceivedReply& received) {
        const auto fail
            = [&listing](PostHogClientError error) { listing->deliver(ProjectsResult::failure(std::move(error))); };
        // The checks run from the outside in, so the body is decoded only once the request, the
        // transport and the reply's status have passed.
        if (received.failure)
            return fail(*received.failure);
        if (received.transportFailed)
            return fail(PostHogClientError::transportFailure(received.networkErrorCode, received.transportDescription));
        if (const auto error
            = projectsReplyError(received.hasHttpStatus, received.statusCode, received.retryAfter, received.body))
            return fail(*error);
        auto decoded = decodeProjectsResponse(received.body);
        if (!decoded.ok())
            return fail(PostHogClientError::decodingError(decoded.error()));

        // A project the list moved between two pages is listed once.
        for (DiscoveredPostHogProject& project : decoded.value().projects) {
            if (!listing->ids.contains(project.id)) {
                listing->ids.insert(project.id);
                listing->projects.append(std::move(project));
            }
        }
        if (!decoded.value().next)
            return listing->deliver(ProjectsResult::success(listing->projects));

        // The key goes with every page, so a page is asked for only where the first one was.
        const QUrl next = url.resolved(QUrl(*decoded.value().next, QUrl::StrictMode));
        // Compared with the first page and not the current one, so a chain of links cannot drift
        // away step by step. A relative link was resolved against the page that carried it.
        if (!next.isValid() || !sameDestination(*m_session, next, listing->firstPage)) {
            return fail(PostHogClientError::decodingError(
                QStringLiteral("The project list's next page is on another server; it was not followed.")));
        }
        // With a cap of 20, the twentieth page is already in `visited` when its reply is handled,
        // so no twenty-first request goes out. Only a list cut by the cap is logged; a link back
        // to a visited page ends the run quietly.
        if (listing->visited.contains(next) || listing->visited.size() >= mostPages) {
            if (!listing->visited.contains(next))
                m_logger.info(QStringLiteral("The project list goes on past %1 pages; listing its first %2 projects.")
                                  .arg(mostPages)
                                  .arg(listing->projects.size()));
            return listing->deliver(ProjectsResult::success(listing->projects));
        }
        fetchPage(listing, next);
    });
}

} // namespace tidewick
