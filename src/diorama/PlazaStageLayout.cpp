#include "diorama/PlazaStageLayout.h"

#include "core/AppAccentColor.h"
#include "diorama/AppLandmarkTag.h"
#include "diorama/FloatingIslandsScene.h"
#include "diorama/HoodiePalette.h"
#include "diorama/OverlayArrangement.h"
#include "diorama/StageMoments.h"

#include <QDate>
#include <QHash>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tidewick {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// The height of the tag that counts the islands not shown: the top of the stage, unless the islands'
// own tags are there (the street's), then the bottom.
double moreIslandsY(const QList<PlazaFrame::Tag>& tags, QSizeF size)
{
    const bool topTaken
        = std::any_of(tags.begin(), tags.end(), [](const PlazaFrame::Tag& tag) { return tag.center.y() < 32; });
    return topTaken ? size.height() - 12 : 12;
}

// The share of the ground's radii a visitor's own loop takes; the rest places its home.
constexpr double kLoopShare = 0.35;

const TimePoint& referenceDate()
{
    static const TimePoint date = fromDateTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    return date;
}

// The per-theme values of one island's placement that do not depend on the clock.
struct PlacementShape
{
    double centreFraction;
    double anchorY;
    double strollCenterOffsetY; // from the anchor, except on the street where it is absolute
    double strollRadiusX;
    double strollRadiusY;
};

} // namespace

double PlazaStageLayout::animationTime(TimePoint instant, std::optional<TimePoint> epoch)
{
    return secondsBetween(epoch.value_or(referenceDate()), instant);
}

double PlazaStageLayout::visitorAge(const PlazaVisitor& visitor, TimePoint now)
{
    return secondsBetween(visitor.latestEvent.timestamp, now);
}

QList<MonitoredApp> PlazaStageLayout::visibleApps(const QList<MonitoredApp>& apps)
{
    QList<MonitoredApp> visible;
    for (const MonitoredApp& app : apps) {
        if (visible.size() == maxVisibleApps)
            break;
        if (app.isEnabled)
            visible.append(app);
    }
    return visible;
}

