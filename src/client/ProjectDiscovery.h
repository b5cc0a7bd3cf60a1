#pragma once

// The account's project list, for importing projects as islands.

#include "client/PostHogClientError.h"
#include "core/DiscoveredPostHogProject.h"
#include "core/Result.h"
#include "platform/TaskHandle.h"

#include <QList>
#include <QObject>

#include <functional>

namespace tidewick {

class HttpSession;
class SettingsStore;

class ProjectDiscovery : public QObject
{
public:
    using ProjectsResult = Result<QList<DiscoveredPostHogProject>, PostHogClientError>;

    /// Keeps the references, which must outlive the discovery.
    ProjectDiscovery(SettingsStore* settings, HttpSession* session, QObject* parent = nullptr);

    /// Lists the projects the API key can see (first page of 50); `done` gets them or the error.
    /// `done` may run before this returns when nothing needs to be sent.
    TaskHandle discoverProjects(std::function<void(ProjectsResult)> done);

private:
    SettingsStore* m_settings;
    HttpSession* m_session;
};

} // namespace tidewick
