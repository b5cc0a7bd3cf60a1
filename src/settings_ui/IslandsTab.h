#pragma once

// The Islands tab of the settings window: the island list with its switches, edit and remove buttons,
// each island's live visitors or failure, and the bar to add an island or sync the account's projects;
// with no islands, a page that offers the import and the manual add instead. Under both, the banner with
// the outcome of an import or sync started here, or the way back from a removal.

#include "core/MonitoredApp.h"
#include "platform/TaskHandle.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace tidewick {

class BannerRow;
class ConnectAndImportFlow;
class IslandRow;
class PostHogClient;
class Scheduler;
class SettingsStore;

class IslandsTab : public QWidget
{
    Q_OBJECT

public:
    /// How long a removed island can be brought back from the banner.
    static constexpr double undoSeconds = 8;

    /// The tab for `settings`, showing what `client` knows of each island, whose import and sync buttons
    /// start `flow`, timing the undo on `scheduler`; all must outlive it.
    IslandsTab(SettingsStore* settings, PostHogClient* client, ConnectAndImportFlow* flow, Scheduler* scheduler,
        QWidget* parent = nullptr);

    /// Whether the page for an empty island list is showing.
    bool showsEmptyState() const;
    /// The row of each island, in list order.
    QList<IslandRow*> rows() const;

    /// The banner under the list.
    BannerRow* banner() const { return m_banner; }

    /// Adds an island named "New App" and asks for its editor.
    void addIsland();
    /// Removes the island `id`, offering to bring it back for a few seconds.
    void removeIsland(const QString& id);
    /// Puts the last removed island back where it was, while the offer stands.
    void undoRemoval();

Q_SIGNALS:
    /// The user wants the editor on the island `id`.
    void editRequested(const QString& id);

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildEmptyState();
    QWidget* buildList();
    void syncRows();
    void refreshLive();
    void refreshButtons();
    void refreshIcons();
    void refreshBanner();
    void refreshTabOrder();
    void dropUndo();
    void setIslandEnabled(const QString& id, bool enabled);

    // An island removed from its row, and where it stood, while it can still be brought back.
    struct Removal
    {
        MonitoredApp app;
        qsizetype index = 0;
    };

    SettingsStore* m_settings;
    PostHogClient* m_client;
    ConnectAndImportFlow* m_flow;
    Scheduler* m_scheduler;
    QStackedWidget* m_pages;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_listPage = nullptr;
    QLabel* m_emptyIcon = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_addManuallyButton = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_syncButton = nullptr;
    BannerRow* m_banner = nullptr;
    std::optional<Removal> m_removal;
    TaskHandle m_undoExpiry;
};

} // namespace tidewick
