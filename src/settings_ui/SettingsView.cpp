#include "settings_ui/SettingsView.h"

#include "settings_ui/ConnectAndImportFlow.h"
#include "settings_ui/FiltersTab.h"
#include "settings_ui/GeneralTab.h"
#include "settings_ui/IslandEditorSheet.h"
#include "settings_ui/IslandsTab.h"
#include "settings_ui/Look.h"

#include "client/PostHogClient.h"
#include "platform/Scheduler.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace tidewick {

namespace {

constexpr double kTabIconPointSize = 12;

// A tab's page, which scrolls only when the window is capped by a screen too short for it.
class ScrollingPage : public QScrollArea
{
public:
    explicit ScrollingPage(QWidget* page)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The pane itself is no control: a Tab stop on it would be invisible.
        setFocusPolicy(Qt::NoFocus);
        setWidget(page);
        // The tab's pane shows through, as it did without the scroll area (setWidget fills the page).
        viewport()->setAutoFillBackground(false);
        page->setAutoFillBackground(false);
    }

    // As wide as the page: it never scrolls sideways.
    QSize minimumSizeHint() const override
    {
        return {widget()->minimumSizeHint().width(), QScrollArea::minimumSizeHint().height()};
    }

protected:
    // A page that grows (a banner shown) grows the window, as it did without the scroll area, which keeps
    // such news to itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

SettingsView::SettingsView(SettingsStore* settings, PostHogClient* client, Scheduler* scheduler, UrlOpener* urlOpener,
    std::shared_ptr<const LoginItem> loginItem, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_client(client)
    , m_scheduler(scheduler)
    , m_flow(new ConnectAndImportFlow(settings, client, this))
    , m_tabs(new QTabWidget(this))
    , m_general(new GeneralTab(settings, client, m_flow, urlOpener, std::move(loginItem)))
    , m_islands(new IslandsTab(settings, client, m_flow, scheduler))
    , m_filters(new FiltersTab(settings))
{
    setObjectName(QStringLiteral("settingsView"));
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->addTab(new ScrollingPage(m_general), QStringLiteral("General"));
    m_tabs->addTab(new ScrollingPage(m_islands), QStringLiteral("Islands"));
    m_tabs->addTab(new ScrollingPage(m_filters), QStringLiteral("Filters"));
    refreshTabIcons();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_tabs);

    connect(m_tabs, &QTabWidget::currentChanged, this,
        [this](int index) { Q_EMIT selectedTabChanged(static_cast<SettingsTab>(index)); });
    connect(m_islands, &IslandsTab::editRequested, this, [this](const QString& id) { setEditingAppId(id); });
    connect(m_flow, &ConnectAndImportFlow::isBusyChanged, this, &SettingsView::isBusyChanged);
    connect(m_flow, &ConnectAndImportFlow::feedbackChanged, this, &SettingsView::feedbackChanged);
    // Tab from the tab bar into a page, as well as within one, brings the focused control into sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        auto* area = qobject_cast<QScrollArea*>(m_tabs->currentWidget());
        if (now && area && area->widget()->isAncestorOf(now))
            area->ensureWidgetVisible(now);
    });

    // Polling restarts. The interval restarts even without a configuration, which is harmless: the loop
    // then only notes that it is unconfigured.
    connect(
        m_settings, &SettingsStore::pollingIntervalSecondsChanged, this, [this] { restartPollingAfterPause(true); });
    connect(m_settings, &SettingsStore::appsChanged, this, [this] { restartPollingAfterPause(false); });
    connect(m_settings, &SettingsStore::instanceChanged, this, [this] { restartPollingAfterPause(false); });

    // Known before the window is placed, so that it is placed at the size it keeps.
    updateHeightCap();
}

SettingsView::~SettingsView()
{
    m_restartPause.cancel();
    // The sheet's callbacks point back here; it must not outlive the view's own parts.
    if (m_sheet) {
        disconnect(m_sheet, nullptr, this, nullptr);
        delete m_sheet;
    }
}

SettingsTab SettingsView::selectedTab() const
{
    return static_cast<SettingsTab>(m_tabs->currentIndex());
}

void SettingsView::setSelectedTab(SettingsTab tab)
{
    m_tabs->setCurrentIndex(static_cast<int>(tab));
}

bool SettingsView::isBusy() const
{
    return m_flow->isBusy();
}

std::optional<FeedbackBanner> SettingsView::feedback() const
{
    return m_flow->feedback();
}

void SettingsView::connectAndSync()
{
    m_flow->start(SettingsTab::general);
}

IslandEditorSheet* SettingsView::editorSheet() const
{
    return m_sheet;
}

