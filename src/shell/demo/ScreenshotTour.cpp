#include "shell/demo/ScreenshotTour.h"

#include "client/PostHogClient.h"
#include "core/ConnectionStatus.h"
#include "notch/NotchPanel.h"
#include "notch/NotchWindowController.h"
#include "platform/Logger.h"
#include "shell/AppDelegate.h"
#include "shell/demo/DemoStandIn.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <cstdio>

namespace tidewick {

namespace {

// Long enough for the window manager to map the panel and for the view's springs to come to rest.
constexpr double kSettleSeconds = 1.5;
// The whole walk, answers from a slow server included, should never take longer.
constexpr int kDeadlineMs = 90'000;
// The region around the top centre that holds the expanded panel and its shadow.
constexpr int kShotWidth = 600;
constexpr int kShotHeight = 440;

} // namespace

ScreenshotTour::ScreenshotTour(
    AppDelegate& delegate, DemoStandIn* standIn, QString directory, TabSwitcher switchTab, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_standIn(standIn)
    , m_directory(std::move(directory))
    , m_switchTab(std::move(switchTab))
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kDeadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(QStringLiteral("the walk took too long")); });
}

void ScreenshotTour::start()
{
    if (!QDir().mkpath(m_directory)) {
        fail(QStringLiteral("cannot create the folder ") + m_directory);
        return;
    }
    m_deadline.start();
    waitForFirstPoll(100);
}

void ScreenshotTour::waitForFirstPoll(int attemptsLeft)
{
    // Launch polls at once; the idle picture is of the panel after that answer, as a user first sees it.
    const auto kind = m_delegate.client()->connectionStatus().kind();
    if (kind == ConnectionStatus::Kind::connecting && attemptsLeft > 0) {
        after(0.1, [this, attemptsLeft] { waitForFirstPoll(attemptsLeft - 1); });
        return;
    }
    after(kSettleSeconds, [this] {
        if (shoot(QStringLiteral("01-idle")))
            showFirstVisitor();
    });
}

void ScreenshotTour::showFirstVisitor()
{
    if (m_standIn && !m_standIn->admitFirstVisitor())
        Logger(QStringLiteral("Demo")).info(QStringLiteral("The traffic brings no visitor, so the panel stays idle."));
    QPointer<ScreenshotTour> self(this);
    m_delegate.client()->pollOnce([self] {
        if (!self)
            return;
        // Right after the arrival, while its cue glows.
        self->after(kSettleSeconds, [self] {
            if (self->shoot(QStringLiteral("02-compact")))
                self->showFeed();
        });
    });
}

void ScreenshotTour::showFeed()
{
    if (m_standIn)
        m_standIn->startLiveTraffic();
    QPointer<ScreenshotTour> self(this);
    m_delegate.client()->pollOnce([self] {
        if (!self)
            return;
        PostHogClient* client = self->m_delegate.client();
        if (client->notchState() != NotchState::expanded)
            client->togglePreview();
        self->after(kSettleSeconds, [self] {
            self->m_switchTab(QStringLiteral("feed"));
            self->after(kSettleSeconds, [self] {
                if (self->shoot(QStringLiteral("03-expanded-feed")))
                    self->showDiorama();
            });
        });
    });
}

void ScreenshotTour::showDiorama()
{
    m_switchTab(QStringLiteral("diorama"));
    after(kSettleSeconds, [this] {
        if (!shoot(QStringLiteral("04-expanded-diorama")))
            return;
        m_done = true;
        m_deadline.stop();
        std::fprintf(stdout, "%s\n", qPrintable(QDir(m_directory).absolutePath()));
        std::fflush(stdout);
        Q_EMIT finished(0);
    });
}

void ScreenshotTour::after(double seconds, std::function<void()> step)
{
    QTimer::singleShot(static_cast<int>(seconds * 1000), this, [this, step = std::move(step)] {
        if (!m_done)
            step();
    });
}

bool ScreenshotTour::shoot(const QString& name)
{
    const NotchPanel* panel = m_delegate.notchWindowController()->panel();
    QScreen* screen = panel && panel->screen() ? panel->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        fail(QStringLiteral("there is no screen to take a picture of"));
        return false;
    }
    // The desktop itself rather than the panel's window: what the compositor shows, transparency included.
    const QRect area = screen->geometry();
    const int width = std::min(kShotWidth, area.width());
    const int height = std::min(kShotHeight, area.height());
    const QPixmap shot = screen->grabWindow(0, (area.width() - width) / 2, 0, width, height);
    const QString path = QDir(m_directory).filePath(name + QStringLiteral(".png"));
    if (shot.isNull() || !shot.save(path, "PNG")) {
        fail(QStringLiteral("cannot save ") + path);
        return false;
    }
    return true;
}

void ScreenshotTour::fail(const QString& reason)
{
    if (m_done)
        return;
    m_done = true;
    m_deadline.stop();
    Logger(QStringLiteral("Demo")).error(QStringLiteral("Screenshots failed: ") + reason);
    Q_EMIT finished(1);
}

} // namespace tidewick
