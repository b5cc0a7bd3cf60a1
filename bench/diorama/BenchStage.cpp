/*
 * Builds one fixed scene from invented data and lays out a frame of it for any theme, instant and
 * scale. The constructor makes the islands first, then one event per visitor, and turns those
 * events into the visitors that frame() places. No wall clock is read: event times count back from
 * the given start, so equal starts give equal input.
 */
#include "BenchStage.h"

#include "diorama/PlazaStageLayout.h"

#include <QSet>
#include <QString>

namespace tidewick::bench {

BenchStage::BenchStage(TimePoint start)
    : m_start(start)
{
    // These three arrays run in parallel by index: i = 2 gives the Arcade island its arcade
    // landmark, mint accent, id app-00000002 and project 1002.
    const AppLandmarkStyle landmarks[] {
        AppLandmarkStyle::bookshop, AppLandmarkStyle::observatory, AppLandmarkStyle::arcade, AppLandmarkStyle::rocket};
    const AppAccentColor accents[] {
        AppAccentColor::coral, AppAccentColor::sky, AppAccentColor::mint, AppAccentColor::amber};
    const QString names[] {
        QStringLiteral("Bookshop"), QStringLiteral("Stargazer"), QStringLiteral("Arcade"), QStringLiteral("Launchpad")};
    for (int i = 0; i < 4; ++i) {
        m_apps.append(MonitoredApp {QStringLiteral("app-0000000%1").arg(i), names[i], QString::number(1000 + i),
            QString(), accents[i], landmarks[i], true});
    }
    const QString eventNames[] {QStringLiteral("$pageview"), QStringLiteral("checkout_started"),
        QStringLiteral("cta_clicked"), QStringLiteral("signup_completed"), QStringLiteral("feature_used"),
        QStringLiteral("$autocapture"), QStringLiteral("project_created"), QStringLiteral("$pageview")};
    const QString paths[] {QStringLiteral("/"), QStringLiteral("/pricing"), QStringLiteral("/docs/getting-started")};
    QList<PostHogEvent> events;
    // Each pass has its own distinct id, four to an island. For example, v = 5 is an $autocapture
    // on /docs/getting-started at island 1, 20 seconds before start; the last, v = 15, lies 57
    // seconds before.
    for (int v = 0; v < 16; ++v) {
        const MonitoredApp& app = m_apps[v % 4];
        PostHogEvent event;
        event.appId = app.id;
        event.appName = app.name;
        event.projectId = app.projectId;
        event.distinctId = app.id + QStringLiteral(":visitor-%1").arg(v);
        event.id = app.id + QStringLiteral(":event-%1").arg(v);
        event.eventName = eventNames[v % 8];
        event.pathname = paths[v % 3];
        // Newest first: the first visitors are the freshest, a few of them still cheering.
        event.timestamp = start - secondsToDuration(1.5 + 3.7 * v);
        events.append(event);
    }
    m_visitors = PlazaVisitor::buildVisitors(events, 16);
}

PlazaFrame BenchStage::frame(PlazaTheme theme, TimePoint now, double scale) const
{
    // Needs at least six visitors, so keep this index in step with the constructor's loop.
    const std::optional<QString> selected = m_visitors[5].id;
    PlazaFrame frame = PlazaStageLayout::frame(
        theme, m_apps, m_visitors, selected, size, now, m_metrics, {}, scale, nullptr, m_start);
    QSet<QString> everyone;
    for (const PlazaVisitor& visitor : m_visitors)
        everyone.insert(visitor.id);
    // Comes after the layout because the bubbles are placed from the poses it has just produced.
    frame.bubbles = PlazaStageLayout::bubbles(frame.poses, everyone, selected, size, now);
    return frame;
}

} // namespace tidewick::bench
