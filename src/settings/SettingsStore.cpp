#include "settings/SettingsStore.h"

#include "core/AppAccentColor.h"
#include "core/AppLandmarkStyle.h"
#include "platform/LoginItem.h"
#include "platform/PreferenceDomain.h"
#include "platform/Scheduler.h"
#include "settings/KeychainQueue.h"

#include <QPointer>

#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace tidewick {

namespace {

const QString kHostKey = QStringLiteral("tidewick.posthog.host");
// A key of its own, so that the region key keeps one of its two host names for anything that reads it.
const QString kSelfHostedKey = QStringLiteral("tidewick.posthog.selfHostedAddress");
const QString kAppsKey = QStringLiteral("tidewick.posthog.apps.v1");
const QString kAppsBackupKey = QStringLiteral("tidewick.posthog.apps.v1.unreadable");
const QString kThemeKey = QStringLiteral("tidewick.plaza.theme");
const QString kPollingKey = QStringLiteral("tidewick.polling.intervalSeconds");
const QString kCooldownKey = QStringLiteral("tidewick.notch.cooldownSeconds");
const QString kIgnoredKey = QStringLiteral("tidewick.events.ignored");
const QString kPanelScreenKey = QStringLiteral("tidewick.notch.screen");

const QString kDefaultIgnoredEvents = QStringLiteral("$pageleave, $web_vitals, $identify, $feature_flag_called, $set");
constexpr double kDefaultPollingIntervalSeconds = 45;
constexpr double kDefaultInactivityCooldownSeconds = 30;

// Anything not above the lower bound becomes the lower bound, NaN included: a NaN left in place would
// never compare equal to its own clamp, and the clamp-and-reassign step would not end.
double clampSeconds(double value, double lower, double upper)
{
    if (!(value > lower))
        return lower;
    if (value > upper)
        return upper;
    return value;
}

// A stored value of zero, below zero or missing means "never set", which is not the same as "too small".
double loadSeconds(std::optional<double> stored, double lower, double upper, double fallback)
{
    const double value = stored.value_or(0);
    return value > 0 ? clampSeconds(value, lower, upper) : fallback;
}

// Empty bytes, or an "@Invalid()" in the file, hold no islands to rescue.
bool holdsSomething(const QVariant& stored)
{
    return stored.isValid()
        && !(stored.metaType() == QMetaType::fromType<QByteArray>() && stored.toByteArray().isEmpty());
}

} // namespace

