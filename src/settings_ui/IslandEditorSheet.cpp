/*
 * Binds one form to one island of the settings store, in both directions. User input goes through
 * edit(), which fetches the island by id, changes one field and hands the island back. The store's
 * appsChanged signal leads to refresh(), which puts the stored values into the controls. When the
 * store has no island under the id, a blank page takes the form's place and edits are dropped.
 */
#include "settings_ui/IslandEditorSheet.h"

#include "settings_ui/ColorSwatch.h"
#include "settings_ui/FormSection.h"
#include "settings_ui/Look.h"
#include "settings_ui/ProminentButton.h"
#include "settings_ui/SettingsLabels.h"

#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace tidewick {

namespace {

QLineEdit* textField(const QString& objectName, const QString& prompt, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(prompt);
    return field;
}

// Only a different text is put back: rewriting the field would move the cursor of someone typing. A text
// put back is shown from its start, as a long one read from its end begins mid-word.
void showText(QLineEdit* field, const QString& text)
{
    // While someone types "Sho", edit() stores "Sho" and the refresh that follows finds the field
    // already equal, so the cursor stays where it is.
    if (field->text() == text)
        return;
    field->setText(text);
    field->setCursorPosition(0);
}

} // namespace

// Controls are built first, then wired, and refresh() runs last: it reaches through the control
// members, which hold no valid pointers before that.
IslandEditorSheet::IslandEditorSheet(
    SettingsStore* settings, QString appId, std::function<void()> onDone, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_appId(std::move(appId))
    , m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("islandEditor"));
    setWindowTitle(QStringLiteral("Edit Island"));
    setWindowModality(Qt::WindowModal);

    m_content = new QStackedWidget(this);
    m_form = new QWidget(m_content);
    auto* formLayout = new QVBoxLayout(m_form);
    formLayout->setSpacing(12);

    auto* details = new FormSection(QStringLiteral("Island Details"), {}, m_form);
    m_name = textField(QStringLiteral("nameField"), QStringLiteral("e.g. My App"), details);
    m_projectId = textField(QStringLiteral("projectIdField"), QStringLiteral("e.g. 123456"), details);
    m_projectId->setFont(Look::monospacedFont(font()));
    m_hostFilter = textField(QStringLiteral("hostFilterField"), QStringLiteral("e.g. shop.example.com"), details);
    m_hostFilter->setFont(Look::monospacedFont(font()));
    details->form()->addRow(QStringLiteral("Name"), m_name);
    details->form()->addRow(QStringLiteral("PostHog Project ID"), m_projectId);
    details->form()->addRow(QStringLiteral("Host Filter (optional)"), m_hostFilter);
    formLayout->addWidget(details);

    auto* appearance = new FormSection(QStringLiteral("Appearance"), {}, m_form);
    auto* swatchRow = new QWidget(appearance);
    auto* swatchLayout = new QHBoxLayout(swatchRow);
    swatchLayout->setContentsMargins(0, 0, 0, 0);
    swatchLayout->setSpacing(8);
    // The stretch comes before the swatches, so they sit together at the right end of the row.
    swatchLayout->addStretch(1);
    for (const AppAccentColor accent : allAppAccentColors()) {
        auto* swatch = new ColorSwatch(accent, swatchRow);
        swatch->setObjectName(QStringLiteral("swatch-") + rawValue(accent));
        swatchLayout->addWidget(swatch);
        m_swatches << swatch;
        // The accent is captured by value, because the loop variable is gone by the time a swatch
        // is clicked.
        connect(swatch, &ColorSwatch::clicked, this,
            [this, accent] { edit([accent](MonitoredApp& app) { app.accent = accent; }); });
    }
    appearance->form()->addRow(QStringLiteral("Color"), swatchRow);
    m_landmark = new QComboBox(appearance);
    m_landmark->setObjectName(QStringLiteral("landmarkPicker"));
    m_landmark->setFont(Look::textWithEmojiFont(font()));
    for (const AppLandmarkStyle landmark : allAppLandmarkStyles()) {
        // The enum value travels as item data, so reading and selecting a landmark depend neither
        // on its row in the list nor on its label.
        m_landmark->addItem(landmarkEmoji(landmark) + QLatin1Char(' ') + SettingsLabels::landmarkName(landmark),
            static_cast<int>(landmark));
    }
    appearance->form()->addRow(QStringLiteral("Landmark"), m_landmark);
    formLayout->addWidget(appearance);
    formLayout->addStretch(1);

    m_empty = new QWidget(m_content);
    m_content->addWidget(m_form);
    m_content->addWidget(m_empty);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 10, 16, 10);
    barLayout->addStretch(1);
    m_done = new ProminentButton(QStringLiteral("Done"), bar);
    m_done->setObjectName(QStringLiteral("doneButton"));
    // The default button of the dialog: Return anywhere in the sheet presses it.
    m_done->setDefault(true);
    barLayout->addWidget(m_done);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_content, 1);
    layout->addWidget(divider);
    layout->addWidget(bar);
    // Its 380 × 320 at the least, larger where the desktop's font needs more: no field is cut off.
    setFixedSize(layout->totalSizeHint().expandedTo(QSize(sheetWidth, sheetHeight)));

    // textEdited is raised by typing but not by setText(), so the texts that refresh() puts in are
    // not written back to the store. Capturing the text by reference is fine here, since edit()
    // runs the change before it returns.
    connect(m_name, &QLineEdit::textEdited, this,
        [this](const QString& text) { edit([&text](MonitoredApp& app) { app.name = text; }); });
    connect(m_projectId, &QLineEdit::textEdited, this,
        [this](const QString& text) { edit([&text](MonitoredApp& app) { app.projectId = text; }); });
    connect(m_hostFilter, &QLineEdit::textEdited, this,
        [this](const QString& text) { edit([&text](MonitoredApp& app) { app.hostFilter = text; }); });
    // activated is raised only by the user's choice, also when the same landmark is picked again;
    // that just stores the same value once more.
    connect(m_landmark, &QComboBox::activated, this, [this](int index) {
        const auto landmark = static_cast<AppLandmarkStyle>(m_landmark->itemData(index).toInt());
        edit([landmark](MonitoredApp& app) { app.landmark = landmark; });
    });
    connect(m_done, &QPushButton::clicked, this, [this] {
        // With a callback set, the sheet does not close itself; closing it is then up to the
        // callback.
        if (m_onDone)
            m_onDone();
        else
            accept();
    });
    connect(m_settings, &SettingsStore::appsChanged, this, &IslandEditorSheet::refresh);

    refresh();
}

