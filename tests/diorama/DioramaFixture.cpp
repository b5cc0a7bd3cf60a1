#include "DioramaFixture.h"

#include "paint/DrawingSurface.h"
#include "diorama/PlazaFramePainter.h"
#include "diorama/PlazaStageLayout.h"

#include <QDate>
#include <QDateTime>
#include <QPainter>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tidewick::test {

TimePoint fixedNow()
{
    return fromDateTime(QDateTime(QDate(2025, 6, 1), QTime(21, 30), Qt::UTC));
}

Typeface testTypeface()
{
    return Typeface(QStringLiteral("DejaVu Sans"));
}

OverlayMetrics& testMetrics()
{
    static OverlayMetrics metrics(testTypeface());
    return metrics;
}

MonitoredApp app(const QString& id, AppAccentColor accent, AppLandmarkStyle landmark, bool enabled)
{
    return MonitoredApp {id, QStringLiteral("Island ") + id, QStringLiteral("1"), QString(), accent, landmark, enabled};
}

PostHogEvent event(const QString& distinctId, const QString& appId, const QString& name, double ageSeconds,
    const std::optional<QString>& path)
{
    PostHogEvent e;
    e.id = appId + QStringLiteral(":") + distinctId + QStringLiteral("-") + name;
    e.appId = appId;
    e.appName = QStringLiteral("Island ") + appId;
    e.projectId = QStringLiteral("1");
    e.eventName = name;
    e.timestamp = fixedNow() - secondsToDuration(ageSeconds);
    e.distinctId = distinctId;
    e.pathname = path;
    return e;
}

PlazaVisitor visitor(
    const QString& id, const QString& appId, std::uint64_t seed, double ageSeconds, const QString& eventName)
{
    const PostHogEvent latest = event(id, appId, eventName, ageSeconds);
    return PlazaVisitor {id, appId, latest.appName, latest, 1, seed};
}

PlazaFrame sampleFrame(PlazaTheme theme, TimePoint now, QSizeF size)
{
    const QList<MonitoredApp> apps {app(QStringLiteral("app-a"), AppAccentColor::coral, AppLandmarkStyle::bookshop),
        app(QStringLiteral("app-b"), AppAccentColor::sky, AppLandmarkStyle::observatory),
        app(QStringLiteral("app-c"), AppAccentColor::mint, AppLandmarkStyle::arcade),
        app(QStringLiteral("app-d"), AppAccentColor::amber, AppLandmarkStyle::rocket)};
    const char* names[] {"signup_completed", "$pageview", "cta_clicked", "checkout_started", "feature_used",
        "$pageview", "project_created", "$autocapture"};
    const std::optional<QString> paths[] {std::nullopt, QStringLiteral("/pricing"), std::nullopt, std::nullopt,
        std::nullopt, QStringLiteral("/docs/getting-started"), std::nullopt, std::nullopt};
    QList<PostHogEvent> events;
    for (int i = 0; i < 8; ++i) {
        // Island d stays empty, so its landmark shows unlit.
        const QString island = apps[i % 3].id;
        events.append(event(island + QStringLiteral(":visitor-%1").arg(i), island, QString::fromLatin1(names[i]),
            1.0 + 2.5 * i, paths[i]));
    }
    const QList<PlazaVisitor> visitors = PlazaVisitor::buildVisitors(events, 16);
    return PlazaStageLayout::frame(theme, apps, visitors, visitors[4].id, size, now, testMetrics());
}

QImage paintPicture(QSizeF size, double scale, const std::function<void(tidewick::DrawingSurface&)>& draw)
{
    QImage image = PlazaFramePainter::makeTarget(size, scale);
    QPainter painter(&image);
    painter.scale(scale, scale);
    tidewick::DrawingSurface surface(painter);
    draw(surface);
    return image;
}

QImage renderFrame(const PlazaFrame& frame, double scale)
{
    QImage image = PlazaFramePainter::makeTarget(frame.size, scale);
    PlazaFramePainter::paint(image, frame, testTypeface(), scale);
    return image;
}

} // namespace tidewick::test
