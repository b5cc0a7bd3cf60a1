/*
 * Shows one row made of a symbol, a message above a smaller detail line, and an action button.
 * setBanner() and setNotice() both go through showContent(), which writes all four parts on each
 * call, so nothing of an earlier banner or notice stays behind. Both set the row's own visibility
 * last, after the content is in place. A press of the button leaves the row only as
 * actionTriggered().
 */
#include "settings_ui/BannerRow.h"

#include "settings_ui/Look.h"
#include "settings_ui/WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tidewick {

BannerRow::BannerRow(QWidget* parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_text(new WrappingLabel(this))
    , m_detail(new WrappingLabel(this))
    , m_action(new QPushButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_icon->setAlignment(Qt::AlignTop);
    // Shown verbatim: error texts come from the service and may contain anything.
    m_text->setObjectName(QStringLiteral("feedbackText"));
    m_text->setFont(Look::captionFont(this));
    // The service's own words, smaller and quieter than what the program says about them.
    m_detail->setObjectName(QStringLiteral("feedbackDetail"));
    QFont detailFont = Look::captionFont(this);
    // Scales with the caption font: a 10-point caption gives a 9-point detail line.
    detailFont.setPointSizeF(detailFont.pointSizeF() * 0.9);
    m_detail->setFont(detailFont);
    QPalette detailPalette = m_detail->palette();
    detailPalette.setColor(QPalette::WindowText, Look::secondaryColor(detailPalette));
    m_detail->setPalette(detailPalette);
    m_action->setObjectName(QStringLiteral("bannerAction"));
    // In a dialog an auto-default button can be pressed by Return in another field; this one
    // reacts only when it is meant.
    m_action->setAutoDefault(false);
    Look::makeSmall(m_action);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_text);
    texts->addWidget(m_detail);
    layout->addWidget(m_icon);
    layout->addLayout(texts, 1);
    layout->addWidget(m_action, 0, Qt::AlignVCenter);

    connect(m_action, &QPushButton::clicked, this, &BannerRow::actionTriggered);
    // Runs last because it writes to all four children; the row starts out hidden and empty.
    setBanner(std::nullopt);
}

void BannerRow::setBanner(const std::optional<FeedbackBanner>& banner)
{
    if (!banner) {
        showContent({}, {}, {}, {});
        setVisible(false);
        return;
    }
    const QString warning = QStringLiteral("exclamationmark.triangle.fill");
    // isError is tested first, so it wins if both flags are set. Errors and warnings share the
    // triangle and differ only in colour.
    const QPixmap icon = banner->isError ? Look::symbol(warning, symbolSize(), Look::statusRed(), this)
        : banner->isWarning
        ? Look::symbol(warning, symbolSize(), Look::statusOrange(), this)
        : Look::symbol(QStringLiteral("checkmark.circle.fill"), symbolSize(), Look::statusGreen(), this);
    showContent(icon, banner->message, banner->detail, {});
    setVisible(true);
}

void BannerRow::setNotice(const QString& symbolName, const QString& message, const QString& actionTitle)
{
    showContent(
        Look::symbol(symbolName, symbolSize(), Look::secondaryColor(palette()), this), message, {}, actionTitle);
    setVisible(true);
}

QString BannerRow::message() const
{
    return m_text->text();
}

void BannerRow::showContent(
    const QPixmap& icon, const QString& message, const QString& detail, const QString& actionTitle)
{
    if (icon.isNull())
        m_icon->clear();
    else
        m_icon->setPixmap(icon);
    m_text->setText(message);
    m_detail->setText(detail);
    // A hidden label takes no room in the layout, so a banner without detail leaves no gap under
    // its message.
    m_detail->setVisible(!detail.isEmpty());
    m_action->setText(Look::literalButtonText(actionTitle));
    m_action->setVisible(!actionTitle.isEmpty());
}

double BannerRow::symbolSize() const
{
    // Qt reports -1 as the point size of a font that was sized in pixels; 10 stands in for it
    // then.
    const double size = Look::captionFont(this).pointSizeF();
    return size > 0 ? size : 10;
}

} // namespace tidewick
