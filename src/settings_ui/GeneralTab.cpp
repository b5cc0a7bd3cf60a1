/*
 * Builds the General tab's form and keeps it in step with the settings store, the client and the
 * connect flow. The constructor first creates the widgets, then connects them, then fills them
 * through refreshAll(); the later steps use the widget pointers that the build methods set, so the
 * order matters. Edits go from a control to the store, and change signals come back to the refresh
 * methods. Those skip equal text, block signals or rely on signals that only a person's action
 * sends, so showing a value does not store it again.
 */
#include "settings_ui/GeneralTab.h"

#include "settings_ui/BannerRow.h"
#include "settings_ui/ColorDot.h"
#include "settings_ui/ConnectAndImportFlow.h"
#include "settings_ui/ElidedLabel.h"
#include "settings_ui/FormSection.h"
#include "settings_ui/Look.h"
#include "settings_ui/PanelScreenSection.h"
#include "settings_ui/ProminentButton.h"
#include "settings_ui/RegionPicker.h"
#include "settings_ui/SettingsLabels.h"
#include "settings_ui/WrappingLabel.h"

#include "client/PostHogClient.h"
#include "platform/LoginItem.h"
#include "platform/UrlOpener.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace tidewick {

namespace {

// refreshConnectButton() adds the layout's side margins to this, which makes the busy button at
// least 140 wide.
constexpr int kSpinnerMinimumWidth = 120;

// A stepper that writes once per committed value: typing "120" must not store 1, 12 and 120 (each
// of which would restart polling).
QSpinBox* secondsStepper(int minimum, int maximum, int step, QWidget* parent)
{
    auto* stepper = new QSpinBox(parent);
    // QSpinBox also clamps values set from code, so a stored value outside the range shows as the
    // nearest limit.
    stepper->setRange(minimum, maximum);
    stepper->setSingleStep(step);
    stepper->setSuffix(QStringLiteral("s"));
    stepper->setKeyboardTracking(false);
    stepper->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return stepper;
}

QWidget* rightAligned(QWidget* field, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare width and pushes the field to the right edge; placed in the form
    // directly, the field could grow across the row.
    layout->addStretch(1);
    // Adding the field to this layout also makes the row its parent, whatever parent it was
    // created with.
    layout->addWidget(field);
    return row;
}

// The whole seconds a stepper shows: truncated toward zero, as the store may hold fractions.
int wholeSeconds(double seconds)
{
    // A stored 12.9 shows as 12. The value must fit an int for the cast to be defined, which the
    // stepper's clamping comes too late to ensure.
    return static_cast<int>(std::trunc(seconds));
}

} // namespace

