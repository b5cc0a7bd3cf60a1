#pragma once

// One island in the Islands list: its switch, colour, landmark, name and project, how many visitors it
// has now or why it is failing, and the buttons that edit or remove it. The row shows whatever island
// it is given and reports what the user does with it.

#include "core/MonitoredApp.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tidewick {

class ColorDot;
class ElidedLabel;

class IslandRow : public QWidget
{
    Q_OBJECT

public:
    /// A row showing `app`.
    explicit IslandRow(const MonitoredApp& app, QWidget* parent = nullptr);

    /// The island shown.
    const MonitoredApp& app() const { return m_app; }
    /// Shows `app` (normally the same island after an edit).
    void setApp(const MonitoredApp& app);
    /// Shows the island's live visitors, or instead `failure` (what its last poll's failure means) when
    /// that is not empty.
    void setLive(int visitorCount, const QString& failure);

    /// The live figure as shown: "N live", or nothing for an island nobody visits.
    static QString liveText(int visitorCount);
    /// The controls Tab reaches, left to right.
    QList<QWidget*> focusChain() const;

    /// The name as shown: "Untitled App" only for an empty name.
    static QString nameText(const MonitoredApp& app);
    /// The project as shown: "#" and the id, or "No Project ID".
    static QString projectText(const MonitoredApp& app);
    /// "· " and the host filter as typed, or nothing when the filter is blank.
    static QString hostFilterText(const MonitoredApp& app);

Q_SIGNALS:
    /// The user flipped the switch of island `id`.
    void enabledToggled(const QString& id, bool enabled);
    /// The user pressed Edit.
    void editRequested(const QString& id);
    /// The user pressed the trash button.
    void removeRequested(const QString& id);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcons();

    MonitoredApp m_app;
    QCheckBox* m_enabled;
    ColorDot* m_accent;
    QLabel* m_landmark;
    ElidedLabel* m_name;
    QLabel* m_project;
    ElidedLabel* m_hostFilter;
    ElidedLabel* m_live;
    QPushButton* m_edit;
    QToolButton* m_remove;
};

} // namespace tidewick
