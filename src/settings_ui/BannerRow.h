#pragma once

// The settings window's one-line banner: a symbol, a message, the service's own words in a smaller line
// under it, and at most one action button (Undo, say). The tab that owns it decides what it says.

#include "settings_ui/FeedbackBanner.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace tidewick {

class WrappingLabel;

class BannerRow : public QWidget
{
    Q_OBJECT

public:
    /// A hidden banner.
    explicit BannerRow(QWidget* parent = nullptr);

    /// Shows the outcome `banner` without an action, or hides the row for none.
    void setBanner(const std::optional<FeedbackBanner>& banner);
    /// Shows `message` after the symbol `symbolName` in the secondary colour, with a button `actionTitle`.
    void setNotice(const QString& symbolName, const QString& message, const QString& actionTitle);

    /// The message shown.
    QString message() const;
    /// The action button (hidden while there is no action).
    QPushButton* actionButton() const { return m_action; }

Q_SIGNALS:
    /// The action button was pressed.
    void actionTriggered();

private:
    void showContent(const QPixmap& icon, const QString& message, const QString& detail, const QString& actionTitle);
    double symbolSize() const;

    QLabel* m_icon;
    WrappingLabel* m_text;
    WrappingLabel* m_detail;
    QPushButton* m_action;
};

} // namespace tidewick
