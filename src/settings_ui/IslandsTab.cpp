#include "settings_ui/IslandsTab.h"

#include "settings_ui/BannerRow.h"
#include "settings_ui/ConnectAndImportFlow.h"
#include "settings_ui/IslandRow.h"
#include "settings_ui/Look.h"
#include "settings_ui/ProminentButton.h"
#include "settings_ui/SettingsLabels.h"

#include "client/PostHogClient.h"
#include "platform/Scheduler.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tidewick {

namespace {

constexpr double kEmptyIconPointSize = 30;

// The list makes each row as wide as its hint or the viewport, whichever is wider. A hint as wide as the
// full name would push the buttons of a long-named island out of sight; without a width of its own, the
// row fits the list and the name is cut to what is left.
QSize rowSizeHint(const QWidget* row)
{
    return {0, row->sizeHint().height()};
}

} // namespace

IslandsTab::IslandsTab(
    SettingsStore* settings, PostHogClient* client, ConnectAndImportFlow* flow, Scheduler* scheduler, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_client(client)
    , m_flow(flow)
    , m_scheduler(scheduler)
    , m_pages(new QStackedWidget(this))
{
    m_emptyPage = buildEmptyState();
    m_listPage = buildList();
    m_pages->addWidget(m_emptyPage);
    m_pages->addWidget(m_listPage);
    // Under both pages: removing the last island turns to the empty page, whose banner offers it back.
    m_banner = new BannerRow(this);
    m_banner->setObjectName(QStringLiteral("islandsBanner"));
    m_banner->setContentsMargins(14, 6, 14, 8);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_banner);

    connect(m_settings, &SettingsStore::appsChanged, this, [this] {
        syncRows();
        refreshButtons();
    });
    connect(m_settings, &SettingsStore::apiKeyChanged, this, &IslandsTab::refreshButtons);
    connect(m_flow, &ConnectAndImportFlow::isBusyChanged, this, [this](bool busy) {
        // An import may add the removed project again; bringing the old island back would then double it.
        if (busy)
            dropUndo();
        refreshButtons();
    });
    connect(m_flow, &ConnectAndImportFlow::feedbackChanged, this, &IslandsTab::refreshBanner);
    connect(m_banner, &BannerRow::actionTriggered, this, &IslandsTab::undoRemoval);
    connect(m_client, &PostHogClient::islandVisitorCountsChanged, this, &IslandsTab::refreshLive);
    connect(m_client, &PostHogClient::islandHealthChanged, this, &IslandsTab::refreshLive);

    refreshIcons();
    syncRows();
    refreshButtons();
    refreshBanner();
}

bool IslandsTab::showsEmptyState() const
{
    return m_pages->currentWidget() == m_emptyPage;
}

QList<IslandRow*> IslandsTab::rows() const
{
    QList<IslandRow*> rows;
    for (int i = 0; i < m_list->count(); ++i)
        rows << static_cast<IslandRow*>(m_list->itemWidget(m_list->item(i)));
    return rows;
}

void IslandsTab::addIsland()
{
    const MonitoredApp app = m_settings->addApp(QStringLiteral("New App"), QString());
    Q_EMIT editRequested(app.id);
}

