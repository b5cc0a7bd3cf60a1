#pragma once

// Where the account lives: US Cloud, EU Cloud, or a self-hosted PostHog at an address the person types.
// The address is checked when it is entered (Enter, or leaving the field): a bad one is stored as typed
// but never used, and what is wrong with it shows under the field until it is fixed, so neither the text
// nor the reason is ever lost. Writes to the store as it is used and follows the store, whoever changed it.

#include <QString>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tidewick {

class SettingsStore;

class RegionPicker : public QWidget
{
    Q_OBJECT

public:
    /// The picker for `settings`, which must outlive it.
    explicit RegionPicker(SettingsStore* settings, QWidget* parent = nullptr);

private:
    void chooseSelfHosted();
    void commitAddress();
    void recheckWhileWrong();
    void refresh();
    void showProblem(const QString& problem);

    SettingsStore* m_settings;
    QButtonGroup* m_group;
    QRadioButton* m_usButton;
    QRadioButton* m_euButton;
    QRadioButton* m_selfHostedButton;
    QLineEdit* m_address;
    QLabel* m_problem;
};

} // namespace tidewick