QList<AppPlacement> PlazaStageLayout::computePlacements(PlazaTheme theme, const QList<MonitoredApp>& visibleApps,
    const QList<PlazaVisitor>& visitors, QSizeF size, double time, const QHash<QString, int>& liveCounts)
{
    QList<AppPlacement> placements;
    const qsizetype n = visibleApps.size();
    if (n == 0)
        return placements;
    const double w = size.width();
    const double h = size.height();
    const double slot = w / static_cast<double>(n);
    placements.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const MonitoredApp& app = visibleApps[i];
        const double f = n == 1 ? 0.5 : (static_cast<double>(i) + 0.5) / static_cast<double>(n);
        const bool even = i % 2 == 0;
        AppPlacement p;
        p.id = app.id;
        p.index = static_cast<int>(i);
        p.app = app;
        double c = 0;
        switch (theme) {
        case PlazaTheme::shopStreet: {
            c = 0.14 + 0.72 * f;
            const double anchorY = 0.39 * h + (even ? -4.0 : 4.0);
            p.anchor = QPointF(c * w, anchorY);
            p.strollCenter = QPointF(c * w, 0.71 * h + (even ? -3.0 : 4.0));
            p.strollRadiusX = std::min(0.34 * slot, 66.0);
            p.strollRadiusY = 20;
            // Three or four shops leave a tag less than a shop's width; the even shops' tags go up to the
            // top of the stage, a row of their own, so that each tag shares its row only with tags two
            // shops away and keeps its name whole.
            const double labelY = n >= 3 && even ? 15.0 : anchorY - 38.0;
            p.labelPoint = QPointF(c * w, std::max(labelY, 15.0));
            // The pavement in front of its own shop, from a figure's height below the kerb down.
            const double top = 0.44 * h + 12;
            p.groundCenter = QPointF(c * w, (top + h - 16) / 2);
            p.groundRadiusX = std::max(0.0, std::min(slot / 2 - 8, 66.0));
            p.groundRadiusY = std::max(0.0, (h - 16 - top) / 2);
            break;
        }
        case PlazaTheme::floatingIslands: {
            c = 0.12 + 0.76 * f;
            const double bob = 3.2 * std::sin(1.7 * static_cast<double>(i) + 1.15 * time);
            const double k = n < 3 ? 0.53 : (even ? 0.44 : 0.60);
            const double anchorY = h * k + bob;
            p.anchor = QPointF(c * w, anchorY);
            p.strollCenter = QPointF(c * w, anchorY + 2.0);
            p.strollRadiusX = 0.72 * std::min(0.30 * slot, 56.0);
            p.strollRadiusY = 0.28 * std::min(0.30 * slot, 56.0);
            p.labelPoint = QPointF(c * w, std::min(anchorY + 46.0, h - 13.0));
            p.bobOffset = bob;
            // The largest ellipse inside the grass diamond, kept a shadow's width from its rim.
            const double R = FloatingIslandsScene::halfWidth(p);
            p.groundCenter = p.anchor;
            p.groundRadiusX = std::numbers::sqrt2 / 2 * std::max(0.0, R - 7);
            p.groundRadiusY = std::numbers::sqrt2 / 2 * std::max(0.0, 0.44 * R - 3);
            break;
        }
        case PlazaTheme::cozyCafe: {
            c = 0.15 + 0.70 * f;
            const double k = n < 3 ? 0.54 : (even ? 0.46 : 0.62);
            const double anchorY = h * k;
            p.anchor = QPointF(c * w, anchorY);
            p.strollCenter = QPointF(c * w, anchorY + 4.0);
            p.strollRadiusX = 0.78 * std::min(0.33 * slot, 60.0);
            p.strollRadiusY = 22;
            p.labelPoint = QPointF(c * w, std::max(anchorY - 40.0, 15.0));
            // Around its own table, wide enough to walk past the keep-out zone.
            p.groundCenter = p.strollCenter;
            p.groundRadiusX = std::max(p.strollRadiusX, 26.0);
            p.groundRadiusY = 22;
            break;
        }
        }
        // The ground lies within the stage's own bounds for feet, so keeping a figure on the stage never
        // moves it off its ground; a stage too small for that leaves the island without one.
        p.groundRadiusX
            = std::max(0.0, std::min({p.groundRadiusX, p.groundCenter.x() - 18.0, w - 18.0 - p.groundCenter.x()}));
        p.groundRadiusY
            = std::max(0.0, std::min({p.groundRadiusY, p.groundCenter.y() - 32.0, h - 16.0 - p.groundCenter.y()}));
        // The figures come from the newest events alone, so a busy island has more visitors than figures;
        // the live count says how many. Figures never exceed it unless the count lags the events.
        const auto figures = static_cast<int>(
            std::count_if(visitors.begin(), visitors.end(), [&](const PlazaVisitor& v) { return v.appId == app.id; }));
        p.visitorCount = std::max(figures, liveCounts.value(app.id));
        placements.append(p);
    }
    return placements;
}