QWidget* IslandsTab::buildEmptyState()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("emptyState"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);

    auto* stack = new QVBoxLayout;
    stack->setSpacing(10);
    m_emptyIcon = new QLabel(page);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    auto* opacity = new QGraphicsOpacityEffect(m_emptyIcon);
    opacity->setOpacity(0.6);
    m_emptyIcon->setGraphicsEffect(opacity);
    auto* title = new QLabel(QStringLiteral("No islands yet"), page);
    title->setFont(Look::headlineFont(this));
    title->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(QStringLiteral("Paste your PostHog Personal API Key in General to auto-import your "
                                           "projects, or add an island manually."),
        page);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    // A fixed width: a centred word-wrapped label would otherwise shrink to its own narrow guess of one.
    hint->setFixedWidth(320);
    hint->setFont(Look::calloutFont(this));
    Look::makeSecondary(hint);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(0, 4, 0, 0);
    m_importButton = new ProminentButton(QStringLiteral("Import from PostHog"), page);
    m_importButton->setObjectName(QStringLiteral("importButton"));
    m_importButton->setAutoDefault(false);
    m_addManuallyButton = new QPushButton(QStringLiteral("Add Manually"), page);
    m_addManuallyButton->setObjectName(QStringLiteral("addManuallyButton"));
    m_addManuallyButton->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(m_importButton);
    buttons->addWidget(m_addManuallyButton);
    buttons->addStretch(1);

    stack->addWidget(m_emptyIcon);
    stack->addWidget(title);
    stack->addWidget(hint, 0, Qt::AlignHCenter);
    stack->addLayout(buttons);
    outer->addLayout(stack);
    outer->addStretch(1);

    connect(m_importButton, &QPushButton::clicked, m_flow, [this] { m_flow->start(SettingsTab::islands); });
    connect(m_addManuallyButton, &QPushButton::clicked, this, &IslandsTab::addIsland);
    return page;
}

QWidget* IslandsTab::buildList()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("islandList"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_list = new QListWidget(page);
    m_list->setObjectName(QStringLiteral("islandRows"));
    // The rows carry their own controls; a selected row would mean nothing.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_list, 1);

    auto* divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto* bar = new QWidget(page);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(14, 10, 14, 10);
    barLayout->setSpacing(8);
    m_addButton = new QPushButton(QStringLiteral("Add Island"), bar);
    m_addButton->setObjectName(QStringLiteral("addIslandButton"));
    m_addButton->setAutoDefault(false);
    m_syncButton = new QPushButton(QStringLiteral("Sync Projects"), bar);
    m_syncButton->setObjectName(QStringLiteral("syncButton"));
    m_syncButton->setAutoDefault(false);
    Look::makeSmall(m_addButton);
    Look::makeSmall(m_syncButton);
    auto* caption = new QLabel(QStringLiteral("Up to 4 enabled islands appear in the notch"), bar);
    caption->setFont(Look::captionFont(this));
    Look::makeSecondary(caption);
    barLayout->addWidget(m_addButton);
    barLayout->addWidget(m_syncButton);
    barLayout->addStretch(1);
    barLayout->addWidget(caption);
    layout->addWidget(bar);

    connect(m_addButton, &QPushButton::clicked, this, &IslandsTab::addIsland);
    connect(m_syncButton, &QPushButton::clicked, m_flow, [this] { m_flow->start(SettingsTab::islands); });
    return page;
}

void IslandsTab::syncRows()
{
    const QList<MonitoredApp>& apps = m_settings->apps();
    QList<IslandRow*> current = rows();
    bool sameIslands = current.size() == apps.size();
    for (qsizetype i = 0; sameIslands && i < apps.size(); ++i)
        sameIslands = current.at(i)->app().id == apps.at(i).id;

    if (sameIslands) {
        // An edit of one island: update the rows in place, so a switch being clicked is not replaced.
        for (qsizetype i = 0; i < apps.size(); ++i) {
            current.at(i)->setApp(apps.at(i));
            m_list->item(static_cast<int>(i))->setSizeHint(rowSizeHint(current.at(i)));
        }
    } else {
        // The view deletes the old row widgets later, so a row whose button removed its own island
        // finishes its click safely.
        m_list->clear();
        for (const MonitoredApp& app : apps) {
            auto* item = new QListWidgetItem(m_list);
            auto* row = new IslandRow(app);
            connect(row, &IslandRow::enabledToggled, this, &IslandsTab::setIslandEnabled);
            connect(row, &IslandRow::editRequested, this, &IslandsTab::editRequested);
            connect(row, &IslandRow::removeRequested, this, &IslandsTab::removeIsland);
            item->setSizeHint(rowSizeHint(row));
            m_list->setItemWidget(item, row);
        }
    }
    m_pages->setCurrentWidget(apps.isEmpty() ? m_emptyPage : m_listPage);
    refreshTabOrder();
    refreshLive();
}

