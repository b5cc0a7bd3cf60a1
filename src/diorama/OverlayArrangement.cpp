#include "diorama/OverlayArrangement.h"

#include "diorama/AppLandmarkTag.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tidewick {

namespace {

// How far a floating island's bob moves its tag up or down: tags are fitted and the caption placed for
// every height the bob reaches, so neither changes from frame to frame.
constexpr double kBobReach = 3.2;

bool overlaps(const QRectF& a, const QRectF& b)
{
    return a.intersects(b.adjusted(
        -OverlayArrangement::gap, -OverlayArrangement::gap, OverlayArrangement::gap, OverlayArrangement::gap));
}

// The rectangle of `size` centred at `center`, moved inside `area` where it fits.
QRectF keptInside(QPointF center, QSizeF size, const QRectF& area)
{
    const double x = std::clamp(center.x(), area.left() + size.width() / 2,
        std::max(area.left() + size.width() / 2, area.right() - size.width() / 2));
    const double y = std::clamp(center.y(), area.top() + size.height() / 2,
        std::max(area.top() + size.height() / 2, area.bottom() - size.height() / 2));
    return QRectF(QPointF(x - size.width() / 2, y - size.height() / 2), size);
}

// A tag's rectangle over every height its island bobs through (only floating islands bob).
QRectF sweptRect(const PlazaFrame& frame, const PlazaFrame::Tag& tag, double bob)
{
    const double reach = frame.theme == PlazaTheme::floatingIslands ? kBobReach : 0;
    return tag.rect().translated(0, -bob).adjusted(0, -reach, 0, reach);
}

double bobOf(const PlazaFrame& frame, const PlazaFrame::Tag& tag)
{
    for (const AppPlacement& placement : frame.placements) {
        if (placement.id == tag.id)
            return placement.bobOffset;
    }
    return 0;
}

} // namespace

void OverlayArrangement::arrange(PlazaFrame& frame, OverlayMetrics& metrics)
{
    fitTags(frame, metrics);
    placeCaption(frame, metrics);
    placeBubbles(frame, metrics);
}

void OverlayArrangement::placeDetail(PlazaFrame& frame, PlazaFrame::Detail detail, OverlayMetrics& metrics)
{
    detail.size = metrics.detailSize(detail.title, detail.firstLine, detail.secondLine);
    const QRectF area = QRectF(QPointF(0, 0), frame.size).adjusted(edgeMargin, 3, -edgeMargin, -3);
    const QRectF t = detail.target;
    const double w = detail.size.width() / 2 + gap;
    const double h = detail.size.height() / 2 + gap;
    // Above its target first, as a bubble would be, then below, then beside it.
    const std::array<QPointF, 6> wanted {QPointF(t.center().x(), t.top() - h), QPointF(t.center().x(), t.bottom() + h),
        QPointF(t.right() + w, t.center().y()), QPointF(t.left() - w, t.center().y()),
        QPointF(t.right() + w, t.top() - h), QPointF(t.left() - w, t.top() - h)};
    std::optional<QRectF> best;
    int bestCovered = 0;
    for (const QPointF& centre : wanted) {
        const QRectF rect = keptInside(centre, detail.size, area);
        if (overlaps(rect, t))
            continue;
        const auto covered = static_cast<int>(std::count_if(frame.tags.begin(), frame.tags.end(),
            [&](const PlazaFrame::Tag& tag) { return overlaps(rect, tag.rect()); }));
        if (!best || covered < bestCovered) {
            best = rect;
            bestCovered = covered;
        }
        if (covered == 0)
            break;
    }
    if (!best)
        best = keptInside(QPointF(t.center().x(), t.top() - h), detail.size, area);
    detail.center = best->center();
    frame.bubbles.removeIf([&](const PlazaFrame::Bubble& b) { return overlaps(b.rect(), *best); });
    if (frame.caption && overlaps(frame.caption->rect(), *best))
        frame.caption.reset();
    frame.detail = detail;
}

