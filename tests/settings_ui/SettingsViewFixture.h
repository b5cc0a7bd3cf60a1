#pragma once

// A settings window on the client rig, whose region host is routed to the local PostHog stand-in; the
// client's timers run on virtual time, so only the real HTTP is waited for.

#include "client/PostHogClient.h"
#include "platform/UrlOpener.h"
#include "settings_ui/FeedbackBanner.h"
#include "settings_ui/SettingsView.h"
#include "sim/PostHogSimulator.h"
#include "support/ClientRig.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tidewick {

void PrintTo(const FeedbackBanner& banner, std::ostream* os);

namespace test {

class RecordingUrlOpener : public UrlOpener
{
public:
    void open(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

class SettingsViewFixture : public ::testing::Test, public ClientRig
{
public:
    static constexpr std::int64_t shopProject = 101;
    static constexpr std::int64_t blogProject = 202;
    static constexpr std::int64_t docsProject = 303;
    static inline const QString apiKey = QStringLiteral("phx_settings_window_key");

    SettingsViewFixture();
    ~SettingsViewFixture() override;
    void SetUp() override;
    void TearDown() override;

    /// Adds a project to the stand-in's account.
    void addProject(std::int64_t id, const std::string& name);
    /// Stores `count` pageviews of distinct visitors in `project`, within the last minute.
    void addEvents(std::int64_t project, int count);
    /// Lets the stand-in accept `key` with `scopes`.
    void addKey(const QString& key, std::vector<std::string> scopes = {"query:read", "project:read"});
    /// Puts an island of `project` into the store, as an earlier session would have left it.
    MonitoredApp configureIsland(std::int64_t project, const QString& name);

    /// Builds and shows the window (tests that need another login item or none call it themselves).
    void showView();

    /// The view's widget of type T called `name`; fails the test when there is none.
    template <typename T>
    T* widget(const QString& name, QWidget* root = nullptr) const
    {
        T* found = (root ? root : static_cast<QWidget*>(m_view.get()))->template findChild<T*>(name);
        EXPECT_NE(found, nullptr) << "no widget " << name.toStdString();
        return found;
    }
    QAbstractButton* button(const QString& name) const { return widget<QAbstractButton>(name); }
    /// The title `button` shows: its text without the escaping of "&".
    static QString shownText(const QAbstractButton* button);

    /// Types `text` into the API key field, key by key.
    void typeApiKey(const QString& text);
    /// Clicks `name` and waits until the connect-and-import run it started has ended.
    void runFlowFrom(const QString& name);
    /// The number of project-list requests the stand-in has received.
    std::size_t projectListRequests() const;

    /// Starts polling and lets the loop come to rest in its wait for the next poll, one second into it.
    void settlePolling();
    /// Moves virtual time past the pause after which the window restarts polling with the edits made.
    void letEditsPause();
    /// Whether polling started over since settlePolling(): a restart drops the loop's wait and either
    /// polls at once or, unconfigured, waits afresh. Asked once edits have paused.
    bool pollingRestarted() const;

    sim::PostHogSimulator m_sim;
    RecordingUrlOpener m_urlOpener;
    std::unique_ptr<SettingsView> m_view;
    std::optional<TimePoint> m_settledDeadline;
};

} // namespace test
} // namespace tidewick
