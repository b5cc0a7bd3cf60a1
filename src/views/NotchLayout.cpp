/*
 * Computes the rectangles and regions of the notch panel for one state and container, and answers
 * hit tests against them. The constructor settles the shape, the bar and the expanded section
 * once; the list's rows are placed on request, since they depend on the tab and scroll offset
 * passed in. hitTest() and controlRect() draw on the same rectangles, so a control reported under
 * a point is also found at that place. Outside the expanded state, both come back empty.
 */
#include "views/NotchLayout.h"

#include "diorama/PlazaStageView.h"
#include "paint/ContinuousCorners.h"
#include "views/ContainerDecoration.h"
#include "views/ContainerPainter.h"
#include "views/EventList.h"

#include <algorithm>
#include <cmath>

namespace tidewick {

namespace {

constexpr double kSectionSpacing = 8;
constexpr double kStageSidePadding = 12;

} // namespace

// The shape is built from the radii in m_geometry, so m_geometry has to stay declared ahead of
// m_shape in the class: members are initialised in declaration order.
NotchLayout::NotchLayout(NotchState state, const NotchGeometry& geometry, const QRectF& container, bool hasEvents,
    const QPaintDevice* device)
    : m_state(state)
    , m_hasEvents(hasEvents)
    , m_container(container)
    , m_geometry(ContainerGeometry::forState(state, geometry))
    , m_shape(ContainerPainter::shape(container, m_geometry.topRadius, m_geometry.bottomRadius))
    , m_bar(container.left(), 0, container.width(), ContainerGeometry::topBarHeight(geometry))
    , m_centreWidth(geometry.hasHardwareNotch ? geometry.notchWidth : TopNotchBar::markWidth)
    , m_section(sectionIn(container, geometry, device))
{ }

QRectF NotchLayout::restingContainer(NotchState state, const NotchGeometry& geometry, double viewWidth)
{
    const QSizeF size = ContainerGeometry::forState(state, geometry).size;
    return QRectF((viewWidth - size.width()) / 2.0, 0, size.width(), size.height());
}

// Left and width follow the given container, but the bottom comes from the expanded state's size,
// so a change in the container's height alone moves nothing in here.
NotchLayout::Section NotchLayout::sectionIn(
    const QRectF& container, const NotchGeometry& geometry, const QPaintDevice* device)
{
    const double left = container.left();
    const double width = container.width();
    const double bar = ContainerGeometry::topBarHeight(geometry);
    const double bottom = ContainerGeometry::forState(NotchState::expanded, geometry).size.height();
    Section section;
    section.area = QRectF(left, bar, width, bottom - bar);
    section.divider = QRectF(left + 14, bar, std::max(0.0, width - 28), 1);
    section.header = ExpandedHeader::layout(left, bar + 1, width, device);
    // With a bar of 32 the header is laid out from 33, below the divider; its row starts at 43,
    // and if that is 21 high the body starts at 64 + 8 = 72. The stage shares this top, as body
    // and stage belong to different tabs.
    const double bodyTop = section.header.row.bottom() + kSectionSpacing;
    section.body = QRectF(left, bodyTop, width, std::max(0.0, bottom - bodyTop));
    section.stage = QRectF(
        left + kStageSidePadding, bodyTop, std::max(0.0, width - 2 * kStageSidePadding), PlazaStageView::stageHeight);
    const double belowTop = section.stage.bottom() + kSectionSpacing;
    section.belowStage = QRectF(left, belowTop, width, std::max(0.0, bottom - belowTop));
    return section;
}

QRegion NotchLayout::barWordsArea(const TopNotchBar::Content& content, const QPaintDevice* device) const
{
    const TopNotchBar::Layout at = TopNotchBar::layout(m_bar, m_centreWidth, content, device);
    // One unit of margin and rounding outward keep partly covered edge pixels inside: a left edge
    // at 10.4 becomes 9.
    const QRectF left = at.count | at.live;
    const QRectF right = content.isWaiting ? at.waiting : at.marker | at.name;
    return QRegion(left.adjusted(-1, -1, 1, 1).toAlignedRect()) + right.adjusted(-1, -1, 1, 1).toAlignedRect();
}

// The shadow under the band does not change with the cue's breathing, so the band is all there is.
QRegion NotchLayout::borderBand() const
{
    const double margin = ContainerDecoration::attention(0).borderWidth + 2;
    // The full reach of the larger corner is taken off both sides, so the curved corners lie
    // wholly within the band's side strips.
    const double corner = std::max(m_geometry.topRadius, m_geometry.bottomRadius) * (1 + ContinuousCorners::smoothing);
    const QRect outer = m_container.adjusted(-2, -2, 2, 2).toAlignedRect();
    const QRectF inner = m_container.adjusted(corner + margin, margin, -(corner + margin), -margin);
    // A container too small to have an interior counts as band throughout.
    if (inner.isEmpty())
        return QRegion(outer);
    // The inner rectangle shrunk to whole pixels, so no pixel of the band is left out.
    const QRect innerPixels(QPoint(static_cast<int>(std::ceil(inner.left())), static_cast<int>(std::ceil(inner.top()))),
        QPoint(static_cast<int>(std::floor(inner.right())) - 1, static_cast<int>(std::floor(inner.bottom())) - 1));
    // A QRect's bottom right corner is inclusive, hence the - 1 above: an inner span from 10.3 to
    // 50.7 takes out pixels 11 to 49, those it covers completely.
    return QRegion(outer).subtracted(QRegion(innerPixels));
}

QRectF NotchLayout::listViewport(ExpandedTab tab) const
{
    // The empty rect also switches off the row hits, because it contains no point.
    if (m_state != NotchState::expanded || !m_hasEvents)
        return {};
    return tab == ExpandedTab::feed ? m_section.body : m_section.belowStage;
}

NotchLayout::Hit NotchLayout::hitTest(
    QPointF point, ExpandedTab tab, const EventList& list, double scrollOffset, const QPaintDevice* device) const
{
    if (m_state != NotchState::expanded || !m_shape.contains(point))
        return {};
    for (Control control : {Control::islandsPill, Control::feedPill, Control::hideButton}) {
        if (controlRect({control}, tab, list, scrollOffset, device).contains(point))
            return {control};
    }
    // Rows scrolled partly out of view have buttons reaching past the viewport; this check stops
    // them from being hit there.
    if (!listViewport(tab).contains(point))
        return {};
    for (int row = 0; row < list.rows().size(); ++row) {
        if (inspectRect(row, tab, list, scrollOffset, device).contains(point))
            return {Control::inspectButton, row};
    }
    return {};
}

QRectF NotchLayout::controlRect(
    Hit hit, ExpandedTab tab, const EventList& list, double scrollOffset, const QPaintDevice* device) const
{
    if (m_state != NotchState::expanded)
        return {};
    switch (hit.control) {
    case Control::none:
        return {};
    case Control::islandsPill:
        return m_section.header.islandsPill;
    case Control::feedPill:
        return m_section.header.feedPill;
    case Control::hideButton:
        return m_section.header.hideButton;
    case Control::inspectButton:
        return inspectRect(hit.row, tab, list, scrollOffset, device);
    }
    return {};
}

QRectF NotchLayout::inspectRect(
    int row, ExpandedTab tab, const EventList& list, double scrollOffset, const QPaintDevice* device) const
{
    const QRectF viewport = listViewport(tab);
    // A row index that no longer exists, for instance after the list got shorter, gives an empty
    // rect instead of reading out of range. The result is not clipped to the viewport.
    if (viewport.isEmpty() || row < 0 || row >= list.rows().size())
        return {};
    return list.rows().at(row).layout(list.rowRect(row, viewport, scrollOffset, device), device).inspect;
}

} // namespace tidewick