SettingsStore::SettingsStore(std::shared_ptr<PreferenceDomain> defaults, KeychainHelper keychain,
    std::shared_ptr<LoginItem> loginItem, Scheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
    , m_keychain(std::move(keychain))
    , m_loginItem(std::move(loginItem))
    , m_scheduler(scheduler)
    , m_keychainQueue(new KeychainQueue(m_keychain, scheduler, this))
    , m_logger(QStringLiteral("Settings"))
    , m_uuidGenerator(&QUuid::createUuid)
{
    // Whatever text reaches the log from now on (an echoed error body, a keyring message) never
    // holds the key, however it arrived there.
    connect(this, &SettingsStore::apiKeyChanged, this, [](const QString& key) { Logger::hideSecret(key.trimmed()); });
    load();
    Logger::hideSecret(m_apiKey.trimmed());
    const QPointer<SettingsStore> self(this);
    m_keychain.backend()->watchAvailability(this, [self] {
        if (self)
            self->keychainMayBeAvailable();
    });
}

SettingsStore::~SettingsStore()
{
    // A key typed just before quitting is not lost to the typing pause; the queue sees the save through.
    m_savePause.cancel();
    m_keychainRetry.cancel();
    if (m_apiKeyUnsaved)
        m_keychainQueue->save(m_apiKey, [](const std::optional<KeychainError>&) {});
}

void SettingsStore::load()
{
    const std::optional<QString> storedHost = m_defaults->string(kHostKey);
    m_host = storedHost == rawValue(PostHogHost::eu) ? PostHogHost::eu : PostHogHost::us;
    if (m_defaults->contains(kSelfHostedKey)) {
        // A value that is not text reads as an empty address: self-hosted stays chosen, and says what it needs.
        m_selfHostedAddress = m_defaults->string(kSelfHostedKey).value_or(QString());
    } else if (storedHost && !storedHost->isEmpty() && !postHogHostFromRawValue(*storedHost)) {
        // Read as US, as always: a bare host name says neither scheme nor port, and the key must not start
        // going somewhere it never went.
        m_logger.info(QStringLiteral("The stored region is not a cloud region; using US Cloud. Choose "
                                     "Self-hosted in Settings to use your own PostHog."));
    }

    if (m_defaults->contains(kAppsKey)) {
        QString reason;
        if (const std::optional<QByteArray> stored = m_defaults->bytes(kAppsKey)) {
            if (std::optional<QList<MonitoredApp>> decoded = MonitoredApp::decodeList(*stored, &reason))
                m_apps = std::move(*decoded);
            else
                m_unreadableApps = QVariant(*stored);
        } else if (const std::optional<QString> text = m_defaults->string(kAppsKey)) {
            // A hand edit of the preference file leaves text where the program keeps bytes; keep it too.
            m_unreadableApps = QVariant(text->toUtf8());
            reason = QStringLiteral("the stored value is text, not data");
        } else {
            // Any other form ("@Variant(...)" in the file: a list, a number, ...) is kept as it was read, since
            // only the same form reads back as what the person wrote.
            const QVariant stored = m_defaults->storedValue(kAppsKey);
            m_unreadableApps = stored;
            reason = stored.isValid()
                ? QStringLiteral("the stored value is of type %1, not data").arg(QLatin1String(stored.typeName()))
                : QString();
        }
        m_unreadableAppsReason = reason;
        if (m_unreadableApps && holdsSomething(*m_unreadableApps))
            m_unreadableAppsNotice = UnreadableApps {reason, m_defaults->location(), kAppsBackupKey};
    }

    m_plazaTheme = plazaThemeFromRawValue(m_defaults->string(kThemeKey).value_or(QString()))
                       .value_or(PlazaTheme::floatingIslands);
    m_pollingIntervalSeconds = loadSeconds(m_defaults->doubleValue(kPollingKey), minimumPollingIntervalSeconds,
        maximumPollingIntervalSeconds, kDefaultPollingIntervalSeconds);
    m_inactivityCooldownSeconds = loadSeconds(m_defaults->doubleValue(kCooldownKey), minimumInactivityCooldownSeconds,
        maximumInactivityCooldownSeconds, kDefaultInactivityCooldownSeconds);
    m_ignoredEventsText = m_defaults->string(kIgnoredKey).value_or(kDefaultIgnoredEvents);
    m_panelScreen = panelScreenChoiceFromRawValue(m_defaults->string(kPanelScreenKey).value_or(QString()));

    readApiKey();
}

void SettingsStore::readApiKey()
{
    m_keychainRetry.cancel();
    setKeychainState(KeychainState::reading);
    const QPointer<SettingsStore> self(this);
    m_keychainQueue->read([self](const KeychainQueue::ReadResult& key) {
        // Typing a key while the read was under way wins: that key is the one to keep and save.
        if (!self || self->m_apiKeyEdited)
            return;
        if (!key.ok()) {
            self->m_logger.error(QStringLiteral("Failed to load API key from Keychain: ") + key.error().description());
            self->setKeychainState(KeychainState::readFailed, key.error());
            self->retryKeychainLater();
            return;
        }
        const QString stored = key.value().value_or(QString());
        if (stored != self->m_apiKey) {
            self->m_apiKey = stored;
            Q_EMIT self->apiKeyChanged(self->m_apiKey);
        }
        self->setKeychainState(KeychainState::ready);
        Q_EMIT self->apiKeyRead();
    });
}

void SettingsStore::setHost(PostHogHost host)
{
    const bool leavesSelfHosted = m_selfHostedAddress.has_value();
    const bool changed = host != m_host;
    m_host = host;
    m_selfHostedAddress.reset();
    m_defaults->setString(kHostKey, rawValue(m_host));
    m_defaults->remove(kSelfHostedKey);
    if (changed)
        Q_EMIT hostChanged(m_host);
    if (changed || leavesSelfHosted)
        Q_EMIT instanceChanged();
}

void SettingsStore::setSelfHostedAddress(const QString& address)
{
    const Result<PostHogInstance, QString> instance = PostHogInstance::selfHosted(address);
    const QString stored = instance ? instance.value().address() : address.trimmed();
    const bool changed = m_selfHostedAddress != stored;
    m_selfHostedAddress = stored;
    m_defaults->setString(kSelfHostedKey, stored);
    if (changed)
        Q_EMIT instanceChanged();
}

Result<PostHogInstance, QString> SettingsStore::instance() const
{
    if (m_selfHostedAddress)
        return PostHogInstance::selfHosted(*m_selfHostedAddress);
    return Result<PostHogInstance, QString>::success(PostHogInstance::cloud(m_host));
}

void SettingsStore::setPlazaTheme(PlazaTheme theme)
{
    if (theme != m_plazaTheme) {
        m_plazaTheme = theme;
        Q_EMIT plazaThemeChanged(m_plazaTheme);
    }
    m_defaults->setString(kThemeKey, rawValue(m_plazaTheme));
}

void SettingsStore::setPanelScreen(const PanelScreenChoice& choice)
{
    if (choice != m_panelScreen) {
        m_panelScreen = choice;
        Q_EMIT panelScreenChanged(m_panelScreen);
    }
    m_defaults->setString(kPanelScreenKey, rawValue(m_panelScreen));
}

void SettingsStore::setApps(const QList<MonitoredApp>& apps)
{
    if (apps != m_apps) {
        m_apps = apps;
        Q_EMIT appsChanged(m_apps);
    }
    persistApps();
}

void SettingsStore::setPollingIntervalSeconds(double seconds)
{
    assignSeconds(m_pollingIntervalSeconds, seconds, minimumPollingIntervalSeconds, maximumPollingIntervalSeconds,
        &SettingsStore::pollingIntervalSecondsChanged, kPollingKey);
}

void SettingsStore::setInactivityCooldownSeconds(double seconds)
{
    assignSeconds(m_inactivityCooldownSeconds, seconds, minimumInactivityCooldownSeconds,
        maximumInactivityCooldownSeconds, &SettingsStore::inactivityCooldownSecondsChanged, kCooldownKey);
}

void SettingsStore::assignSeconds(double& member, double seconds, double lower, double upper,
    void (SettingsStore::*changed)(double), const QString& key)
{
    if (seconds != member) {
        member = seconds;
        Q_EMIT(this->*changed)(member);
    }
    // Observers see the out-of-range value first and the clamped one second, as with any two assignments.
    const double clamped = clampSeconds(member, lower, upper);
    if (clamped != member)
        assignSeconds(member, clamped, lower, upper, changed, key);
    else
        m_defaults->setDouble(key, member);
}

void SettingsStore::setIgnoredEventsText(const QString& text)
{
    if (text != m_ignoredEventsText) {
        m_ignoredEventsText = text;
        Q_EMIT ignoredEventsTextChanged(m_ignoredEventsText);
    }
    m_defaults->setString(kIgnoredKey, m_ignoredEventsText);
}

void SettingsStore::setApiKey(const QString& key)
{
    // Each save is a round trip to the secret store: only on change, and once typing pauses.
    if (key == m_apiKey)
        return;
    m_apiKey = key;
    m_apiKeyEdited = true;
    m_apiKeyUnsaved = true;
    if (m_keychainState == KeychainState::reading || m_keychainState == KeychainState::readFailed)
        setKeychainState(KeychainState::ready);
    Q_EMIT apiKeyChanged(m_apiKey);
    m_savePause.cancel();
    if (!m_scheduler) {
        saveApiKey();
        return;
    }
    const QPointer<SettingsStore> self(this);
    m_savePause = m_scheduler->schedule(apiKeySavePauseSeconds, [self] {
        if (self)
            self->saveApiKey();
    });
}

void SettingsStore::commitApiKey()
{
    if (m_savePause.isActive())
        saveApiKey();
}

void SettingsStore::saveApiKey()
{
    m_savePause.cancel();
    m_keychainRetry.cancel();
    m_apiKeyUnsaved = false;
    const QPointer<SettingsStore> self(this);
    const QString key = m_apiKey;
    m_keychainQueue->save(key, [self, key](const std::optional<KeychainError>& error) {
        if (!self)
            return;
        // A later edit has its own save on the way; this answer is about a key no longer shown.
        if (key != self->m_apiKey)
            return;
        if (error) {
            self->m_logger.error(QStringLiteral("Failed to save API key to Keychain: ") + error->description());
            self->m_apiKeyUnsaved = true;
            self->setKeychainState(KeychainState::saveFailed, error);
            self->retryKeychainLater();
            return;
        }
        self->setKeychainState(KeychainState::ready);
    });
}

void SettingsStore::keychainMayBeAvailable()
{
    if (m_keychainState == KeychainState::saveFailed && m_apiKeyUnsaved)
        saveApiKey();
    else if (m_keychainState == KeychainState::readFailed && !m_apiKeyEdited)
        readApiKey();
}

void SettingsStore::retryKeychainLater()
{
    // A locked collection says when it unlocks; a store that did not answer, or is not there, may say
    // nothing when it comes back, so it is asked again after a while.
    if (!m_scheduler || !m_keychainError || m_keychainError->status() != SecretBackend::statusNotAvailable)
        return;
    const QPointer<SettingsStore> self(this);
    m_keychainRetry.cancel();
    m_keychainRetry = m_scheduler->schedule(keychainRetrySeconds, [self] {
        if (self)
            self->keychainMayBeAvailable();
    });
}

void SettingsStore::setKeychainState(KeychainState state, std::optional<KeychainError> error)
{
    if (state == m_keychainState && error == m_keychainError)
        return;
    m_keychainState = state;
    m_keychainError = std::move(error);
    Q_EMIT keychainStateChanged();
}

QList<MonitoredApp> SettingsStore::enabledApps() const
{
    QList<MonitoredApp> enabled;
    for (const MonitoredApp& app : m_apps) {
        if (app.isEnabled && !app.projectId.trimmed().isEmpty())
            enabled.append(app);
    }
    return enabled;
}

bool SettingsStore::isConfigured() const
{
    return !enabledApps().isEmpty() && !m_apiKey.trimmed().isEmpty();
}

QString SettingsStore::primaryProjectId() const
{
    const QList<MonitoredApp> enabled = enabledApps();
    if (!enabled.isEmpty())
        return enabled.first().projectId;
    return m_apps.isEmpty() ? QString() : m_apps.first().projectId;
}

QSet<QString> SettingsStore::ignoredEventNames() const
{
    static const QRegularExpression separators(QStringLiteral("[,\\n]"));
    QSet<QString> names;
    for (const QString& piece : m_ignoredEventsText.split(separators)) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            names.insert(name);
    }
    return names;
}

