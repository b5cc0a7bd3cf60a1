#pragma once

// The Filters tab of the settings window: the event names the live view leaves out, as one line of
// comma-separated text written to the store as it is typed.

#include <QWidget>

class QLineEdit;

namespace tidewick {

class SettingsStore;

class FiltersTab : public QWidget
{
    Q_OBJECT

public:
    /// The tab for `settings`, which must outlive it.
    explicit FiltersTab(SettingsStore* settings, QWidget* parent = nullptr);

private:
    void refresh();

    SettingsStore* m_settings;
    QLineEdit* m_ignoredEvents;
};

} // namespace tidewick