// settings, client and flow are used without a null check and must be valid. urlOpener and
// loginItem may be null: the key page then does not open, and the login box is greyed out.
GeneralTab::GeneralTab(SettingsStore* settings, PostHogClient* client, ConnectAndImportFlow* flow, UrlOpener* urlOpener,
    std::shared_ptr<const LoginItem> loginItem, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_client(client)
    , m_flow(flow)
    , m_urlOpener(urlOpener)
    , m_loginItem(std::move(loginItem))
{
    // No scroll area: the window grows to whatever the sections need at the desktop's font, so every row
    // is in sight and Tab makes no stop on an invisible scroller.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // Null when there is nothing to report, and then the layout gets no empty item with spacing
    // around it.
    if (QWidget* notice = buildUnreadableIslandsNotice(this))
        layout->addWidget(notice);
    layout->addWidget(buildAccountSection(this));
    layout->addWidget(buildBehaviorSection(this));
    layout->addWidget(new PanelScreenSection(m_settings, nullptr, this));
    layout->addWidget(buildDioramaSection(this));
    layout->addStretch(1);

    connectControlsToStore();
    connectModelsToControls();
    // The signals connected above report only later changes, so the present state is read once
    // here.
    refreshAll();
}

QWidget* GeneralTab::buildUnreadableIslandsNotice(QWidget* parent)
{
    // Said once, where the person first looks: the islands are gone from the list, and nothing else says why.
    const std::optional<SettingsStore::UnreadableApps>& unreadable = m_settings->unreadableApps();
    // Decided once, at construction; no signal adds or removes the notice afterwards.
    if (!unreadable)
        return nullptr;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("unreadableIslandsNotice"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    icon->setAlignment(Qt::AlignTop);
    const QFont font = Look::captionFont(this);
    // A font sized in pixels has a point size of -1, so the symbol falls back to 10, as in
    // BannerRow.
    icon->setPixmap(Look::symbol(QStringLiteral("exclamationmark.triangle.fill"),
        font.pointSizeF() > 0 ? font.pointSizeF() : 10, Look::statusOrange(), this));
    // The path and the reason may be long runs without a space.
    auto* text = new WrappingLabel(row);
    text->setObjectName(QStringLiteral("unreadableIslandsText"));
    text->setFont(font);
    text->setText(SettingsLabels::unreadableIslands(*unreadable));
    layout->addWidget(icon);
    layout->addWidget(text, 1);
    return row;
}

FormSection* GeneralTab::buildAccountSection(QWidget* parent)
{
    auto* account = new FormSection(
        QStringLiteral("PostHog Account"), SettingsLabels::keyStorageFooter(m_settings->keyStoreName()), parent);
    account->setObjectName(QStringLiteral("accountSection"));
    QFormLayout* form = account->form();
    // Rows appear in the order they are added. A row added without a label spans both columns of
    // the form.
    form->addRow(buildStatusRow(account));
    form->addRow(QStringLiteral("Region"), new RegionPicker(m_settings, account));
    form->addRow(QStringLiteral("Personal API Key"), buildKeyRow(account));
    form->addRow(buildKeyStatusRow(account));
    form->addRow(buildConnectRow(account));
    form->addRow(buildFeedbackRow(account));
    return account;
}

QWidget* GeneralTab::buildStatusRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Created without a colour; refreshStatus() gives it the one for the current connection
    // status.
    m_statusDot = new ColorDot(8, {}, row);
    m_statusText = new ElidedLabel(row);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_statusText->setFont(Look::calloutFont(this));
    m_islandCount = new QLabel(row);
    m_islandCount->setObjectName(QStringLiteral("islandCount"));
    m_islandCount->setFont(Look::captionFont(this));
    Look::makeSecondary(m_islandCount);
    layout->addWidget(m_statusDot);
    // The status text takes the spare width and, as its minimum width is zero, is cut short first
    // when room runs out, so the island count stays readable.
    layout->addWidget(m_statusText, 1);
    layout->addWidget(m_islandCount);
    return row;
}

QWidget* GeneralTab::buildKeyRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_apiKeyField = new QLineEdit(row);
    m_apiKeyField->setObjectName(QStringLiteral("apiKeyField"));
    // Besides hiding the characters, password echo keeps QLineEdit from copying the text to the
    // clipboard.
    m_apiKeyField->setEchoMode(QLineEdit::Password);
    m_apiKeyField->setPlaceholderText(QStringLiteral("phx_…"));
    m_apiKeyField->setAccessibleName(QStringLiteral("Personal API Key"));
    // Checking a pasted key needs to see it; it is shown only here, never copied anywhere else.
    m_showKeyButton = new QPushButton(QStringLiteral("Show"), row);
    m_showKeyButton->setObjectName(QStringLiteral("showKeyButton"));
    m_showKeyButton->setCheckable(true);
    // Return in the key field has its own handler. In a dialog, an auto-default button could
    // answer the same key press, so it is turned off here and on the other buttons of this
    // section.
    m_showKeyButton->setAutoDefault(false);
    m_showKeyButton->setAccessibleName(QStringLiteral("Show the key"));
    m_getKeyButton = new QPushButton(QStringLiteral("Get Key ↗"), row);
    m_getKeyButton->setObjectName(QStringLiteral("getKeyButton"));
    m_getKeyButton->setToolTip(QStringLiteral("Open PostHog Personal API Keys (needs query:read and project:read)"));
    m_getKeyButton->setAutoDefault(false);
    layout->addWidget(m_apiKeyField, 1);
    layout->addWidget(m_showKeyButton);
    layout->addWidget(m_getKeyButton);
    return row;
}

QWidget* GeneralTab::buildKeyStatusRow(QWidget* parent)
{
    m_keyStatus = new WrappingLabel(parent);
    m_keyStatus->setObjectName(QStringLiteral("keyStatus"));
    m_keyStatus->setFont(Look::captionFont(this));
    return m_keyStatus;
}

