/*
 * Counts paints, view timers and stage frames in an application-wide event filter and prints them
 * as name=value lines on standard output, once at construction and then on every tick of m_timer.
 * Beside these running totals it times one expansion at a time: the change to the expanded state
 * opens m_expansion, paints of the panel's content add frames to it, and finishExpansion() closes
 * it with a line of its own. The delegate must already have its client and window controller,
 * because the constructor connects to the one and reports through the other.
 */
#include "shell/demo/DemoStats.h"

#include "client/PostHogClient.h"
#include "notch/NotchPanel.h"
#include "notch/NotchWindowController.h"
#include "platform/DisplaySession.h"
#include "shell/AppDelegate.h"

#include <QCoreApplication>
#include <QFile>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace tidewick {

namespace {

// User plus system time of all threads of this process, without child processes. 1 s and 500000 µs
// come to 1500 ms.
double cpuMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The second field of statm is the resident set in pages: 2560 pages of 4096 bytes give 2560 * 4 =
// 10240 KB. The result is -1 when the file cannot be read.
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

// The rectangles of a QRegion do not overlap, so no pixel is counted twice: 100x20 and 50x10 give
// 2500.
std::uint64_t area(const QRegion& region)
{
    std::uint64_t pixels = 0;
    for (const QRect& rect : region)
        pixels += static_cast<std::uint64_t>(rect.width()) * static_cast<std::uint64_t>(rect.height());
    return pixels;
}

// A click that reaches the panel this soon before it expands is what expanded it.
constexpr double clickTriggerSeconds = 0.25;
// The frames timed one by one after a trigger, and how long an animation is followed at most.
constexpr std::size_t timedFrames = 4;
constexpr int expansionLimitMs = 2000;

} // namespace

DemoStats::DemoStats(
    AppDelegate& delegate, const QObject* viewTimers, int intervalSeconds, ControlLocator feedPill, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_viewTimers(viewTimers)
    , m_feedPill(std::move(feedPill))
{
    // A filter on the application object sees events before their receivers do, whichever widget
    // they are for.
    QCoreApplication::instance()->installEventFilter(this);
    // Has to run before the first report and the first filtered event, since both read it.
    m_elapsed.start();
    m_timer.setInterval(intervalSeconds * 1000);
    connect(&m_timer, &QTimer::timeout, this, &DemoStats::report);
    m_timer.start();
    // Ends the timing of an expansion when neither a shown stage nor a state change does so first.
    m_expansionLimit.setSingleShot(true);
    m_expansionLimit.setInterval(expansionLimitMs);
    connect(&m_expansionLimit, &QTimer::timeout, this, &DemoStats::finishExpansion);
    connect(m_delegate.client(), &PostHogClient::notchStateChanged, this, &DemoStats::onNotchStateChanged);
    report();
}

DemoStats::~DemoStats()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool DemoStats::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Each widget's paint event counts by itself, so a child painted over its parent adds its
    // pixels a second time.
    if (type == QEvent::Paint && belongsToPanel(watched)) {
        const std::uint64_t pixels = area(static_cast<QPaintEvent*>(event)->region());
        ++m_paints;
        m_paintedPixels += pixels;
        m_largestPaint = std::max(m_largestPaint, pixels);
        // By name: the stage lives in a layer above this one.
        if (watched->inherits("tidewick::PlazaStageView"))
            ++m_stagePaints;
        else if (watched == content())
            onContentPainted();
    } else if (type == QEvent::MouseButtonRelease && belongsToPanel(watched)) {
        // Noted before the click is delivered, so the time is already there if handling the
        // release expands the panel at once.
        m_lastRelease = seconds();
    } else if (type == QEvent::Show && watched->inherits("tidewick::PlazaStageView")) {
        // Its running frames go to the screen without paint events, and count as the stage's paints.
        if (watched != m_stage) {
            // Remembering the stage keeps one that is hidden and shown again from being connected
            // twice, which would count each of its frames double. The QPointer clears itself when
            // the stage is destroyed, so a later one is connected afresh.
            m_stage = watched;
            connect(watched, SIGNAL(frameSent()), this, SLOT(countStageFrame()));
        }
        // The stage draws itself from here on: the expansion's own frames are over.
        if (m_expansion)
            finishExpansion();
    } else if (type == QEvent::Timer && m_viewTimers && watched == m_viewTimers) {
        ++m_viewTimerEvents;
    }
    return false;
}

void DemoStats::countStageFrame()
{
    ++m_stagePaints;
}

