#pragma once

// The settings window's connect-and-import action as one main-thread task: list the account's projects,
// add the new ones as islands, test the connection when that leaves the program configured, restart
// polling, and sum it all up in a banner. At most one run is under way at a time.

#include "settings_ui/FeedbackBanner.h"
#include "settings_ui/SettingsTab.h"

#include "client/PostHogClient.h"
#include "platform/TaskHandle.h"

#include <QObject>

#include <optional>

namespace tidewick {

class SettingsStore;

class ConnectAndImportFlow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    /// A flow that works on `settings` through `client`; both must outlive it.
    ConnectAndImportFlow(SettingsStore* settings, PostHogClient* client, QObject* parent = nullptr);
    /// Cancels a run under way, so none of its steps runs afterwards.
    ~ConnectAndImportFlow() override;

    /// Whether a run is under way.
    bool isBusy() const { return m_isBusy; }
    /// The outcome of the last run; none while a run is under way and before the first.
    const std::optional<FeedbackBanner>& feedback() const { return m_feedback; }

    /// The tab whose button started the last run: its outcome is shown there, where the person looks.
    SettingsTab origin() const { return m_origin; }

    /// Starts a run from the tab `origin` unless one is under way; returns whether it started.
    bool start(SettingsTab origin);

Q_SIGNALS:
    /// A run started or ended.
    void isBusyChanged(bool busy);
    /// The banner was cleared by a new run or set by one that ended.
    void feedbackChanged();

private:
    void afterDiscovery(const TaskHandle& run, const PostHogClient::ProjectsResult& result);
    void afterTest(const TaskHandle& run, int addedCount, const std::optional<PostHogClientError>& importError,
        const PostHogClient::ConnectionTestOutcome& outcome);
    void finish(const TaskHandle& run, FeedbackBanner banner);
    void setBusy(bool busy);
    void setFeedback(std::optional<FeedbackBanner> feedback);

    SettingsStore* m_settings;
    PostHogClient* m_client;
    bool m_isBusy = false;
    SettingsTab m_origin = SettingsTab::general;
    std::optional<FeedbackBanner> m_feedback;
    TaskHandle m_run;
};

} // namespace tidewick
