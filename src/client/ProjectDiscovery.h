#pragma once

// The account's project list, for importing projects as islands: every page of it, following the
// service's "next" links up to a cap, and never to another server than the first page came from.

#include "client/PostHogClientError.h"
#include "core/DiscoveredPostHogProject.h"
#include "core/Result.h"
#include "platform/Logger.h"
#include "platform/TaskHandle.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace tidewick {

class HttpSession;
class SettingsStore;

class ProjectDiscovery : public QObject
{
public:
    using ProjectsResult = Result<QList<DiscoveredPostHogProject>, PostHogClientError>;

    /// Pages followed at most: 20 pages of 50 are 1,000 projects, more than an organisation imports as
    /// islands; a list that goes on is cut there (and the log says so) rather than followed forever.
    static constexpr int mostPages = 20;

    /// Keeps the references, which must outlive the discovery.
    ProjectDiscovery(SettingsStore* settings, HttpSession* session, QObject* parent = nullptr);

    /// Lists the projects the API key can see, page after page; `done` gets them or the first error.
    /// `done` may run before this returns when nothing needs to be sent.
    TaskHandle discoverProjects(std::function<void(ProjectsResult)> done);

private:
    struct Listing;

    void fetchPage(const std::shared_ptr<Listing>& listing, const QUrl& url);

    SettingsStore* m_settings;
    HttpSession* m_session;
    Logger m_logger;
};

} // namespace tidewick