QWidget* GeneralTab::buildConnectRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Created without a title, because refreshConnectButton() picks one from the busy state and
    // the island list.
    m_connectButton = new ProminentButton({}, row);
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    m_connectButton->setAutoDefault(false);
    // The spinner lives inside the button and stands in for its title while a run is under way.
    auto* spinnerLayout = new QHBoxLayout(m_connectButton);
    spinnerLayout->setContentsMargins(10, 4, 10, 4);
    m_connectSpinner = new QProgressBar(m_connectButton);
    m_connectSpinner->setObjectName(QStringLiteral("connectSpinner"));
    // An empty range makes QProgressBar show a moving busy indicator instead of a percentage.
    m_connectSpinner->setRange(0, 0);
    m_connectSpinner->setTextVisible(false);
    m_connectSpinner->setMinimumWidth(kSpinnerMinimumWidth);
    m_connectSpinner->setMaximumHeight(8);
    m_connectSpinner->setAccessibleName(QStringLiteral("Connecting"));
    // Hidden explicitly, so that it does not appear along with its parent when the tab is first
    // shown.
    m_connectSpinner->hide();
    spinnerLayout->addWidget(m_connectSpinner);
    layout->addWidget(m_connectButton);
    layout->addStretch(1);
    return row;
}

QWidget* GeneralTab::buildFeedbackRow(QWidget* parent)
{
    // Stays hidden until a run started from this tab has an outcome. Only setBanner() is used
    // here, so the row's action button never shows and its signal is left unconnected.
    m_feedback = new BannerRow(parent);
    m_feedback->setObjectName(QStringLiteral("feedbackRow"));
    return m_feedback;
}

FormSection* GeneralTab::buildBehaviorSection(QWidget* parent)
{
    auto* behavior = new FormSection(QStringLiteral("Behavior"), SettingsLabels::behaviorFooter(), parent);
    behavior->setObjectName(QStringLiteral("behaviorSection"));
    // Kept because refreshQueryRate() rewrites it. FormSection creates a footer only for a text
    // that is not empty, so behaviorFooter() must return one or this pointer is null.
    m_behaviorFooter = behavior->footer();
    QFormLayout* form = behavior->form();
    m_launchAtLogin = new QCheckBox(QStringLiteral("Launch Tidewick at Login"), behavior);
    m_launchAtLogin->setObjectName(QStringLiteral("launchAtLogin"));
    form->addRow(m_launchAtLogin);
    // A greyed-out box alone does not say what to do about it.
    m_launchAtLoginReason = new QLabel(behavior);
    m_launchAtLoginReason->setObjectName(QStringLiteral("launchAtLoginReason"));
    m_launchAtLoginReason->setFont(Look::captionFont(behavior));
    m_launchAtLoginReason->setWordWrap(true);
    QPalette reasonPalette = m_launchAtLoginReason->palette();
    reasonPalette.setColor(QPalette::WindowText, Look::secondaryColor(reasonPalette));
    m_launchAtLoginReason->setPalette(reasonPalette);
    form->addRow(m_launchAtLoginReason);
    // The limits come from the store, so the stepper and the store agree on the range; the casts
    // drop any fraction of a second.
    m_pollingInterval = secondsStepper(static_cast<int>(SettingsStore::minimumPollingIntervalSeconds),
        static_cast<int>(SettingsStore::maximumPollingIntervalSeconds), 5, behavior);
    m_pollingInterval->setObjectName(QStringLiteral("pollingInterval"));
    form->addRow(QStringLiteral("Check every"), rightAligned(m_pollingInterval, behavior));
    m_cooldown = secondsStepper(static_cast<int>(SettingsStore::minimumInactivityCooldownSeconds),
        static_cast<int>(SettingsStore::maximumInactivityCooldownSeconds), 10, behavior);
    m_cooldown->setObjectName(QStringLiteral("cooldown"));
    form->addRow(QStringLiteral("Hide notch after"), rightAligned(m_cooldown, behavior));
    return behavior;
}

