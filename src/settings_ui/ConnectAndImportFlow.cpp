/*
 * Runs project discovery and then a connection test as a chain of client callbacks that share one
 * run handle. start() leads to afterDiscovery() and, if the store is configured by then, to
 * afterTest(); each path ends in finish(), which alone clears the busy state that start() set.
 * Each callback first checks that the flow still exists and that its run is active, so a late
 * answer changes nothing.
 */
#include "settings_ui/ConnectAndImportFlow.h"

#include "settings/SettingsStore.h"

#include <QPointer>

#include <utility>

namespace tidewick {

ConnectAndImportFlow::ConnectAndImportFlow(SettingsStore* settings, PostHogClient* client, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_client(client)
{ }

ConnectAndImportFlow::~ConnectAndImportFlow()
{
    m_run.cancel();
}

bool ConnectAndImportFlow::start(SettingsTab origin)
{
    if (m_isBusy)
        return false;
    // Stored before the signals below go out, so a listener that reads origin() already gets the
    // new tab.
    m_origin = origin;
    setBusy(true);
    setFeedback(std::nullopt);

    const TaskHandle run = TaskHandle::create();
    // Kept as a member before the request is sent, because the destructor cancels the run through
    // it.
    m_run = run;
    const QPointer<ConnectAndImportFlow> self(this);
    // The client may answer before discoverProjects() returns (a blank key sends nothing); the steps
    // therefore check the run, not a handle that may not be stored yet.
    const TaskHandle discovery = m_client->discoverProjects([self, run](PostHogClient::ProjectsResult result) {
        if (self && run.isActive())
            self->afterDiscovery(run, result);
    });
    run.adopt(discovery);
    return true;
}

void ConnectAndImportFlow::afterDiscovery(const TaskHandle& run, const PostHogClient::ProjectsResult& result)
{
    int addedCount = 0;
    std::optional<PostHogClientError> importError;
    if (result.ok())
        addedCount = m_settings->mergeDiscoveredProjects(result.value());
    else
        importError = result.error();

    // Asked only after the merge, so islands just imported count. A failed import ends the run
    // here only if the store is unconfigured.
    if (!m_settings->isConfigured()) {
        finish(run, importError ? FeedbackBanner::importFailed(*importError) : FeedbackBanner::noProjects());
        return;
    }

    // With islands to poll the connection test decides between connected and not; a refused project
    // list still keeps a working connection from counting as a full success.
    const QPointer<ConnectAndImportFlow> self(this);
    const TaskHandle test
        = m_client->testConnection([self, run, addedCount, importError](PostHogClient::ConnectionTestOutcome outcome) {
              if (self && run.isActive())
                  self->afterTest(run, addedCount, importError, outcome);
          });
    run.adopt(test);
}

void ConnectAndImportFlow::afterTest(const TaskHandle& run, int addedCount,
    const std::optional<PostHogClientError>& importError, const PostHogClient::ConnectionTestOutcome& outcome)
{
    if (!outcome.ok()) {
        finish(run, FeedbackBanner::testFailed(outcome.error()));
        return;
    }
    const ConnectionTestResult& counts = outcome.value();
    // With an importError nothing was merged and addedCount is 0, so the warning banner does not
    // need it.
    finish(run,
        importError ? FeedbackBanner::connectedWithoutImport(counts.appCount, counts.liveCount, *importError)
                    : FeedbackBanner::connected(addedCount, counts.appCount, counts.liveCount));
    // Reached only after a passed test; a failed one returns above without starting polling.
    m_client->startPolling();
}

void ConnectAndImportFlow::finish(const TaskHandle& run, FeedbackBanner banner)
{
    // The order shows in the signals: isBusyChanged(false) goes out while feedback() is still
    // empty, and feedbackChanged follows when isBusy() is already false.
    run.finish();
    setBusy(false);
    setFeedback(std::move(banner));
}

void ConnectAndImportFlow::setBusy(bool busy)
{
    if (busy == m_isBusy)
        return;
    m_isBusy = busy;
    Q_EMIT isBusyChanged(m_isBusy);
}

void ConnectAndImportFlow::setFeedback(std::optional<FeedbackBanner> feedback)
{
    // Banners compare by value, so clearing feedback that is already empty, as on a first run,
    // emits nothing.
    if (feedback == m_feedback)
        return;
    m_feedback = std::move(feedback);
    Q_EMIT feedbackChanged();
}

} // namespace tidewick