void OverlayArrangement::fitTags(PlazaFrame& frame, OverlayMetrics& metrics)
{
    const double width = frame.size.width();
    const qsizetype n = frame.tags.size();
    std::vector<double> natural(static_cast<std::size_t>(n));
    std::vector<double> half(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        PlazaFrame::Tag& tag = frame.tags[i];
        tag.size = metrics.tagSize(tag.emoji, tag.name, tag.count, tag.hiddenCount, AppLandmarkTag::naturalMaxWidth);
        natural[static_cast<std::size_t>(i)] = tag.size.width() / 2;
        // Inside the stage, clear of its rounded corners.
        half[static_cast<std::size_t>(i)] = std::min(
            natural[static_cast<std::size_t>(i)], std::min(tag.center.x(), width - tag.center.x()) - edgeMargin);
    }
    // Two tags whose rows could meet share the room between their centres: a short one keeps its width
    // and leaves the rest to its neighbour; two long ones take half each.
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = i + 1; j < n; ++j) {
            const PlazaFrame::Tag& a = frame.tags[i];
            const PlazaFrame::Tag& b = frame.tags[j];
            const QRectF rowA = sweptRect(frame, a, bobOf(frame, a));
            const QRectF rowB = sweptRect(frame, b, bobOf(frame, b));
            if (rowA.bottom() + gap <= rowB.top() || rowB.bottom() + gap <= rowA.top())
                continue;
            const double room = std::abs(b.center.x() - a.center.x()) - gap;
            const double na = natural[static_cast<std::size_t>(i)];
            const double nb = natural[static_cast<std::size_t>(j)];
            if (na + nb <= room)
                continue;
            auto& ha = half[static_cast<std::size_t>(i)];
            auto& hb = half[static_cast<std::size_t>(j)];
            ha = std::min(ha, room - std::min(nb, room / 2));
            hb = std::min(hb, room - std::min(na, room / 2));
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        PlazaFrame::Tag& tag = frame.tags[i];
        tag.maxWidth = std::max(0.0, 2 * half[static_cast<std::size_t>(i)]);
        tag.size = metrics.tagSize(tag.emoji, tag.name, tag.count, tag.hiddenCount, tag.maxWidth);
    }
}

void OverlayArrangement::placeCaption(PlazaFrame& frame, OverlayMetrics& metrics)
{
    if (!frame.caption)
        return;
    PlazaFrame::Caption& caption = *frame.caption;
    const QSizeF stage = frame.size;
    caption.size = metrics.captionSize(caption.firstLine, caption.secondLine, stage.width());
    // Its own place at the bottom unless a tag is there; then the top, then the middle.
    const std::array<double, 3> heights {
        caption.center.y(), caption.size.height() / 2 + edgeMargin + 4, stage.height() / 2};
    for (const double y : heights) {
        const QRectF rect(
            QPointF(caption.center.x() - caption.size.width() / 2, y - caption.size.height() / 2), caption.size);
        const bool clear = std::none_of(frame.tags.begin(), frame.tags.end(),
            [&](const PlazaFrame::Tag& tag) { return overlaps(rect, sweptRect(frame, tag, bobOf(frame, tag))); });
        if (clear) {
            caption.center.setY(y);
            return;
        }
    }
}

void OverlayArrangement::placeBubbles(PlazaFrame& frame, OverlayMetrics& metrics)
{
    const QRectF area = QRectF(QPointF(0, 0), frame.size).adjusted(edgeMargin, 3, -edgeMargin, -3);
    // The selected visitor's bubble first, then the freshest: the more important a bubble, the likelier
    // it keeps the place above its figure.
    QList<PlazaFrame::Bubble> byImportance = frame.bubbles;
    std::stable_sort(byImportance.begin(), byImportance.end(),
        [](const PlazaFrame::Bubble& a, const PlazaFrame::Bubble& b) { return a.isSelected && !b.isSelected; });

    std::vector<QRectF> taken;
    for (const PlazaFrame::Tag& tag : frame.tags)
        taken.push_back(tag.rect());
    QList<PlazaFrame::Bubble> placed;
    for (PlazaFrame::Bubble bubble : byImportance) {
        bubble.size = metrics.bubbleSize(bubble.text);
        const double stepY = bubble.size.height() + gap;
        const double stepX = bubble.size.width() / 2 + gap;
        std::optional<QRectF> best;
        double bestDistance = 0;
        for (const double dy : {0.0, -stepY, stepY, -2 * stepY, 2 * stepY, -3 * stepY}) {
            for (const double dx : {0.0, -stepX, stepX, -2 * stepX, 2 * stepX}) {
                const QRectF rect = keptInside(bubble.center + QPointF(dx, dy), bubble.size, area);
                if (std::any_of(taken.begin(), taken.end(), [&](const QRectF& t) { return overlaps(rect, t); }))
                    continue;
                const QPointF moved = rect.center() - bubble.center;
                const double distance = std::hypot(moved.x(), 1.5 * moved.y());
                if (!best || distance < bestDistance) {
                    best = rect;
                    bestDistance = distance;
                }
            }
        }
        if (!best)
            continue; // no free place: this bubble stays quiet this frame
        bubble.center = best->center();
        taken.push_back(*best);
        placed.append(bubble);
    }
    // Painted least important first, so the selected and the freshest lie on top.
    std::reverse(placed.begin(), placed.end());
    frame.bubbles = placed;
}

} // namespace tidewick
