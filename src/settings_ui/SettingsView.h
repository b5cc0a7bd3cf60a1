#pragma once

// The content of the settings window: the General, Islands and Filters tabs, at least 480 × 390 and
// larger as the desktop's font needs (scrolling only on a screen too short for that), the island editor sheet, and the
// polling restarts that follow edits of the settings the queries depend on. The shell keeps one for the life of the
// process, so its state (tab, busy flag, banner, island being edited) survives closing and reopening the window.

#include "settings_ui/FeedbackBanner.h"
#include "settings_ui/SettingsTab.h"

#include "platform/TaskHandle.h"
#include "settings/SettingsStore.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <limits>
#include <memory>
#include <optional>

class QTabWidget;

namespace tidewick {

class ConnectAndImportFlow;
class FiltersTab;
class GeneralTab;
class IslandEditorSheet;
class IslandsTab;
class LoginItem;
class PostHogClient;
class Scheduler;
class UrlOpener;

class SettingsView : public QWidget
{
    Q_OBJECT

public:
    /// The smallest the view gets; a larger desktop font makes it larger.
    static constexpr int viewWidth = 480;
    static constexpr int viewHeight = 390;

    /// How long edits must pause before polling starts over with them: the pause that saves a typed key.
    static constexpr double restartPauseSeconds = SettingsStore::apiKeySavePauseSeconds;

    /// The view of `settings` and `client`, timing its pauses on `scheduler`; `urlOpener` opens the
    /// service's key page (null: never) and `loginItem` tells whether launch at login can be offered (null:
    /// it cannot). All must outlive it.
    SettingsView(SettingsStore* settings, PostHogClient* client, Scheduler* scheduler, UrlOpener* urlOpener,
        std::shared_ptr<const LoginItem> loginItem, QWidget* parent = nullptr);
    /// Cancels a connect-and-import run under way.
    ~SettingsView() override;

    /// The visible tab.
    SettingsTab selectedTab() const;
    /// Shows the tab `tab`.
    void setSelectedTab(SettingsTab tab);

    /// Whether the connect-and-import flow is running.
    bool isBusy() const;
    /// The outcome of the last connect-and-import run, if one ended.
    std::optional<FeedbackBanner> feedback() const;
    /// Starts the connect-and-import flow unless it is running already.
    void connectAndSync();

    /// The id of the island whose editor is open, if any.
    const std::optional<QString>& editingAppId() const { return m_editingAppId; }
    /// Opens the editor sheet on island `id`, or closes it for none.
    void setEditingAppId(std::optional<QString> id);
    /// The open editor sheet, or null.
    IslandEditorSheet* editorSheet() const;

    /// The three tabs.
    GeneralTab* generalTab() const { return m_general; }
    IslandsTab* islandsTab() const { return m_islands; }
    FiltersTab* filtersTab() const { return m_filters; }

    /// At least 480 × 390, and as large as the tabs need at the desktop's font: nothing scrolls, nothing is
    /// cut; but no taller than its screen has room for, title bar included, and then the tabs scroll.
    QSize sizeHint() const override;
    /// The same: a smaller view would cut rows off.
    QSize minimumSizeHint() const override;
    /// Never: the view works out its height for its width itself.
    bool hasHeightForWidth() const override;

Q_SIGNALS:
    /// Another tab came to the front.
    void selectedTabChanged(tidewick::SettingsTab tab);
    /// The editor sheet opened, closed or moved to another island.
    void editingAppIdChanged();
    /// The connect-and-import flow started or ended.
    void isBusyChanged(bool busy);
    /// The banner was cleared or set.
    void feedbackChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restartPollingAfterPause(bool evenUnconfigured);
    void refreshTabIcons();
    void updateHeightCap();

    SettingsStore* m_settings;
    PostHogClient* m_client;
    Scheduler* m_scheduler;
    ConnectAndImportFlow* m_flow;
    QTabWidget* m_tabs;
    GeneralTab* m_general;
    IslandsTab* m_islands;
    FiltersTab* m_filters;
    std::optional<QString> m_editingAppId;
    QPointer<IslandEditorSheet> m_sheet;
    // The restarts answer edits, not the values the window opened with.
    bool m_hasAppeared = false;
    // The height the window's screen has room for, less the title bar once the window manager has framed it.
    int m_heightCap = std::numeric_limits<int>::max();
    // One restart per pause in editing, however many keystrokes came before it.
    TaskHandle m_restartPause;
    bool m_restartEvenUnconfigured = false;
};

} // namespace tidewick
