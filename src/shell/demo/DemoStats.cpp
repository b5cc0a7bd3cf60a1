#include "shell/demo/DemoStats.h"

#include "client/PostHogClient.h"
#include "notch/NotchPanel.h"
#include "notch/NotchWindowController.h"
#include "shell/AppDelegate.h"

#include <QCoreApplication>
#include <QFile>
#include <QPaintEvent>
#include <QRegion>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace tidewick {

namespace {

double cpuMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

const char* stateName(NotchState state)
{
    switch (state) {
    case NotchState::idle:
        return "idle";
    case NotchState::compact:
        return "compact";
    case NotchState::expanded:
        return "expanded";
    }
    return "?";
}

std::uint64_t area(const QRegion& region)
{
    std::uint64_t pixels = 0;
    for (const QRect& rect : region)
        pixels += static_cast<std::uint64_t>(rect.width()) * static_cast<std::uint64_t>(rect.height());
    return pixels;
}

} // namespace

DemoStats::DemoStats(AppDelegate& delegate, const QObject* viewTimers, int intervalSeconds, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_viewTimers(viewTimers)
{
    QCoreApplication::instance()->installEventFilter(this);
    m_elapsed.start();
    m_timer.setInterval(intervalSeconds * 1000);
    connect(&m_timer, &QTimer::timeout, this, &DemoStats::report);
    m_timer.start();
    report();
}

DemoStats::~DemoStats()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool DemoStats::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint && belongsToPanel(watched)) {
        const std::uint64_t pixels = area(static_cast<QPaintEvent*>(event)->region());
        ++m_paints;
        m_paintedPixels += pixels;
        m_largestPaint = std::max(m_largestPaint, pixels);
    } else if (type == QEvent::Timer && m_viewTimers && watched == m_viewTimers) {
        ++m_viewTimerEvents;
    }
    return false;
}

bool DemoStats::belongsToPanel(const QObject* object) const
{
    const QObject* panel = m_delegate.notchWindowController() ? m_delegate.notchWindowController()->panel() : nullptr;
    for (; panel && object; object = object->parent()) {
        if (object == panel)
            return true;
    }
    return false;
}

void DemoStats::report()
{
    const NotchPanel* panel = m_delegate.notchWindowController()->panel();
    const QSize size = panel ? panel->size() : QSize();
    std::fprintf(stdout,
        "stats elapsed_s=%.1f cpu_ms=%.1f rss_kb=%ld state=%s paints=%llu painted_px=%llu largest_paint_px=%llu "
        "panel_px=%d view_timer_events=%llu\n",
        m_elapsed.elapsed() / 1000.0, cpuMilliseconds(), residentKilobytes(),
        stateName(m_delegate.client()->notchState()), static_cast<unsigned long long>(m_paints),
        static_cast<unsigned long long>(m_paintedPixels), static_cast<unsigned long long>(m_largestPaint),
        size.width() * size.height(), static_cast<unsigned long long>(m_viewTimerEvents));
    std::fflush(stdout);
    m_largestPaint = 0;
}

} // namespace tidewick
