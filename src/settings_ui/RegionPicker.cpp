#include "settings_ui/RegionPicker.h"

#include "settings_ui/Look.h"
#include "settings_ui/SettingsLabels.h"

#include "core/PostHogInstance.h"
#include "settings/SettingsStore.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tidewick {

namespace {

// Button ids: the cloud regions by their enumeration value, self-hosted after them.
constexpr int kSelfHostedId = 100;

} // namespace

RegionPicker::RegionPicker(SettingsStore* settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* buttons = new QHBoxLayout;
    m_group = new QButtonGroup(this);
    m_usButton = new QRadioButton(SettingsLabels::hostLabel(PostHogHost::us), this);
    m_usButton->setObjectName(QStringLiteral("hostUs"));
    m_euButton = new QRadioButton(SettingsLabels::hostLabel(PostHogHost::eu), this);
    m_euButton->setObjectName(QStringLiteral("hostEu"));
    m_selfHostedButton = new QRadioButton(QStringLiteral("Self-hosted"), this);
    m_selfHostedButton->setObjectName(QStringLiteral("hostSelfHosted"));
    m_group->addButton(m_usButton, static_cast<int>(PostHogHost::us));
    m_group->addButton(m_euButton, static_cast<int>(PostHogHost::eu));
    m_group->addButton(m_selfHostedButton, kSelfHostedId);
    buttons->addWidget(m_usButton);
    buttons->addWidget(m_euButton);
    buttons->addWidget(m_selfHostedButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("selfHostedAddress"));
    m_address->setPlaceholderText(QStringLiteral("https://posthog.example.com"));
    m_address->setAccessibleName(QStringLiteral("Self-hosted address"));
    layout->addWidget(m_address);

    // The program's own sentences, which break between words.
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("selfHostedProblem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_problem->setFont(Look::captionFont(this));
    QPalette problemPalette = m_problem->palette();
    problemPalette.setColor(QPalette::WindowText, Look::statusRed());
    m_problem->setPalette(problemPalette);
    layout->addWidget(m_problem);

    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == kSelfHostedId)
            chooseSelfHosted();
        else
            m_settings->setHost(id == static_cast<int>(PostHogHost::eu) ? PostHogHost::eu : PostHogHost::us);
    });
    connect(m_address, &QLineEdit::editingFinished, this, &RegionPicker::commitAddress);
    connect(m_address, &QLineEdit::textEdited, this, &RegionPicker::recheckWhileWrong);
    connect(m_settings, &SettingsStore::instanceChanged, this, &RegionPicker::refresh);
    refresh();
}

void RegionPicker::chooseSelfHosted()
{
    // What was typed before switching to a cloud region is still in the field and is chosen again with it.
    m_settings->setSelfHostedAddress(m_address->text());
    m_address->setFocus(Qt::OtherFocusReason);
}

void RegionPicker::commitAddress()
{
    // Leaving the field while a cloud region is chosen must not choose self-hosted behind the person's back.
    if (m_settings->selfHostedAddress())
        m_settings->setSelfHostedAddress(m_address->text());
    refresh();
}

void RegionPicker::recheckWhileWrong()
{
    // Once a problem shows, it follows the typing, so the person sees it go away; a first problem waits for
    // the address to be entered rather than greeting every half-typed one.
    if (!m_problem->text().isEmpty()) {
        const Result<PostHogInstance, QString> instance = PostHogInstance::selfHosted(m_address->text());
        showProblem(instance ? QString() : instance.error());
    }
}

void RegionPicker::refresh()
{
    const std::optional<QString>& selfHosted = m_settings->selfHostedAddress();
    QAbstractButton* selected = selfHosted      ? m_selfHostedButton
        : m_settings->host() == PostHogHost::eu ? m_euButton
                                                : m_usButton;
    if (!selected->isChecked())
        selected->setChecked(true);
    m_address->setVisible(selfHosted.has_value());
    // The store's text is the field's, in its normal form once valid; a cloud region leaves the field as it was.
    if (selfHosted && m_address->text() != *selfHosted)
        m_address->setText(*selfHosted);
    const Result<PostHogInstance, QString> instance = m_settings->instance();
    showProblem(instance ? QString() : instance.error());
}

void RegionPicker::showProblem(const QString& problem)
{
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_address->setAccessibleDescription(problem);
}

} // namespace tidewick
