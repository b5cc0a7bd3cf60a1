#include "shell/demo/DemoProgram.h"

#include "platform/HttpSession.h"
#include "platform/Logger.h"
#include "platform/MemoryPreferenceDomain.h"
#include "platform/MemorySecretBackend.h"
#include "platform/QtScheduler.h"
#include "settings/KeychainHelper.h"
#include "settings/SettingsStore.h"
#include "shell/demo/DemoIsland.h"
#include "shell/demo/DemoStandIn.h"
#include "shell/demo/DemoStats.h"

#include <QTimer>

namespace tidewick {

DemoProgram::DemoProgram(DemoOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_services(m_system.services())
    , m_viewScheduler(std::make_unique<QtScheduler>())
{
    // Nothing of the demo may outlive it: no preference file, no keychain item, no login item.
    m_services.preferences = std::make_shared<MemoryPreferenceDomain>();
    m_services.secrets = std::make_shared<MemorySecretBackend>();
    m_services.loginItem = nullptr;
}

DemoProgram::~DemoProgram()
{
    // The walk and the reports look at the delegate, which goes before the stand-in it talks to.
    m_stats.reset();
    m_tour.reset();
    m_delegate.reset();
    m_standIn.reset();
}

bool DemoProgram::prepare(QString* error)
{
    QList<DemoIsland> islands;
    QString key;
    QUrl target;
    if (m_options.service) {
        target = *m_options.service;
        key = m_options.key;
        for (const QString& project : m_options.projects)
            islands << DemoIsland {QStringLiteral("Project ") + project, project};
    } else {
        m_standIn = std::make_unique<DemoStandIn>(m_options.seed, m_options.visitorsPerMinute);
        if (!m_standIn->start(error))
            return false;
        target = m_standIn->baseUrl();
        key = m_standIn->apiKey();
        islands = m_standIn->islands();
    }
    // Requests keep the service's real URLs; only where they go changes, whichever region is chosen.
    m_system.session().addRoute(QStringLiteral("us.posthog.com"), target);
    m_system.session().addRoute(QStringLiteral("eu.posthog.com"), target);

    // Filled through a store of its own, exactly as the settings window would have left them.
    SettingsStore seed(m_services.preferences,
        KeychainHelper(Logger::subsystem(), QString::fromLatin1(AppDelegate::keychainAccount), m_services.secrets),
        nullptr);
    for (const DemoIsland& island : islands)
        seed.addApp(island.name, island.projectId);
    seed.setApiKey(key);
    seed.setPlazaTheme(m_options.theme);

    m_delegate = std::make_unique<AppDelegate>(m_services);
    // The address only: whatever user or password the given URL carries stays out of the log.
    const QString where = target.toString(QUrl::RemoveUserInfo);
    Logger(QStringLiteral("Demo"))
        .info(m_standIn ? QStringLiteral("Watching %1 islands on the local PostHog stand-in at %2.")
                              .arg(islands.size())
                              .arg(where)
                        : QStringLiteral("Watching %1 islands on %2.").arg(islands.size()).arg(where));
    return true;
}

void DemoProgram::setTabSwitcher(ScreenshotTour::TabSwitcher switcher)
{
    m_switchTab = std::move(switcher);
}

void DemoProgram::setFeedPillLocator(DemoStats::ControlLocator locator)
{
    m_feedPill = std::move(locator);
}

void DemoProgram::launch()
{
    m_delegate->applicationDidFinishLaunching();
    if (m_options.statsIntervalSeconds > 0)
        m_stats = std::make_unique<DemoStats>(
            *m_delegate, m_viewScheduler.get(), m_options.statsIntervalSeconds, m_feedPill);

    if (!m_options.screenshotsDir.isEmpty()) {
        // The walk brings the visitors in itself, the first one on its own.
        m_tour = std::make_unique<ScreenshotTour>(
            *m_delegate, m_standIn.get(), m_options.screenshotsDir, m_switchTab ? m_switchTab : [](const QString&) {});
        connect(m_tour.get(), &ScreenshotTour::finished, this, &DemoProgram::finished);
        m_tour->start();
    } else if (m_standIn) {
        m_standIn->startLiveTraffic();
    }
    if (m_options.runForSeconds > 0)
        QTimer::singleShot(m_options.runForSeconds * 1000, this, [this] {
            if (m_stats)
                m_stats->report();
            Q_EMIT finished(0);
        });
}

} // namespace tidewick