bool SettingsStore::launchAtLogin() const
{
    return m_loginItem && m_loginItem->runsFromInstalledLocation() && m_loginItem->isEnabled();
}

void SettingsStore::setLaunchAtLogin(bool enabled)
{
    // A build tree must never register itself: the entry would outlive the build and start a stale copy.
    if (!m_loginItem || !m_loginItem->runsFromInstalledLocation())
        return;
    if (const std::optional<QString> error = m_loginItem->setEnabled(enabled))
        m_logger.error(QStringLiteral("Failed to update Launch at Login: ") + *error);
}

MonitoredApp SettingsStore::addApp(const QString& name, const QString& projectId)
{
    const qsizetype count = m_apps.size();
    const QList<AppAccentColor> accents = allAppAccentColors();
    const QList<AppLandmarkStyle> landmarks = allAppLandmarkStyles();

    MonitoredApp app;
    // The textual UUID starts with eight hexadecimal digits before its first hyphen.
    app.id = QStringLiteral("app-") + m_uuidGenerator().toString(QUuid::WithoutBraces).left(8).toLower();
    app.name = name;
    app.projectId = projectId;
    app.hostFilter = QString();
    app.accent = accents.at(count % accents.size());
    app.landmark = landmarks.at(count % landmarks.size());
    app.isEnabled = true;

    m_apps.append(app);
    persistApps();
    Q_EMIT appsChanged(m_apps);
    return app;
}