void SettingsView::setEditingAppId(std::optional<QString> id)
{
    if (id == m_editingAppId)
        return;
    m_editingAppId = std::move(id);

    if (IslandEditorSheet* old = m_sheet) {
        m_sheet = nullptr;
        // Closing it on purpose is not a dismissal to answer.
        disconnect(old, nullptr, this, nullptr);
        old->done(QDialog::Accepted);
        old->deleteLater();
    }
    if (m_editingAppId) {
        m_sheet = new IslandEditorSheet(
            m_settings, *m_editingAppId, [this] { setEditingAppId(std::nullopt); }, this);
        // Escape, the window's close button, anything that ends the sheet: editing is over.
        connect(m_sheet, &QDialog::finished, this, [this] { setEditingAppId(std::nullopt); });
        m_sheet->open();
    }
    Q_EMIT editingAppIdChanged();
}

QSize SettingsView::sizeHint() const
{
    // Worked out here rather than left to the tab widget, which asks only the page in front how tall it
    // must be for its width: the window would change size from tab to tab, and cut the General tab's rows
    // while another tab was in front. The width comes first, as wrapped texts grow taller the narrower
    // they are.
    const QMargins margins = layout()->contentsMargins();
    const QWidget* pages = m_tabs->currentWidget()->parentWidget();
    const QSize chrome = m_tabs->minimumSizeHint() - pages->minimumSizeHint();
    const int width = std::max(viewWidth, layout()->minimumSize().width());
    const int pageWidth = width - margins.left() - margins.right() - chrome.width();
    int pageHeight = 0;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const QWidget* page = static_cast<const QScrollArea*>(m_tabs->widget(i))->widget();
        pageHeight = std::max(pageHeight, page->minimumSizeHint().height());
        if (page->hasHeightForWidth())
            pageHeight = std::max(pageHeight, page->heightForWidth(pageWidth));
    }
    const int height = std::max(viewHeight, pageHeight + chrome.height() + margins.top() + margins.bottom());
    if (height <= m_heightCap)
        return {width, height};
    // On a screen too short for it the window, title bar included, keeps to the screen and the pages
    // scroll beside their scroll bar; the same size on every tab, as the need is the tallest page's.
    return {width + style()->pixelMetric(QStyle::PM_ScrollBarExtent), m_heightCap};
}

QSize SettingsView::minimumSizeHint() const
{
    return sizeHint();
}

bool SettingsView::hasHeightForWidth() const
{
    return false;
}

void SettingsView::showEvent(QShowEvent* event)
{
    if (!m_hasAppeared)
        window()->installEventFilter(this);
    m_hasAppeared = true;
    QWidget::showEvent(event);
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window())
        return QWidget::eventFilter(watched, event);
    // The title bar's height is known once the window manager has framed the window, which moves it; a
    // move may also take it to another screen.
    if (event->type() == QEvent::Move || event->type() == QEvent::Show)
        updateHeightCap();
    // A window that a taller title bar or page has made run past its screen's area comes back inside.
    if (event->type() == QEvent::Resize && screen()) {
        const QRect available = screen()->availableGeometry();
        const QRect frame = window()->frameGeometry();
        if (frame.height() <= available.height()
            && (frame.top() < available.top() || frame.bottom() > available.bottom()))
            window()->move(
                frame.left(), std::clamp(frame.top(), available.top(), available.bottom() + 1 - frame.height()));
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsView::updateHeightCap()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QWindow* handle = window()->windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    const int cap = screen->availableGeometry().height() - frame.top() - frame.bottom();
    if (cap == m_heightCap)
        return;
    m_heightCap = cap;
    updateGeometry();
}

void SettingsView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshTabIcons();
    QWidget::changeEvent(event);
}

void SettingsView::restartPollingAfterPause(bool evenUnconfigured)
{
    if (!m_hasAppeared)
        return;
    // Each keystroke in the island editor is an edit of the list; a restart each would send a round of
    // queries per letter.
    m_restartEvenUnconfigured = m_restartEvenUnconfigured || evenUnconfigured;
    m_restartPause.cancel();
    const QPointer<SettingsView> self(this);
    m_restartPause = m_scheduler->schedule(restartPauseSeconds, [self] {
        if (!self)
            return;
        const bool evenUnconfigured = std::exchange(self->m_restartEvenUnconfigured, false);
        if (evenUnconfigured || self->m_settings->isConfigured())
            self->m_client->startPolling();
    });
}

void SettingsView::refreshTabIcons()
{
    m_tabs->setTabIcon(0, Look::symbolIcon(QStringLiteral("gearshape"), kTabIconPointSize, this));
    m_tabs->setTabIcon(1, Look::symbolIcon(QStringLiteral("globe.americas.fill"), kTabIconPointSize, this));
    m_tabs->setTabIcon(
        2, Look::symbolIcon(QStringLiteral("line.3.horizontal.decrease.circle"), kTabIconPointSize, this));
}

} // namespace tidewick
