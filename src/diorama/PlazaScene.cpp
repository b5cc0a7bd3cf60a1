/*
 * Turns a stage frame into an ordered list of small painting steps and carries those steps out on
 * a surface. The frame's theme picks the scene that supplies the list, and bursts are appended
 * last. Each step holds a kind and an index rather than the thing to draw, so it means something
 * only together with the frame it was built from. Painting walks the list front to back, and later
 * steps cover earlier ones.
 */
#include "diorama/PlazaScene.h"

#include "diorama/CozyCafeScene.h"
#include "diorama/FloatingIslandsScene.h"
#include "diorama/HoodiePalette.h"
#include "diorama/PeepPainter.h"
#include "diorama/ShopStreetScene.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace tidewick {

QList<SceneItem> PlazaScene::items(const PlazaFrame& frame)
{
    QList<SceneItem> items;
    switch (frame.theme) {
    case PlazaTheme::shopStreet:
        items = ShopStreetScene::items(frame);
        break;
    case PlazaTheme::floatingIslands:
        items = FloatingIslandsScene::items(frame);
        break;
    case PlazaTheme::cozyCafe:
        items = CozyCafeScene::items(frame);
        break;
    }
    // Over everything of the scene: a burst is where a figure is not (yet, or any more).
    for (int i = 0; i < static_cast<int>(frame.bursts.size()); ++i)
        items.append(SceneItem {SceneItem::Kind::burst, i, 0});
    return items;
}

void PlazaScene::paint(DrawingSurface& surface, const PlazaFrame& frame)
{
    for (const SceneItem& item : items(frame))
        paintItem(surface, frame, item);
}

// The kind decides which of the frame's lists the index points into: placements for islands, shops
// and tables, poses for figures, bursts for bursts. The index is used as it stands, so it must lie
// within that list.
void PlazaScene::paintItem(DrawingSurface& surface, const PlazaFrame& frame, const SceneItem& item)
{
    switch (item.kind) {
    case SceneItem::Kind::nightStars:
        FloatingIslandsScene::drawNightStars(surface, frame.size, frame.time, item.maxYFraction);
        break;
    case SceneItem::Kind::driftingClouds:
        FloatingIslandsScene::drawDriftingClouds(surface, frame.size, frame.time);
        break;
    // The street and the café floor receive the size but no time, unlike the steps that move with
    // the clock.
    case SceneItem::Kind::streetGround:
        ShopStreetScene::drawStreet(surface, frame.size);
        break;
    case SceneItem::Kind::cafeFloor:
        CozyCafeScene::drawFloor(surface, frame.size);
        break;
    case SceneItem::Kind::floatingIsland:
        FloatingIslandsScene::drawSingleFloatingIsland(surface, frame.placements[item.index], frame.time);
        break;
    case SceneItem::Kind::islandFireflies:
        FloatingIslandsScene::drawIslandFireflies(surface, frame.placements[item.index], frame.time);
        break;
    case SceneItem::Kind::miniShop:
        ShopStreetScene::drawMiniShop(surface, frame.placements[item.index], frame.time);
        break;
    case SceneItem::Kind::cafeTable:
        CozyCafeScene::drawCafeTable(surface, frame.placements[item.index], frame.time);
        break;
    case SceneItem::Kind::figure:
        drawFigure(surface, frame, item.index);
        break;
    // A burst advances by its own progress, not by the frame's time.
    case SceneItem::Kind::burst:
        PeepPainter::drawBurst(surface, frame.bursts[item.index].center, frame.bursts[item.index].progress);
        break;
    }
}

QList<SceneItem> PlazaScene::figuresByDepth(const PlazaFrame& frame)
{
    // Indices are sorted instead of poses, so no visitor's texts are copied and each step still
    // finds its pose in the frame.
    std::vector<int> order(static_cast<std::size_t>(frame.poses.size()));
    std::iota(order.begin(), order.end(), 0);
    // Feet at heights 80, 50 and 80 give the order 1, 0, 2: the lowest figure on the stage is
    // painted last, in front. Layout snaps feet to whole pixels, so equal heights are common, and
    // a stable sort keeps such figures from swapping places.
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return frame.poses[a].pose.screenPoint.y() < frame.poses[b].pose.screenPoint.y(); });
    QList<SceneItem> items;
    items.reserve(static_cast<qsizetype>(order.size()));
    for (const int index : order)
        items.append(SceneItem {SceneItem::Kind::figure, index, 0});
    return items;
}

void PlazaScene::drawFigure(DrawingSurface& surface, const PlazaFrame& frame, int index)
{
    const PosedVisitor& posed = frame.poses[index];
    // The hoodie colour comes from the visitor's seed, as the speech bubble's does, so the two
    // match.
    PeepPainter::drawCutePeep(surface, posed.pose, HoodiePalette::colorFor(posed.visitor.seed),
        frame.isSelected(posed.visitor.id), posed.visitor.isCelebratory(), frame.time);
}

} // namespace tidewick