bool DemoStats::belongsToPanel(const QObject* object) const
{
    // Walks up the parents, so the panel itself and everything beneath it match; while there is no
    // panel, nothing does.
    const QObject* panel = m_delegate.notchWindowController() ? m_delegate.notchWindowController()->panel() : nullptr;
    for (; panel && object; object = object->parent()) {
        if (object == panel)
            return true;
    }
    return false;
}

const QWidget* DemoStats::content() const
{
    const NotchWindowController* controller = m_delegate.notchWindowController();
    const NotchPanel* panel = controller ? controller->panel() : nullptr;
    return panel ? panel->contentWidget() : nullptr;
}

double DemoStats::seconds() const
{
    return m_elapsed.nsecsElapsed() / 1e9;
}

void DemoStats::onNotchStateChanged()
{
    if (m_delegate.client()->notchState() != NotchState::expanded) {
        finishExpansion();
        return;
    }
    const double now = seconds();
    Expansion expansion;
    // With a release at 12.00 s, a change at 12.10 s is timed from 12.00, but one at 12.40 s from
    // 12.40, as for a hover. The initial -1 stands for no release so far.
    expansion.trigger = m_lastRelease >= 0 && now - m_lastRelease < clickTriggerSeconds ? m_lastRelease : now;
    m_expansion = expansion;
    m_expansionLimit.start();
}

// Painted frames reach the display server once the paint event returns and the window is flushed; the
// round trip after that says when the server had them.
void DemoStats::onContentPainted()
{
    if (!m_expansion)
        return;
    ++m_expansion->frames;
    // Paints that come while a round trip is pending still count as frames but are not timed, so
    // one acknowledgement can stand for several of them.
    if (m_expansion->waiting || m_expansion->acknowledged.size() >= timedFrames)
        return;
    m_expansion->waiting = true;
    QTimer::singleShot(0, this, [this] {
        // The expansion may have ended between the paint and this callback.
        if (!m_expansion)
            return;
        waitForDisplayServer();
        m_expansion->acknowledged.push_back(seconds() - m_expansion->trigger);
        m_expansion->waiting = false;
    });
}

void DemoStats::finishExpansion()
{
    // Several events can end an expansion; the first one prints the line and the later ones find
    // nothing to do.
    if (!m_expansion)
        return;
    m_expansionLimit.stop();
    const Expansion expansion = *m_expansion;
    m_expansion.reset();
    QByteArray frames;
    // Seconds become milliseconds with one decimal: 0.035 and 0.0521 print as "35.0,52.1". With no
    // timed frame the field is "-", so it is never blank.
    for (const double at : expansion.acknowledged)
        frames += (frames.isEmpty() ? "" : ",") + QByteArray::number(at * 1000, 'f', 1);
    std::fprintf(stdout, "expansion n=%d frames_ms=%s animation_frames=%d animation_s=%.3f rss_kb=%ld\n",
        ++m_expansions, frames.isEmpty() ? "-" : frames.constData(), expansion.frames, seconds() - expansion.trigger,
        residentKilobytes());
    std::fflush(stdout);
}

void DemoStats::report()
{
    const NotchPanel* panel = m_delegate.notchWindowController()->panel();
    const QSize size = panel ? panel->size() : QSize();
    // The field brings its own leading space, as in " feed_pill=640,12", and is left out entirely
    // without a locator or a position.
    QByteArray pill;
    if (const std::optional<QPoint> at = m_feedPill ? m_feedPill() : std::nullopt)
        pill = " feed_pill=" + QByteArray::number(at->x()) + "," + QByteArray::number(at->y());
    std::fprintf(stdout,
        "stats elapsed_s=%.1f cpu_ms=%.1f rss_kb=%ld state=%s paints=%llu painted_px=%llu largest_paint_px=%llu "
        "panel_px=%d view_timer_events=%llu stage_paints=%llu%s\n",
        m_elapsed.elapsed() / 1000.0, cpuMilliseconds(), residentKilobytes(),
        stateName(m_delegate.client()->notchState()), static_cast<unsigned long long>(m_paints),
        static_cast<unsigned long long>(m_paintedPixels), static_cast<unsigned long long>(m_largestPaint),
        size.width() * size.height(), static_cast<unsigned long long>(m_viewTimerEvents),
        static_cast<unsigned long long>(m_stagePaints), pill.constData());
    // Output to a pipe is usually buffered in blocks; flushing lets the reader have the line at
    // once.
    std::fflush(stdout);
    // Only this value starts over with each report. The other counters keep growing, so the cost
    // of an interval is the difference between two lines.
    m_largestPaint = 0;
}

} // namespace tidewick
