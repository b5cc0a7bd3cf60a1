/*
 * Shows one island of a list, with its switch, look, details and live state. The row keeps its own
 * copy of the island, replaced as a whole by setApp(), and never changes that copy on a click: it
 * emits a signal with the island's id and leaves the action to the listener. The live text comes
 * separately through setLive(), so visitor counts and island data can be updated independently.
 */
#include "settings_ui/IslandRow.h"

#include "settings_ui/ColorDot.h"
#include "settings_ui/ElidedLabel.h"
#include "settings_ui/Look.h"
#include "settings_ui/SettingsLabels.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tidewick {

IslandRow::IslandRow(const MonitoredApp& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(10);

    m_enabled = new QCheckBox(this);
    m_enabled->setObjectName(QStringLiteral("enabledSwitch"));
    m_accent = new ColorDot(9, {}, this);
    m_accent->setObjectName(QStringLiteral("accentDot"));
    m_landmark = new QLabel(this);
    m_landmark->setObjectName(QStringLiteral("landmarkEmoji"));
    m_landmark->setFont(Look::emojiFont(font()));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new ElidedLabel(this);
    m_name->setObjectName(QStringLiteral("nameLabel"));
    QFont nameFont = font();
    nameFont.setWeight(QFont::Medium);
    m_name->setFont(nameFont);
    auto* details = new QHBoxLayout;
    details->setSpacing(6);
    m_project = new QLabel(this);
    m_project->setObjectName(QStringLiteral("projectLabel"));
    // The project ID is free text; without this, QLabel would guess the format and could render
    // something like "<b>1</b>" as markup.
    m_project->setTextFormat(Qt::PlainText);
    m_project->setFont(Look::monospacedFont(Look::captionFont(this)));
    Look::makeSecondary(m_project);
    m_hostFilter = new ElidedLabel(this);
    m_hostFilter->setObjectName(QStringLiteral("hostFilterLabel"));
    m_hostFilter->setFont(Look::captionFont(this));
    Look::makeSecondary(m_hostFilter);
    m_live = new ElidedLabel(this);
    m_live->setObjectName(QStringLiteral("liveLabel"));
    m_live->setFont(Look::captionFont(this));
    details->addWidget(m_project);
    // The host filter and the live text share the width left over by the project label, and either
    // one gets all of it while the other is hidden.
    details->addWidget(m_hostFilter, 1);
    details->addWidget(m_live, 1);
    texts->addWidget(m_name);
    texts->addLayout(details);

    m_edit = new QPushButton(QStringLiteral("Edit"), this);
    m_edit->setObjectName(QStringLiteral("editButton"));
    // Inside a dialog a push button is auto-default, so Return could otherwise press Edit.
    m_edit->setAutoDefault(false);
    Look::makeSmall(m_edit);
    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_remove->setAutoRaise(true);
    m_remove->setToolTip(QStringLiteral("Remove island"));
    m_remove->setAccessibleName(QStringLiteral("Remove island"));

    layout->addWidget(m_enabled, 0, Qt::AlignVCenter);
    layout->addWidget(m_accent, 0, Qt::AlignVCenter);
    layout->addWidget(m_landmark, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(m_edit, 0, Qt::AlignVCenter);
    layout->addWidget(m_remove, 0, Qt::AlignVCenter);

    // The id is read when the signal fires: the row may show another revision of the island by then.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool checked) { Q_EMIT enabledToggled(m_app.id, checked); });
    connect(m_edit, &QPushButton::clicked, this, [this] { Q_EMIT editRequested(m_app.id); });
    connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(m_app.id); });

    // Both setters reach through the controls, so they run only once all of these exist. The zero
    // count starts the row with its live label hidden.
    refreshIcons();
    setApp(app);
    setLive(0, QString());
}

// A failure wins over the count: 3 with "Timed out" shows "Timed out" in red, 3 with no failure
// shows "3 live", and 0 with no failure hides the label.
void IslandRow::setLive(int visitorCount, const QString& failure)
{
    const bool failing = !failure.isEmpty();
    m_live->setText(failing ? failure : liveText(visitorCount));
    m_live->setVisible(!m_live->text().isEmpty());
    QPalette palette = m_live->palette();
    // The normal colour is derived from the row's palette, not the label's, whose text colour may
    // still be red from an earlier failure.
    palette.setColor(QPalette::WindowText, failing ? Look::statusRed() : Look::secondaryColor(this->palette()));
    m_live->setPalette(palette);
}

QString IslandRow::liveText(int visitorCount)
{
    return visitorCount > 0 ? QStringLiteral("%1 live").arg(visitorCount) : QString();
}

void IslandRow::setApp(const MonitoredApp& app)
{
    m_app = app;
    // setChecked() does not raise clicked, the signal the row listens to, so showing a stored
    // value emits no enabledToggled.
    m_enabled->setChecked(app.isEnabled);
    // The check box has no text of its own, so screen readers get the island's name.
    m_enabled->setAccessibleName(nameText(app));
    m_accent->setColor(color(app.accent));
    m_landmark->setText(landmarkEmoji(app.landmark));
    m_name->setText(nameText(app));
    m_project->setText(projectText(app));
    const QString host = hostFilterText(app);
    m_hostFilter->setText(host);
    m_hostFilter->setVisible(!host.isEmpty());
}

QList<QWidget*> IslandRow::focusChain() const
{
    // The row's clickable controls in their order from left to right.
    return {m_enabled, m_edit, m_remove};
}

QString IslandRow::nameText(const MonitoredApp& app)
{
    // Tested on the raw text: a name of blanks is what the user typed, and is shown.
    return app.name.isEmpty() ? QStringLiteral("Untitled App") : app.name;
}

QString IslandRow::projectText(const MonitoredApp& app)
{
    return app.projectId.isEmpty() ? QStringLiteral("No Project ID") : QStringLiteral("#") + app.projectId;
}

QString IslandRow::hostFilterText(const MonitoredApp& app)
{
    // A filter of blanks counts as none and hides its label, while any other filter is shown
    // untrimmed, as it was entered.
    return app.hostFilter.trimmed().isEmpty() ? QString() : QStringLiteral("· ") + app.hostFilter;
}

void IslandRow::changeEvent(QEvent* event)
{
    // The trash icon is a pixmap drawn in a palette colour, so it does not follow a switch between
    // light and dark until drawn again.
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
    QWidget::changeEvent(event);
}

void IslandRow::refreshIcons()
{
    // pointSizeF() is -1 for a font whose size was set in pixels; 10 stands in then.
    const double size = Look::captionFont(this).pointSizeF() > 0 ? Look::captionFont(this).pointSizeF() : 10;
    QPixmap trash = Look::symbol(QStringLiteral("trash"), size, Look::secondaryColor(palette()), this);
    m_remove->setIcon(QIcon(trash));
    // The icon size is in device-independent units: a pixmap 26 pixels wide at a ratio of 2 gives
    // 13. A null pixmap has no useful size, so the button keeps the one it had.
    if (!trash.isNull())
        m_remove->setIconSize(trash.deviceIndependentSize().toSize());
}

} // namespace tidewick