FormSection* GeneralTab::buildDioramaSection(QWidget* parent)
{
    auto* diorama = new FormSection(QStringLiteral("Diorama"), {}, parent);
    diorama->setObjectName(QStringLiteral("dioramaSection"));
    m_theme = new QComboBox(diorama);
    m_theme->setObjectName(QStringLiteral("plazaTheme"));
    // Each item carries its theme as data. Saving and showing go by that data, not by position, so
    // the order of the list can change freely.
    for (const PlazaTheme theme : allPlazaThemes())
        m_theme->addItem(displayName(theme), QVariant::fromValue(theme));
    diorama->form()->addRow(QStringLiteral("Theme"), rightAligned(m_theme, diorama));
    return diorama;
}

void GeneralTab::connectControlsToStore()
{
    // textEdited is sent for a person's edits and not for setText(), so refreshApiKey() cannot
    // send the key back to the store.
    connect(m_apiKeyField, &QLineEdit::textEdited, m_settings, &SettingsStore::setApiKey);
    // editingFinished comes with Return or when the field loses focus, so leaving the field
    // commits the key.
    connect(m_apiKeyField, &QLineEdit::editingFinished, m_settings, &SettingsStore::commitApiKey);
    connect(m_apiKeyField, &QLineEdit::returnPressed, this, [this] {
        // The button's enabled state already says whether a run may start: none is under way and
        // the key is not blank. Going through click() also takes the same path as the mouse, with
        // the key committed first.
        if (m_connectButton->isEnabled())
            m_connectButton->click();
    });
    // Changes only how the key is displayed; the field's text stays the same, so nothing is
    // written to the store.
    connect(m_showKeyButton, &QPushButton::toggled, this, [this](bool shown) {
        m_apiKeyField->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        m_showKeyButton->setText(shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
        m_showKeyButton->setAccessibleName(shown ? QStringLiteral("Hide the key") : QStringLiteral("Show the key"));
    });
    connect(m_getKeyButton, &QPushButton::clicked, this, &GeneralTab::openKeyPage);
    connect(m_connectButton, &QPushButton::clicked, m_flow, [this] {
        // The run uses the key now, not after the typing pause.
        m_settings->commitApiKey();
        // The returned flag can be ignored: if a run is already under way, start() changes
        // nothing.
        m_flow->start(SettingsTab::general);
    });
    // clicked is sent for a person's click and not for setChecked(), so the refresh below does not
    // come back here.
    connect(m_launchAtLogin, &QCheckBox::clicked, this, [this](bool checked) {
        m_settings->setLaunchAtLogin(checked);
        // The platform has the last word: a failed registration leaves the box as it really is.
        refreshLaunchAtLogin();
    });
    // Unlike the signals used above, valueChanged is also sent when code sets the value;
    // refreshIntervals() has to block it.
    connect(m_pollingInterval, &QSpinBox::valueChanged, m_settings,
        [this](int seconds) { m_settings->setPollingIntervalSeconds(seconds); });
    connect(m_cooldown, &QSpinBox::valueChanged, m_settings,
        [this](int seconds) { m_settings->setInactivityCooldownSeconds(seconds); });
    // Only a person's choice writes: showing the stored theme must not store it back.
    connect(m_theme, &QComboBox::activated, m_settings,
        [this](int index) { m_settings->setPlazaTheme(m_theme->itemData(index).value<PlazaTheme>()); });
}

void GeneralTab::connectModelsToControls()
{
    connect(m_client, &PostHogClient::connectionStatusChanged, this, &GeneralTab::refreshStatus);
    connect(m_client, &PostHogClient::queryPaceChanged, this, &GeneralTab::refreshQueryRate);
    // The island list feeds all three: the count beside the status, the button's title and the
    // query rate, which depends on how many islands are enabled.
    connect(m_settings, &SettingsStore::appsChanged, this, [this] {
        refreshIslandCount();
        refreshConnectButton();
        refreshQueryRate();
    });
    // The button depends on the key as well, since a blank one disables it.
    connect(m_settings, &SettingsStore::apiKeyChanged, this, [this] {
        refreshApiKey();
        refreshConnectButton();
    });
    connect(m_settings, &SettingsStore::keychainStateChanged, this, &GeneralTab::refreshKeyStatus);
    connect(m_settings, &SettingsStore::instanceChanged, this, &GeneralTab::refreshKeyPageButton);
    connect(m_settings, &SettingsStore::pollingIntervalSecondsChanged, this, &GeneralTab::refreshIntervals);
    connect(m_settings, &SettingsStore::inactivityCooldownSecondsChanged, this, &GeneralTab::refreshIntervals);
    connect(m_settings, &SettingsStore::plazaThemeChanged, this, &GeneralTab::refreshTheme);
    connect(m_flow, &ConnectAndImportFlow::isBusyChanged, this, &GeneralTab::refreshConnectButton);
    connect(m_flow, &ConnectAndImportFlow::feedbackChanged, this, &GeneralTab::refreshFeedback);
}

void GeneralTab::refreshAll()
{
    refreshStatus();
    refreshIslandCount();
    refreshApiKey();
    refreshKeyStatus();
    refreshKeyPageButton();
    refreshConnectButton();
    refreshFeedback();
    refreshLaunchAtLogin();
    refreshIntervals();
    refreshQueryRate();
    refreshTheme();
}

QString GeneralTab::connectButtonTitle() const
{
    // Disabled islands count here too, while the island count and the query rate look only at
    // enabled ones.
    return m_settings->apps().isEmpty() ? QStringLiteral("Connect & Import Projects")
                                        : QStringLiteral("Test & Sync Projects");
}

QColor GeneralTab::statusDotColor(const ConnectionStatus& status, const QPalette& palette)
{
    // Without a default case, compilers can warn when a new kind is not handled. The return after
    // the switch serves a value that matches no case.
    switch (status.kind()) {
    case ConnectionStatus::Kind::connected:
    case ConnectionStatus::Kind::simulated:
        return Look::statusGreen();
    case ConnectionStatus::Kind::rateLimited:
    case ConnectionStatus::Kind::connecting:
        return Look::statusOrange();
    case ConnectionStatus::Kind::error:
        return Look::statusRed();
    case ConnectionStatus::Kind::unconfigured: {
        QColor faded = Look::secondaryColor(palette);
        // Multiplies the opacity the colour already has: fully opaque becomes 0.45, and 0.6
        // becomes 0.27.
        faded.setAlphaF(faded.alphaF() * 0.45f);
        return faded;
    }
    case ConnectionStatus::Kind::pausedSleeping:
        return Look::secondaryColor(palette);
    }
    return Look::secondaryColor(palette);
}

void GeneralTab::showEvent(QShowEvent* event)
{
    // Whether the program is registered to start at login can change outside the program, and the store
    // does not notify about it: ask again whenever the tab comes into view.
    refreshLaunchAtLogin();
    QWidget::showEvent(event);
}

void GeneralTab::changeEvent(QEvent* event)
{
    // The dot stores a finished colour, and for some states that colour is derived from the
    // palette, so a switch between light and dark has to compute it again.
    if (event->type() == QEvent::PaletteChange)
        refreshStatus();
    QWidget::changeEvent(event);
}

void GeneralTab::openKeyPage()
{
    const Result<PostHogInstance, QString> instance = m_settings->instance();
    // Does nothing without a valid instance to build the address from or an opener to hand it to.
    if (!instance || !m_urlOpener)
        return;
    if (const std::optional<QUrl> url = SettingsLabels::apiKeysPage(instance.value()))
        m_urlOpener->open(*url);
}

void GeneralTab::refreshStatus()
{
    const ConnectionStatus status = m_client->connectionStatus();
    m_statusText->setText(status.menuTitle());
    m_statusDot->setColor(statusDotColor(status, palette()));
}

void GeneralTab::refreshIslandCount()
{
    const auto count = static_cast<int>(m_settings->enabledApps().size());
    // With no enabled island the label disappears instead of reading zero.
    m_islandCount->setVisible(count > 0);
    m_islandCount->setText(count > 0 ? SettingsLabels::islandCount(count) : QString());
}

void GeneralTab::refreshApiKey()
{
    // Only a different value is put back: rewriting the text would move the cursor of someone typing.
    if (m_apiKeyField->text() != m_settings->apiKey())
        m_apiKeyField->setText(m_settings->apiKey());
}

void GeneralTab::refreshKeyPageButton()
{
    // A self-hosted address still to be fixed has no key page to open; the region row says why.
    m_getKeyButton->setEnabled(m_settings->instance().ok());
}

void GeneralTab::refreshKeyStatus()
{
    const QString text = SettingsLabels::keychainStateText(m_settings->keychainState(), m_settings->keychainError());
    m_keyStatus->setText(text);
    // An empty text means there is nothing to say about the key's storage, so the row gives up its
    // space.
    m_keyStatus->setVisible(!text.isEmpty());
    const bool failed = m_settings->keychainState() == SettingsStore::KeychainState::readFailed
        || m_settings->keychainState() == SettingsStore::KeychainState::saveFailed;
    QPalette palette = m_keyStatus->palette();
    // The label's own palette may still hold the red of an earlier failure, so the quiet colour is
    // derived from the tab's palette. The this-> is needed because the local variable hides the
    // method.
    palette.setColor(QPalette::WindowText, failed ? Look::statusRed() : Look::secondaryColor(this->palette()));
    m_keyStatus->setPalette(palette);
}

void GeneralTab::refreshConnectButton()
{
    const bool busy = m_flow->isBusy();
    // The title is emptied while busy because the spinner is drawn in the same place, inside the
    // button.
    m_connectButton->setText(busy ? QString() : Look::literalButtonText(connectButtonTitle()));
    m_connectSpinner->setVisible(busy);
    // The button sizes itself by its title, which is empty now, so it needs room for the spinner:
    // 120 plus the layout's 10 on either side makes 140. Zero lifts the limit again.
    m_connectButton->setMinimumWidth(busy ? m_connectSpinner->minimumWidth() + 20 : 0);
    // A key made only of spaces counts as blank.
    m_connectButton->setEnabled(!busy && !m_settings->apiKey().trimmed().isEmpty());
}

void GeneralTab::refreshFeedback()
{
    // A run started from the Islands tab tells its outcome there.
    const bool fromHere = m_flow->origin() == SettingsTab::general;
    // When a run starts from another tab, the origin has already changed by the time the old
    // banner is cleared, so this row hides and stays hidden when that run ends.
    m_feedback->setBanner(fromHere ? m_flow->feedback() : std::nullopt);
}

void GeneralTab::refreshLaunchAtLogin()
{
    // A missing login item counts as unavailable, and the fixed sentence below then takes the
    // place of its reason.
    const bool available = m_loginItem && m_loginItem->runsFromInstalledLocation();
    m_launchAtLogin->setEnabled(available);
    m_launchAtLoginReason->setVisible(!available);
    if (!available)
        m_launchAtLoginReason->setText(
            m_loginItem ? m_loginItem->unavailableReason() : QStringLiteral("This Tidewick does not start at login."));
    const QSignalBlocker blocker(m_launchAtLogin);
    m_launchAtLogin->setChecked(m_settings->launchAtLogin());
}

void GeneralTab::refreshIntervals()
{
    // Without blocking, showing the store's value would write it straight back (and restart polling).
    {
        // The braces end this blocker right after the value is set, so each stepper is silent only
        // as long as needed.
        const QSignalBlocker blocker(m_pollingInterval);
        m_pollingInterval->setValue(wholeSeconds(m_settings->pollingIntervalSeconds()));
    }
    const QSignalBlocker blocker(m_cooldown);
    m_cooldown->setValue(wholeSeconds(m_settings->inactivityCooldownSeconds()));
}

void GeneralTab::refreshQueryRate()
{
    const QString rate = SettingsLabels::queryRate(
        m_client->queriesPerHour(), static_cast<int>(m_settings->enabledApps().size()), m_client->queryBudgetPerHour());
    // Built anew from the plain footer each time, so an old rate is replaced and not added to. An
    // empty rate leaves the plain footer alone.
    m_behaviorFooter->setText(
        rate.isEmpty() ? SettingsLabels::behaviorFooter() : SettingsLabels::behaviorFooter() + QLatin1Char(' ') + rate);
}

void GeneralTab::refreshTheme()
{
    // findData() gives -1 for a theme that is not in the list, which leaves the box without a
    // selection. Setting the index does not send activated, so nothing is stored.
    m_theme->setCurrentIndex(m_theme->findData(QVariant::fromValue(m_settings->plazaTheme())));
}

} // namespace tidewick