int SettingsStore::mergeDiscoveredProjects(const QList<DiscoveredPostHogProject>& projects)
{
    // Built once: a project listed twice in one import is added twice, as the import asked.
    QSet<QString> existing;
    for (const MonitoredApp& app : m_apps)
        existing.insert(app.projectId.trimmed());

    int added = 0;
    for (const DiscoveredPostHogProject& project : projects) {
        if (existing.contains(project.id))
            continue;
        addApp(project.name, project.id);
        ++added;
    }
    return added;
}

void SettingsStore::removeApp(const QString& id)
{
    const qsizetype removed = m_apps.removeIf([&id](const MonitoredApp& app) { return app.id == id; });
    persistApps();
    if (removed > 0)
        Q_EMIT appsChanged(m_apps);
}

std::optional<MonitoredApp> SettingsStore::app(const QString& id) const
{
    for (const MonitoredApp& app : m_apps) {
        if (app.id == id)
            return app;
    }
    return std::nullopt;
}

bool SettingsStore::updateApp(const MonitoredApp& app)
{
    for (qsizetype i = 0; i < m_apps.size(); ++i) {
        if (m_apps.at(i).id == app.id) {
            QList<MonitoredApp> apps = m_apps;
            apps[i] = app;
            setApps(apps);
            return true;
        }
    }
    return false;
}