void IslandsTab::refreshLive()
{
    const QHash<QString, int> counts = m_client->islandVisitorCounts();
    const QHash<QString, IslandHealth> health = m_client->islandHealth();
    for (IslandRow* row : rows()) {
        const QString& id = row->app().id;
        row->setLive(counts.value(id), health.value(id).message.message);
    }
}

void IslandsTab::refreshButtons()
{
    const bool busy = m_flow->isBusy();
    const bool hasKey = !m_settings->apiKey().trimmed().isEmpty();
    m_importButton->setVisible(hasKey);
    m_importButton->setEnabled(!busy);
    m_syncButton->setEnabled(!busy && hasKey);
}

void IslandsTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
    QWidget::changeEvent(event);
}

void IslandsTab::refreshIcons()
{
    m_emptyIcon->setPixmap(Look::symbol(
        QStringLiteral("globe.americas.fill"), kEmptyIconPointSize, Look::secondaryColor(palette()), this));
    m_addButton->setIcon(Look::symbolIcon(QStringLiteral("plus"), 11, m_addButton));
    m_syncButton->setIcon(Look::symbolIcon(QStringLiteral("arrow.triangle.2.circlepath"), 11, m_syncButton));
}

void IslandsTab::removeIsland(const QString& id)
{
    const QList<MonitoredApp>& apps = m_settings->apps();
    const auto found = std::find_if(apps.begin(), apps.end(), [&id](const MonitoredApp& app) { return app.id == id; });
    if (found == apps.end())
        return;
    // Removed at once, as the trash button says; the banner offers the way back instead of asking first.
    const bool focusInList = m_list->isAncestorOf(QApplication::focusWidget());
    m_removal = Removal {*found, found - apps.begin()};
    m_settings->removeApp(id);
    m_undoExpiry.cancel();
    const QPointer<IslandsTab> self(this);
    m_undoExpiry = m_scheduler->schedule(undoSeconds, [self] {
        if (self)
            self->dropUndo();
    });
    refreshBanner();
    // Someone at the keyboard is one key away from bringing it back, not lost where the row was.
    if (focusInList)
        m_banner->actionButton()->setFocus(Qt::OtherFocusReason);
}

void IslandsTab::undoRemoval()
{
    if (!m_removal)
        return;
    const Removal removal = *m_removal;
    const bool focusOnUndo = m_banner->actionButton()->hasFocus();
    dropUndo();
    // Back where it stood, unless the same island has come back some other way meanwhile.
    if (m_settings->app(removal.app.id))
        return;
    QList<MonitoredApp> apps = m_settings->apps();
    apps.insert(std::min(removal.index, apps.size()), removal.app);
    m_settings->setApps(apps);
    // And back to the trash button it was removed with, the last of its row's controls.
    if (focusOnUndo) {
        for (IslandRow* row : rows()) {
            if (row->app().id == removal.app.id)
                row->focusChain().constLast()->setFocus(Qt::OtherFocusReason);
        }
    }
}

void IslandsTab::dropUndo()
{
    m_undoExpiry.cancel();
    if (!m_removal)
        return;
    m_removal.reset();
    refreshBanner();
}

void IslandsTab::refreshBanner()
{
    if (m_removal) {
        m_banner->setNotice(QStringLiteral("trash"), SettingsLabels::removedIsland(IslandRow::nameText(m_removal->app)),
            QStringLiteral("Undo"));
        return;
    }
    m_banner->setBanner(m_flow->origin() == SettingsTab::islands ? m_flow->feedback() : std::nullopt);
}

void IslandsTab::refreshTabOrder()
{
    // The rows are made after the bar below them; left to the order of making, Tab would reach the bar's
    // buttons first. Top to bottom instead: each row's controls, the bar, the banner's action.
    QList<QWidget*> chain;
    for (IslandRow* row : rows())
        chain << row->focusChain();
    chain << m_addButton << m_syncButton << m_banner->actionButton();
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void IslandsTab::setIslandEnabled(const QString& id, bool enabled)
{
    // The store's copy, not the row's: another change may have landed since the row was drawn.
    std::optional<MonitoredApp> app = m_settings->app(id);
    if (!app)
        return;
    app->isEnabled = enabled;
    m_settings->updateApp(*app);
}

} // namespace tidewick
