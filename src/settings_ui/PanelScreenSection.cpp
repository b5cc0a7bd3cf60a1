/*
 * Fills a combo box with the screens the panel can show on and stores the one picked. The list is
 * rebuilt from the stored choice and the connected screens, once at construction and again when
 * either reports a change. Each item carries its choice as a raw value, which a pick turns back
 * into a choice for the settings store.
 */
#include "settings_ui/PanelScreenSection.h"

#include "platform/QtScreenProvider.h"
#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>

namespace tidewick {

namespace {

// "HDMI-1 (1920 × 1080)": the window system's name, and the size that tells two of a kind apart.
QString screenLabel(const ScreenInfo& screen)
{
    return QStringLiteral("%1 (%2 \u00D7 %3)")
        .arg(screen.name)
        .arg(qRound(screen.frame.width()))
        .arg(qRound(screen.frame.height()));
}

} // namespace

// With a null `screens` the section creates and owns a provider; one passed in stays the caller's.
// m_ownScreens must be initialised before m_screens, which borrows its pointer.
PanelScreenSection::PanelScreenSection(SettingsStore* settings, ScreenProvider* screens, QWidget* parent)
    : FormSection(QStringLiteral("Panel"),
        QStringLiteral("While the chosen screen is not connected, the panel shows on the primary screen."), parent)
    , m_settings(settings)
    , m_ownScreens(screens ? nullptr : std::make_unique<QtScreenProvider>())
    , m_screens(screens ? screens : m_ownScreens.get())
    , m_showOn(new QComboBox(this))
{
    setObjectName(QStringLiteral("panelSection"));
    m_showOn->setObjectName(QStringLiteral("panelScreen"));
    m_showOn->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Right-aligned at its own width, as the theme's list below it.
    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addStretch(1);
    rowLayout->addWidget(m_showOn);
    form()->addRow(QStringLiteral("Show on"), row);
    // Only a person's choice writes: listing the screens must not store anything.
    connect(m_showOn, &QComboBox::activated, m_settings, [this](int index) {
        m_settings->setPanelScreen(panelScreenChoiceFromRawValue(m_showOn->itemData(index).toString()));
    });
    connect(m_settings, &SettingsStore::panelScreenChanged, this, &PanelScreenSection::refreshChoices);
    connect(m_screens, &ScreenProvider::screensChanged, this, &PanelScreenSection::refreshChoices);
    refreshChoices();
}

// Defined here, where QtScreenProvider is a complete type, as the unique_ptr needs to delete it.
PanelScreenSection::~PanelScreenSection() = default;

void PanelScreenSection::refreshChoices()
{
    // Clearing and refilling move the current index; listeners to the combo box must not see those
    // passing states.
    const QSignalBlocker blocker(m_showOn);
    m_showOn->clear();
    const auto add
        = [this](const QString& text, const PanelScreenChoice& choice) { m_showOn->addItem(text, rawValue(choice)); };
    add(QStringLiteral("Primary screen"), PanelScreenChoice::primary());
    add(QStringLiteral("The screen with the pointer"), PanelScreenChoice::pointer());
    const PanelScreenChoice chosen = m_settings->panelScreen();
    bool chosenIsConnected = chosen.kind != PanelScreenChoice::Kind::named;
    for (const ScreenInfo& screen : m_screens->screens()) {
        add(screenLabel(screen), PanelScreenChoice::named(screen.name));
        chosenIsConnected = chosenIsConnected || screen.name == chosen.screenName;
    }
    // With "HDMI-1" stored and only "eDP-1" connected, this adds "HDMI-1 (not connected)", so the
    // lookup below finds the stored choice instead of leaving the box blank.
    if (!chosenIsConnected)
        add(chosen.screenName + QStringLiteral(" (not connected)"), chosen);
    m_showOn->setCurrentIndex(m_showOn->findData(rawValue(chosen)));
}

} // namespace tidewick