void SettingsStore::setUuidGenerator(std::function<QUuid()> generator)
{
    m_uuidGenerator = generator ? std::move(generator) : std::function<QUuid()>(&QUuid::createUuid);
}

void SettingsStore::persistApps()
{
    const QByteArray encoded = MonitoredApp::encodeList(m_apps);
    if (encoded.isEmpty())
        return;
    backUpUnreadableApps();
    m_defaults->setBytes(kAppsKey, encoded);
}

void SettingsStore::backUpUnreadableApps()
{
    if (!m_unreadableApps)
        return;
    const QVariant unreadable = std::exchange(m_unreadableApps, std::nullopt).value();
    // Nothing to rescue must not replace a backup an earlier run made.
    if (!holdsSomething(unreadable))
        return;
    QString kept;
    if (unreadable.metaType() == QMetaType::fromType<QByteArray>()) {
        const QByteArray bytes = unreadable.toByteArray();
        m_defaults->setBytes(kAppsBackupKey, bytes);
        kept = QStringLiteral("its %1 bytes were").arg(bytes.size());
    } else {
        m_defaults->setStoredValue(kAppsBackupKey, unreadable);
        kept = QStringLiteral("its value was");
    }
    m_logger.error(QStringLiteral("The stored island list could not be decoded (%1); %2 kept under \"%3\" before the "
                                  "list at \"%4\" was replaced")
                       .arg(m_unreadableAppsReason, kept, kAppsBackupKey, kAppsKey));
}

} // namespace tidewick