QList<PosedVisitor> PlazaStageLayout::computePeepPoses(PlazaTheme theme, const QList<PlazaVisitor>& visitors,
    const QList<AppPlacement>& placements, QSizeF size, double time, TimePoint now)
{
    QList<PosedVisitor> poses;
    if (visitors.isEmpty() || placements.isEmpty())
        return poses;
    const double w = size.width();
    const double h = size.height();
    poses.reserve(visitors.size());
    for (const PlazaVisitor& visitor : visitors) {
        // A visitor of an island that is not shown has no ground here and stands nowhere: it would
        // otherwise crowd another island whose tag does not count it.
        const AppPlacement* placement = nullptr;
        for (const AppPlacement& candidate : placements) {
            if (candidate.id == visitor.appId) {
                placement = &candidate;
                break;
            }
        }
        if (!placement)
            continue;
        const std::uint64_t m = visitor.seed;
        const double phaseX = twoPi * static_cast<double>(m % 1000u) / 1000.0;
        const double phaseY = twoPi * static_cast<double>((m >> 10) % 1000u) / 1000.0;
        const double speedX = 0.28 + 0.22 * static_cast<double>((m >> 20) % 100u) / 100.0;
        const double speedY = 0.23 + 0.19 * static_cast<double>((m >> 28) % 100u) / 100.0;

        double x = placement->strollCenter.x() + placement->strollRadiusX * std::sin(phaseX + time * speedX);
        double y = placement->strollCenter.y() + placement->strollRadiusY * std::cos(phaseY + time * speedY);
        double vx = placement->strollRadiusX * speedX * std::cos(phaseX + time * speedX);
        double vy = -placement->strollRadiusY * speedY * std::sin(phaseY + time * speedY);

        const double gx = placement->groundRadiusX;
        const double gy = placement->groundRadiusY;
        if (gx > 0 && gy > 0) {
            // On a ground of its own, each visitor strolls a small loop around a home drawn from its seed,
            // so a crowd spreads over the ground instead of sharing one loop around the landmark; home and
            // loop together never leave the ground, whoever else arrives or leaves.
            const double angle = twoPi * static_cast<double>((m >> 36) % 1000u) / 1000.0;
            const double reach
                = (1.0 - std::numbers::sqrt2 * kLoopShare) * std::sqrt(static_cast<double>((m >> 46) % 1000u) / 1000.0);
            const QPointF home
                = placement->groundCenter + QPointF(reach * gx * std::cos(angle), reach * gy * std::sin(angle));
            x = home.x() + kLoopShare * gx * std::sin(phaseX + time * speedX);
            y = home.y() + kLoopShare * gy * std::cos(phaseY + time * speedY);
            vx = kLoopShare * gx * speedX * std::cos(phaseX + time * speedX);
            vy = -kLoopShare * gy * speedY * std::sin(phaseY + time * speedY);
        }

        if (theme == PlazaTheme::cozyCafe) {
            // Keep the feet off the island's own table: an ellipse 24 wide each side, 24 / 1.75 high.
            const double dx = x - placement->anchor.x();
            const double dy = (y - placement->anchor.y()) * 1.75;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > 0.1 && d < 24.0) {
                x = placement->anchor.x() + dx * 24.0 / d;
                y = placement->anchor.y() + dy * 24.0 / d / 1.75;
            }
        }
        // The upper bound wins on a stage too small for both.
        x = std::min(w - 18.0, std::max(x, 18.0));
        y = std::min(h - 16.0, std::max(y, 32.0));

        PeepPose pose;
        const double age = visitorAge(visitor, now);
        if (age < cheerSeconds) {
            const double a0 = std::max(age, 0.0);
            pose.isCheering = true;
            pose.hopOffset = std::abs(std::sin(7.8 * a0)) * 6.5 * std::max(0.0, 1.0 - a0 / cheerSeconds);
        }
        pose.walkPhase = phaseX + time * (5.0 * speedX + 6.8);
        pose.speed = std::sqrt(vx * vx + vy * vy);
        pose.facingRight = vx >= 0;
        pose.screenPoint = QPointF(x, y);
        pose.headTopY = y - 19.0 - pose.hopOffset;
        pose.blinkAmount = std::fmod(time + static_cast<double>(m % 37u) * 0.17, 3.6) > 3.44 ? 1.0 : 0.0;
        pose.hatStyle = static_cast<int>(m & 3u);
        poses.append(PosedVisitor {visitor, pose});
    }
    return poses;
}

QSet<QString> PlazaStageLayout::activeBubbleIDs(
    const QList<PlazaVisitor>& visitors, const std::optional<QString>& selectedVisitorID, TimePoint now)
{
    QSet<QString> ids;
    if (selectedVisitorID)
        ids.insert(*selectedVisitorID);
    const qsizetype n = visitors.size();
    const qsizetype quota = n < 5 ? std::max<qsizetype>(n, 1) : 3;
    qsizetype added = 0;
    for (const PlazaVisitor& visitor : visitors) {
        if (added >= quota)
            break;
        if (ids.contains(visitor.id))
            continue;
        if (n < 4 || visitorAge(visitor, now) < 14.0) {
            ids.insert(visitor.id);
            ++added;
        }
    }
    return ids;
}

