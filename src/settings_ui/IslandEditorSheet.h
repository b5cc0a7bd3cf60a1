#pragma once

// The editor of one island, shown as a modal sheet over the settings window (a window-modal dialog;
// on macOS Qt draws that as a real sheet). It has no state of its own: every keystroke and click is
// written to the island in the settings store at once, and whatever the store holds is shown at once.
// There is no cancel; Done (also the Return key) only closes it.

#include "core/MonitoredApp.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tidewick {

class ColorSwatch;
class SettingsStore;

class IslandEditorSheet : public QDialog
{
    Q_OBJECT

public:
    /// The sheet's size at the least; a larger desktop font makes it larger.
    static constexpr int sheetWidth = 380;
    static constexpr int sheetHeight = 320;

    /// An editor bound to the island `appId` of `settings` (which must outlive it); Done calls `onDone`,
    /// or closes the sheet itself when `onDone` is empty. Opens with open(), like every sheet.
    IslandEditorSheet(SettingsStore* settings, QString appId, std::function<void()> onDone, QWidget* parent = nullptr);

    /// The id of the island being edited.
    const QString& appId() const { return m_appId; }
    /// Whether the store has that island, so the editor shows it (otherwise the sheet is empty).
    bool hasIsland() const;

private:
    void edit(const std::function<void(MonitoredApp&)>& change);
    void refresh();

    SettingsStore* m_settings;
    QString m_appId;
    std::function<void()> m_onDone;

    QStackedWidget* m_content;
    QWidget* m_form;
    QWidget* m_empty;
    QLineEdit* m_name;
    QLineEdit* m_projectId;
    QLineEdit* m_hostFilter;
    QList<ColorSwatch*> m_swatches;
    QComboBox* m_landmark;
    QPushButton* m_done;
};

} // namespace tidewick
