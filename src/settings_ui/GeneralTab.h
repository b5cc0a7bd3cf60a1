#pragma once

// The General tab of the settings window: the account (connection status, region, API key, the
// connect-and-import action and its outcome), the behaviour (launch at login, poll interval, how long
// the notch stays after the last visitor), the screen the panel shows on and the diorama's theme. Every
// control writes to the store as it is used and shows the store's value whenever it changes, whoever
// changed it.

#include "core/ConnectionStatus.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace tidewick {

class BannerRow;
class ColorDot;
class ElidedLabel;
class FormSection;
class ConnectAndImportFlow;
class LoginItem;
class PostHogClient;
class SettingsStore;
class UrlOpener;
class WrappingLabel;

class GeneralTab : public QWidget
{
    Q_OBJECT

public:
    /// The tab for `settings` and `client`, running `flow`; `urlOpener` opens the key page (null: never),
    /// `loginItem` tells whether launch at login can be offered (null: it cannot). All must outlive the tab.
    GeneralTab(SettingsStore* settings, PostHogClient* client, ConnectAndImportFlow* flow, UrlOpener* urlOpener,
        std::shared_ptr<const LoginItem> loginItem, QWidget* parent = nullptr);

    /// The text the connect button shows when not busy, for the current island list.
    QString connectButtonTitle() const;

    /// The colour of the status light for `status`, the quiet states in shades of `palette`'s secondary text.
    static QColor statusDotColor(const ConnectionStatus& status, const QPalette& palette);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Each section and row builds its controls into the members below; a new setting is a new row
    // builder plus a line in its section, its wiring and a refresh.
    QWidget* buildUnreadableIslandsNotice(QWidget* parent);
    FormSection* buildAccountSection(QWidget* parent);
    QWidget* buildStatusRow(QWidget* parent);
    QWidget* buildKeyRow(QWidget* parent);
    QWidget* buildKeyStatusRow(QWidget* parent);
    QWidget* buildConnectRow(QWidget* parent);
    QWidget* buildFeedbackRow(QWidget* parent);
    FormSection* buildBehaviorSection(QWidget* parent);
    FormSection* buildDioramaSection(QWidget* parent);
    void connectControlsToStore();
    void connectModelsToControls();

    void refreshAll();
    void openKeyPage();
    void refreshStatus();
    void refreshIslandCount();
    void refreshApiKey();
    void refreshKeyStatus();
    void refreshKeyPageButton();
    void refreshConnectButton();
    void refreshFeedback();
    void refreshLaunchAtLogin();
    void refreshIntervals();
    void refreshQueryRate();
    void refreshTheme();

    SettingsStore* m_settings;
    PostHogClient* m_client;
    ConnectAndImportFlow* m_flow;
    UrlOpener* m_urlOpener;
    std::shared_ptr<const LoginItem> m_loginItem;

    ColorDot* m_statusDot;
    ElidedLabel* m_statusText;
    QLabel* m_islandCount;
    QLineEdit* m_apiKeyField;
    QPushButton* m_showKeyButton;
    WrappingLabel* m_keyStatus;
    QPushButton* m_getKeyButton;
    QPushButton* m_connectButton;
    QProgressBar* m_connectSpinner;
    BannerRow* m_feedback;
    QCheckBox* m_launchAtLogin;
    QLabel* m_launchAtLoginReason;
    QLabel* m_behaviorFooter;
    QSpinBox* m_pollingInterval;
    QSpinBox* m_cooldown;
    QComboBox* m_theme;
};

} // namespace tidewick