bool IslandEditorSheet::hasIsland() const
{
    return m_settings->app(m_appId).has_value();
}

void IslandEditorSheet::edit(const std::function<void(MonitoredApp&)>& change)
{
    // Applied to the store's current island, never to a copy kept here, so no other edit is undone.
    std::optional<MonitoredApp> app = m_settings->app(m_appId);
    // The island can be removed from the store while the sheet is open; a late edit must not bring
    // it back.
    if (!app)
        return;
    // The change touches only the local copy; nothing reaches the store until updateApp() is
    // called.
    change(*app);
    m_settings->updateApp(*app);
}

void IslandEditorSheet::refresh()
{
    const std::optional<MonitoredApp> app = m_settings->app(m_appId);
    // The page is switched before the early return, so a removed island's old values are hidden
    // although the fields still contain them.
    m_content->setCurrentWidget(app ? m_form : m_empty);
    if (!app)
        return;
    showText(m_name, app->name);
    showText(m_projectId, app->projectId);
    showText(m_hostFilter, app->hostFilter);
    for (ColorSwatch* swatch : std::as_const(m_swatches))
        swatch->setSelected(swatch->accent() == app->accent);
    // findData() gives -1 for a landmark that is not in the list, and setting index -1 leaves the
    // picker with nothing selected.
    const int index = m_landmark->findData(static_cast<int>(app->landmark));
    if (index != m_landmark->currentIndex()) {
        // Keeps the picker's index change from being announced as signals while the stored value
        // is put in.
        const QSignalBlocker blocker(m_landmark);
        m_landmark->setCurrentIndex(index);
    }
}

} // namespace tidewick
