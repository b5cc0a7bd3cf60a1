#pragma once

// Every user setting of the program, observable and written through to the preference domain (the API key
// to the keychain) on assignment; plus the derived values and island-list operations the client, the
// notch views and the settings window share.

#include "core/DiscoveredPostHogProject.h"
#include "core/MonitoredApp.h"
#include "core/PanelScreenChoice.h"
#include "core/PlazaTheme.h"
#include "core/PostHogHost.h"
#include "core/PostHogInstance.h"
#include "core/Result.h"
#include "platform/Logger.h"
#include "platform/TaskHandle.h"
#include "settings/KeychainHelper.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace tidewick {

class KeychainQueue;
class LoginItem;
class PreferenceDomain;
class Scheduler;

class SettingsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tidewick::PostHogHost host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QList<tidewick::MonitoredApp> apps READ apps WRITE setApps NOTIFY appsChanged)
    Q_PROPERTY(tidewick::PlazaTheme plazaTheme READ plazaTheme WRITE setPlazaTheme NOTIFY plazaThemeChanged)
    Q_PROPERTY(tidewick::PanelScreenChoice panelScreen READ panelScreen WRITE setPanelScreen NOTIFY panelScreenChanged)
    Q_PROPERTY(double pollingIntervalSeconds READ pollingIntervalSeconds WRITE setPollingIntervalSeconds NOTIFY
            pollingIntervalSecondsChanged)
    Q_PROPERTY(double inactivityCooldownSeconds READ inactivityCooldownSeconds WRITE setInactivityCooldownSeconds NOTIFY
            inactivityCooldownSecondsChanged)
    Q_PROPERTY(
        QString ignoredEventsText READ ignoredEventsText WRITE setIgnoredEventsText NOTIFY ignoredEventsTextChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)

