#pragma once

// The Islands tab of the settings window: the island list with its switches, edit and remove buttons,
// each island's live visitors or failure, and the bar to add an island or sync the account's projects;
// with no islands, a page that offers the import and the manual add instead.

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace tidewick {

class ConnectAndImportFlow;
class IslandRow;
class PostHogClient;
class SettingsStore;

class IslandsTab : public QWidget
{
    Q_OBJECT

public:
    /// The tab for `settings`, showing what `client` knows of each island, whose import and sync buttons
    /// start `flow`; all three must outlive it.
    IslandsTab(SettingsStore* settings, PostHogClient* client, ConnectAndImportFlow* flow, QWidget* parent = nullptr);

    /// Whether the page for an empty island list is showing.
    bool showsEmptyState() const;
    /// The row of each island, in list order.
    QList<IslandRow*> rows() const;

    /// Adds an island named "New App" and asks for its editor.
    void addIsland();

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
    void setIslandEnabled(const QString& id, bool enabled);

    SettingsStore* m_settings;
    PostHogClient* m_client;
    ConnectAndImportFlow* m_flow;
    QStackedWidget* m_pages;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_listPage = nullptr;
    QLabel* m_emptyIcon = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_addManuallyButton = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_syncButton = nullptr;
};

} // namespace tidewick