std::optional<QString> PlazaStageLayout::selectionAfterTap(
    QPointF point, const QList<PosedVisitor>& poses, const std::optional<QString>& selectedVisitorID)
{
    const PosedVisitor* nearest = nullptr;
    double nearestDistance = tapRadius;
    for (const PosedVisitor& posed : poses) {
        const QPointF middle(posed.pose.screenPoint.x(), posed.pose.screenPoint.y() - 10.0);
        const double distance = std::hypot(point.x() - middle.x(), point.y() - middle.y());
        if (distance < nearestDistance) {
            nearest = &posed;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return std::nullopt;
    if (selectedVisitorID && *selectedVisitorID == nearest->visitor.id)
        return std::nullopt;
    return nearest->visitor.id;
}

std::optional<PlazaStageLayout::HoverTarget> PlazaStageLayout::hoverTargetAt(const PlazaFrame& frame, QPointF point)
{
    for (const PlazaFrame::Tag& tag : frame.tags) {
        if (tag.rect().contains(point) && tag.id != QLatin1String("more-islands"))
            return HoverTarget {HoverTarget::Kind::tag, tag.id};
    }
    const std::optional<QString> figure = selectionAfterTap(point, frame.poses, std::nullopt);
    if (figure)
        return HoverTarget {HoverTarget::Kind::figure, *figure};
    return std::nullopt;
}

namespace {

QString eventLine(const PostHogEvent& event)
{
    return event.displayName() + QStringLiteral(" \u00B7 ") + event.displayPath();
}

const AppPlacement* placementFor(const PlazaFrame& frame, const QString& appId)
{
    const auto found = std::find_if(
        frame.placements.begin(), frame.placements.end(), [&](const AppPlacement& p) { return p.id == appId; });
    return found == frame.placements.end() ? nullptr : &*found;
}

} // namespace

std::optional<PlazaFrame::Detail> PlazaStageLayout::detailFor(const PlazaFrame& frame, const HoverTarget& target)
{
    if (target.kind == HoverTarget::Kind::tag) {
        const auto tag = std::find_if(
            frame.tags.begin(), frame.tags.end(), [&](const PlazaFrame::Tag& t) { return t.id == target.id; });
        const AppPlacement* placement = placementFor(frame, target.id);
        if (tag == frame.tags.end() || !placement)
            return std::nullopt;
        PlazaFrame::Detail detail;
        detail.title = placement->app.name;
        detail.accent = tag->accent;
        detail.target = tag->rect();
        detail.firstLine
            = tag->count > 0 ? QStringLiteral("%1 live").arg(tag->count) : QStringLiteral("Nobody here right now");
        // The figures stand most recently active first.
        const auto freshest = std::find_if(frame.poses.begin(), frame.poses.end(),
            [&](const PosedVisitor& p) { return p.visitor.appId == target.id && !p.pose.isWaving; });
        if (freshest != frame.poses.end()) {
            detail.firstLine += QStringLiteral(" \u00B7 latest ") + eventLine(freshest->visitor.latestEvent);
            detail.secondLine = freshest->visitor.latestEvent.metadataSummary();
        }
        return detail;
    }
    const auto posed = std::find_if(
        frame.poses.begin(), frame.poses.end(), [&](const PosedVisitor& p) { return p.visitor.id == target.id; });
    if (posed == frame.poses.end())
        return std::nullopt;
    const AppPlacement* placement = placementFor(frame, posed->visitor.appId);
    PlazaFrame::Detail detail;
    detail.title = placement ? placement->app.name : posed->visitor.appName;
    detail.firstLine = eventLine(posed->visitor.latestEvent);
    detail.secondLine = posed->visitor.latestEvent.metadataSummary();
    detail.accent = HoodiePalette::colorFor(posed->visitor.seed);
    const QPointF feet = posed->pose.screenPoint;
    detail.target = QRectF(feet.x() - 10, posed->pose.headTopY - 2, 20, feet.y() + 3 - posed->pose.headTopY);
    return detail;
}

QPointF PlazaStageLayout::tagCenter(QPointF labelPoint, QSizeF size)
{
    return QPointF(std::min(size.width() - 48.0, std::max(labelPoint.x(), 48.0)),
        std::min(size.height() - 11.0, std::max(labelPoint.y(), 13.0)));
}

QPointF PlazaStageLayout::bubbleCenter(const PeepPose& pose, QSizeF size)
{
    return QPointF(
        std::min(size.width() - 42.0, std::max(pose.screenPoint.x(), 42.0)), std::max(pose.headTopY - 12.0, 14.0));
}

double PlazaStageLayout::bubbleOpacity(double age, bool isSelected)
{
    if (isSelected || age < 10.0)
        return 1.0;
    return std::max(1.0 - (age - 10.0) / 10.0, 0.45);
}

std::pair<QColor, QColor> PlazaStageLayout::backdropColors(PlazaTheme theme)
{
    switch (theme) {
    case PlazaTheme::shopStreet:
        return {QColor::fromRgbF(0.06f, 0.07f, 0.14f), QColor::fromRgbF(0.04f, 0.05f, 0.09f)};
    case PlazaTheme::floatingIslands:
        return {QColor::fromRgbF(0.05f, 0.08f, 0.18f), QColor::fromRgbF(0.03f, 0.04f, 0.10f)};
    case PlazaTheme::cozyCafe:
        return {QColor::fromRgbF(0.12f, 0.08f, 0.06f), QColor::fromRgbF(0.06f, 0.04f, 0.04f)};
    }
    return {};
}

std::pair<QString, QString> PlazaStageLayout::captionLines(PlazaTheme theme, bool hasVisibleApps)
{
    const QString waiting = QStringLiteral("Waiting for visitors to arrive");
    if (!hasVisibleApps)
        return {QStringLiteral("No islands configured"),
            QStringLiteral("Right-click for Settings (Ctrl+,) to connect PostHog")};
    switch (theme) {
    case PlazaTheme::shopStreet:
        return {QStringLiteral("Shop street is peaceful"), waiting};
    case PlazaTheme::floatingIslands:
        return {QStringLiteral("Islands are quiet"), waiting};
    case PlazaTheme::cozyCafe:
        return {QStringLiteral("Café tables are open"), waiting};
    }
    return {};
}

QList<PlazaFrame::Tag> PlazaStageLayout::tags(const QList<AppPlacement>& placements, QSizeF size)
{
    QList<PlazaFrame::Tag> tags;
    tags.reserve(placements.size());
    for (const AppPlacement& p : placements) {
        tags.append(PlazaFrame::Tag {p.id, landmarkEmoji(p.app.landmark), p.app.name, p.visitorCount,
            color(p.app.accent), tagCenter(p.labelPoint, size), AppLandmarkTag::naturalMaxWidth, 0, QSizeF()});
    }
    return tags;
}

QList<PlazaFrame::Bubble> PlazaStageLayout::bubbles(const QList<PosedVisitor>& poses, const QSet<QString>& bubbleIDs,
    const std::optional<QString>& selectedVisitorID, QSizeF size, TimePoint now)
{
    QList<PlazaFrame::Bubble> bubbles;
    for (const PosedVisitor& posed : poses) {
        if (!bubbleIDs.contains(posed.visitor.id))
            continue;
        const bool selected = selectedVisitorID && *selectedVisitorID == posed.visitor.id;
        bubbles.append(PlazaFrame::Bubble {posed.visitor.id, posed.visitor.bubbleText(),
            HoodiePalette::colorFor(posed.visitor.seed), selected, bubbleCenter(posed.pose, size),
            bubbleOpacity(visitorAge(posed.visitor, now), selected), QSizeF()});
    }
    return bubbles;
}

void PlazaStageLayout::keepWhatFits(PlazaFrame& frame)
{
    // The most recently active visitors (and the selected one) stand; the rest of a crowd too large for
    // its ground is counted on the island's tag instead of being piled into a knot, together with the
    // visitors the newest events leave without a figure.
    // In place, in order: a copy of every pose (each with its visitor's texts) cost more than the choice.
    QHash<QString, int> standing;
    frame.poses.removeIf([&](const PosedVisitor& posed) {
        const auto placement = std::find_if(frame.placements.begin(), frame.placements.end(),
            [&](const AppPlacement& p) { return p.id == posed.visitor.appId; });
        const int capacity = placement == frame.placements.end() ? 16 : placement->capacity();
        int& count = standing[posed.visitor.appId];
        if (count < capacity || frame.isSelected(posed.visitor.id)) {
            ++count;
            return false;
        }
        return true;
    });
    for (PlazaFrame::Tag& tag : frame.tags)
        tag.hiddenCount = std::max(0, tag.count - standing.value(tag.id));
}

PlazaFrame PlazaStageLayout::frame(PlazaTheme theme, const QList<MonitoredApp>& apps,
    const QList<PlazaVisitor>& visitors, const std::optional<QString>& selectedVisitorID, QSizeF size, TimePoint now,
    OverlayMetrics& metrics, const QHash<QString, int>& liveCounts, double deviceScale, const StageMoments* moments,
    std::optional<TimePoint> animationEpoch)
{
    PlazaFrame frame;
    frame.theme = theme;
    frame.size = size;
    frame.time = animationTime(now, animationEpoch);
    frame.selectedVisitorID = selectedVisitorID;
    const QList<MonitoredApp> visible = visibleApps(apps);
    frame.placements = computePlacements(theme, visible, visitors, size, frame.time, liveCounts);
    // An island that bobs and a figure that strolls move a whole pixel at a time, everything on an island
    // with it: between two such steps their pixels stay as they were, so most frames leave most of the
    // stage untouched and only the pieces that stepped are painted again and sent.
    for (AppPlacement& placement : frame.placements) {
        const QPointF shift = snapToPixels(placement.anchor, deviceScale) - placement.anchor;
        placement.anchor += shift;
        placement.strollCenter += shift;
        placement.labelPoint += shift;
        placement.groundCenter += shift;
        placement.bobOffset += shift.y();
    }
    const QList<PlazaVisitor> held = moments ? moments->held() : QList<PlazaVisitor>();
    frame.poses
        = computePeepPoses(theme, held.isEmpty() ? visitors : visitors + held, frame.placements, size, frame.time, now);
    for (PosedVisitor& posed : frame.poses) {
        const QPointF shift = snapToPixels(posed.pose.screenPoint, deviceScale) - posed.pose.screenPoint;
        posed.pose.screenPoint += shift;
        posed.pose.headTopY += shift.y();
    }
    frame.tags = tags(frame.placements, size);
    keepWhatFits(frame);
    QSet<QString> talking = activeBubbleIDs(visitors, selectedVisitorID, now);
    if (moments) {
        moments->apply(frame, now);
        // Walking in or off, a figure has no breath to talk, unless someone picked it out.
        talking.removeIf([&](const QString& id) { return id != selectedVisitorID && moments->isMoving(id, now); });
    }
    const auto enabled = std::count_if(apps.begin(), apps.end(), [](const MonitoredApp& a) { return a.isEnabled; });
    if (enabled > visible.size()) {
        // The islands beyond the stage's room are named by number rather than left out in silence.
        const auto more = static_cast<int>(enabled - visible.size());
        frame.tags.append(PlazaFrame::Tag {QStringLiteral("more-islands"), QString(),
            more == 1 ? QStringLiteral("+1 island") : QStringLiteral("+%1 islands").arg(more), 0, QColor(Qt::white),
            QPointF(size.width() / 2, moreIslandsY(frame.tags, size)), AppLandmarkTag::naturalMaxWidth, 0, QSizeF()});
    }
    frame.bubbles = bubbles(frame.poses, talking, selectedVisitorID, size, now);
    if (visitors.isEmpty()) {
        const auto [first, second] = captionLines(theme, !visible.isEmpty());
        frame.caption
            = PlazaFrame::Caption {first, second, QPointF(size.width() / 2.0, size.height() - 20.0), QSizeF()};
    }
    OverlayArrangement::arrange(frame, metrics);
    return frame;
}

QPointF PlazaStageLayout::snapToPixels(QPointF point, double deviceScale)
{
    if (!(deviceScale > 0))
        return point;
    return QPointF(
        std::round(point.x() * deviceScale) / deviceScale, std::round(point.y() * deviceScale) / deviceScale);
}

} // namespace tidewick
