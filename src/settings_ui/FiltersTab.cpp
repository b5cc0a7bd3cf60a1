#include "settings_ui/FiltersTab.h"

#include "settings_ui/FormSection.h"
#include "settings_ui/Look.h"

#include "settings/SettingsStore.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tidewick {

FiltersTab::FiltersTab(SettingsStore* settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto* section = new FormSection(QStringLiteral("Event Filtering"),
        QStringLiteral(
            "Comma-separated event names to exclude. Bot traffic (`$virt_is_bot`) is filtered automatically."),
        this);
    section->setObjectName(QStringLiteral("filteringSection"));
    m_ignoredEvents = new QLineEdit(section);
    m_ignoredEvents->setObjectName(QStringLiteral("ignoredEventsField"));
    m_ignoredEvents->setPlaceholderText(QStringLiteral("$pageleave, $web_vitals, $identify"));
    m_ignoredEvents->setFont(Look::monospacedFont(Look::calloutFont(this)));
    section->form()->addRow(QStringLiteral("Ignored Events"), m_ignoredEvents);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(section);
    layout->addStretch(1);

    connect(m_ignoredEvents, &QLineEdit::textEdited, m_settings, &SettingsStore::setIgnoredEventsText);
    connect(m_settings, &SettingsStore::ignoredEventsTextChanged, this, &FiltersTab::refresh);
    refresh();
}

void FiltersTab::refresh()
{
    // Only a different text is put back: rewriting the field would move the cursor of someone typing.
    if (m_ignoredEvents->text() == m_settings->ignoredEventsText())
        return;
    m_ignoredEvents->setText(m_settings->ignoredEventsText());
    // Shown from its start: a long list read from its end begins mid-name.
    m_ignoredEvents->setCursorPosition(0);
}

} // namespace tidewick