public:
    static constexpr double minimumPollingIntervalSeconds = 15;
    static constexpr double maximumPollingIntervalSeconds = 300;
    static constexpr double minimumInactivityCooldownSeconds = 10;
    static constexpr double maximumInactivityCooldownSeconds = 300;

    /// How long typing in the key must pause before the key is saved.
    static constexpr double apiKeySavePauseSeconds = 0.8;
    /// How long after the keyring failed to answer it is asked again.
    static constexpr double keychainRetrySeconds = 30;

    /// Where the API key stands with the keychain.
    enum class KeychainState
    {
        /// The keychain holds the key shown (or neither has one), or a save is waiting for a typing pause.
        ready,
        /// The key is being read; apiKey() is empty until the keychain answers.
        reading,
        /// The key could not be read (keychainError() says why); it is read again once that can succeed.
        readFailed,
        /// The key typed could not be saved (keychainError() says why); it is kept here and saved once that
        /// can succeed, or with the next edit.
        saveFailed,
    };
    Q_ENUM(KeychainState)

    /// Loads every setting from `defaults` and `keychain` without writing anything back; `loginItem` may be
    /// null on platforms without login items. With `scheduler`, a keychain that may block is never waited
    /// on (the key arrives later, see keychainState()), key saves wait for a pause in typing, and a
    /// keychain that fails to answer is asked again; without, the keychain is called at once.
    SettingsStore(std::shared_ptr<PreferenceDomain> defaults, KeychainHelper keychain,
        std::shared_ptr<LoginItem> loginItem, Scheduler* scheduler = nullptr, QObject* parent = nullptr);
    ~SettingsStore() override;

    /// The cloud region, as the region key stores it. It names the instance only while no self-hosted one is
    /// chosen; programs that know nothing of self-hosting read this key alone and keep finding a region in it.
    PostHogHost host() const { return m_host; }
    /// Chooses the cloud region, leaving any self-hosted instance (its address is forgotten); stores it;
    /// notifies only when it changed.
    void setHost(PostHogHost host);

    /// The self-hosted address while one is chosen: in its normal form once valid, else as typed. Nothing
    /// while a cloud region is chosen.
    const std::optional<QString>& selfHostedAddress() const { return m_selfHostedAddress; }
    /// Chooses a self-hosted instance at `address` and stores it under a key of its own, the region key left
    /// as it was. A valid address is stored in its normal form; a bad one is kept as typed, so nothing typed
    /// is lost, but it is never used: instance() says what is wrong and no request goes anywhere.
    void setSelfHostedAddress(const QString& address);

    /// Where every request and web link goes: the chosen self-hosted instance, else the cloud region; or,
    /// for a self-hosted address that cannot be used, why not.
    Result<PostHogInstance, QString> instance() const;

    /// The islands in the user's order.
    const QList<MonitoredApp>& apps() const { return m_apps; }
    /// Replaces and stores the island list; notifies only when it changed.
    void setApps(const QList<MonitoredApp>& apps);

    /// The diorama's look.
    PlazaTheme plazaTheme() const { return m_plazaTheme; }
    /// Assigns and stores the look; notifies only when it changed.
    void setPlazaTheme(PlazaTheme theme);

    /// The screen the notch panel shows on; the primary screen unless the person chose another.
    const PanelScreenChoice& panelScreen() const { return m_panelScreen; }
    /// Assigns and stores the choice; notifies only when it changed.
    void setPanelScreen(const PanelScreenChoice& choice);

    /// Seconds between polls, within 15 ... 300.
    double pollingIntervalSeconds() const { return m_pollingIntervalSeconds; }
    /// Assigns the interval; a value out of range notifies once more with the clamped value that is stored.
    void setPollingIntervalSeconds(double seconds);

    /// Seconds without visitors before the panel hides, within 10 ... 300.
    double inactivityCooldownSeconds() const { return m_inactivityCooldownSeconds; }
    /// Assigns the cooldown; a value out of range notifies once more with the clamped value that is stored.
    void setInactivityCooldownSeconds(double seconds);

    /// The ignored event names as the user typed them.
    const QString& ignoredEventsText() const { return m_ignoredEventsText; }
    /// Stores the text; notifies only when it changed.
    void setIgnoredEventsText(const QString& text);

    /// The personal API key exactly as typed (the keychain holds it trimmed).
    const QString& apiKey() const { return m_apiKey; }
    /// Assigns the key and, only when it changed, saves it to the keychain (blank removes the item) once
    /// typing pauses.
    void setApiKey(const QString& key);
    /// Saves at once a key still waiting for a typing pause (the field was left, the key is about to be used).
    void commitApiKey();

    /// Where the key stands with the keychain.
    KeychainState keychainState() const { return m_keychainState; }
    /// Why the key could not be read or saved, in the failed states.
    const std::optional<KeychainError>& keychainError() const { return m_keychainError; }
    /// Where the keychain keeps the key, in the desktop's words.
    QString keyStoreName() const { return m_keychain.storeName(); }

    /// The enabled islands with a project id that is not blank, in order.
    QList<MonitoredApp> enabledApps() const;
    /// Whether there is an island to poll and an API key that is not blank.
    bool isConfigured() const;
    /// The project id of the first enabled island, else of the first island, else empty; untrimmed.
    QString primaryProjectId() const;
    /// The names in the ignored text, split at commas and line feeds, trimmed, without empty ones.
    QSet<QString> ignoredEventNames() const;

    /// Whether the installed program is registered to start at login; asks the platform on every call.
    bool launchAtLogin() const;
    /// Registers or unregisters the installed program; does nothing when running from anywhere else.
    void setLaunchAtLogin(bool enabled);

    /// Appends a new island with a fresh id and the next accent and landmark, stores the list, returns it.
    MonitoredApp addApp(const QString& name, const QString& projectId);
    /// Adds an island for each project whose id no island has yet; returns how many were added.
    int mergeDiscoveredProjects(const QList<DiscoveredPostHogProject>& projects);
    /// Removes every island with `id` and stores the list, even when none matched.
    void removeApp(const QString& id);
    /// The first island with exactly `id`, if any.
    std::optional<MonitoredApp> app(const QString& id) const;
    /// Replaces the first island with the same id as `app`; returns false (and writes nothing) when none has.
    bool updateApp(const MonitoredApp& app);

    /// The island list found at launch that could not be read, for telling the person; set for the whole run.
    struct UnreadableApps
    {
        /// Why it could not be read, in a few words that never quote the stored value.
        QString reason;
        /// The preference file that holds it (empty for a domain kept in memory).
        QString location;
        /// The key it is copied to before the list is saved again.
        QString backupKey;
    };
    const std::optional<UnreadableApps>& unreadableApps() const { return m_unreadableAppsNotice; }

    /// Replaces the source of random UUIDs behind new island ids (QUuid::createUuid unless set).
    void setUuidGenerator(std::function<QUuid()> generator);

Q_SIGNALS:
    void hostChanged(tidewick::PostHogHost host);
    /// instance() or selfHostedAddress() changed: another region, another address, or the same one retyped.
    void instanceChanged();
    void appsChanged(const QList<tidewick::MonitoredApp>& apps);
    /// Declared so views bind the theme like every other property; the program itself never changes it.
    void plazaThemeChanged(tidewick::PlazaTheme theme);
    void panelScreenChanged(const tidewick::PanelScreenChoice& choice);
    void pollingIntervalSecondsChanged(double seconds);
    void inactivityCooldownSecondsChanged(double seconds);
    void ignoredEventsTextChanged(const QString& text);
    void apiKeyChanged(const QString& key);
    /// keychainState() or keychainError() changed.
    void keychainStateChanged();
    /// The keychain answered a read with the key apiKey() now holds (a key arriving after launch, say).
    void apiKeyRead();

private:
    void load();
    void readApiKey();
    void saveApiKey();
    void keychainMayBeAvailable();
    void retryKeychainLater();
    void setKeychainState(KeychainState state, std::optional<KeychainError> error = std::nullopt);
    /// Assigns `seconds` to `member` as the two ranged settings take it: notified, then clamped into
    /// lower ... upper (notified again if that changed it), and stored under `key`.
    void assignSeconds(double& member, double seconds, double lower, double upper,
        void (SettingsStore::*changed)(double), const QString& key);
    void persistApps();
    void backUpUnreadableApps();

    const std::shared_ptr<PreferenceDomain> m_defaults;
    const KeychainHelper m_keychain;
    const std::shared_ptr<LoginItem> m_loginItem;
    Scheduler* const m_scheduler;
    KeychainQueue* m_keychainQueue;
    const Logger m_logger;
    std::function<QUuid()> m_uuidGenerator;

    PostHogHost m_host = PostHogHost::us;
    std::optional<QString> m_selfHostedAddress;
    QList<MonitoredApp> m_apps;
    PlazaTheme m_plazaTheme = PlazaTheme::floatingIslands;
    PanelScreenChoice m_panelScreen;
    double m_pollingIntervalSeconds = 45;
    double m_inactivityCooldownSeconds = 30;
    QString m_ignoredEventsText;
    QString m_apiKey;
    KeychainState m_keychainState = KeychainState::ready;
    std::optional<KeychainError> m_keychainError;
    // The key in the field differs from the keychain's and is still to be saved.
    bool m_apiKeyUnsaved = false;
    // The user typed a key since launch, so a late read must not replace it.
    bool m_apiKeyEdited = false;
    TaskHandle m_savePause;
    TaskHandle m_keychainRetry;

    // The stored island list that could not be decoded at load, kept until it is backed up before the first
    // write replaces it.
    std::optional<QVariant> m_unreadableApps;
    QString m_unreadableAppsReason;
    std::optional<UnreadableApps> m_unreadableAppsNotice;
};

} // namespace tidewick
