#pragma once

// Where the panel's parts sit at rest for one state in one container: the container's outline, which
// takes hover and clicks, the top bar, the expanded section (divider, header, the tabs' bodies, the
// diorama stage and the list under it) and the controls that take clicks before the container does.
// The view builds one whenever the state, the screen's notch, its own width or whether there are
// events changes, and paints, hit-tests, scrolls and places the stage from that one value.

#include "core/NotchGeometry.h"
#include "core/NotchState.h"
#include "views/ContainerGeometry.h"
#include "views/ExpandedHeader.h"
#include "views/ExpandedTab.h"
#include "views/TopNotchBar.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QRegion>

class QPaintDevice;

namespace tidewick {

class EventList;

class NotchLayout
{
public:
    /// The inner controls that take clicks before the container does.
    enum class Control
    {
        none,
        islandsPill,
        feedPill,
        hideButton,
        inspectButton
    };

    /// A control, and for an Inspect button the row it belongs to.
    struct Hit
    {
        Control control = Control::none;
        int row = -1;

        bool operator==(const Hit&) const = default;
    };

    /// The expanded section laid out for a container's left edge and width.
    struct Section
    {
        QRectF area; // everything under the top bar, down to the expanded container's bottom
        QRectF divider;
        ExpandedHeader::Layout header;
        QRectF body;
        QRectF stage;
        QRectF belowStage;
    };

    NotchLayout() = default;

    /// The layout of a panel in `state` on the screen measured in `geometry` whose container rests at
    /// `container`; `hasEvents` says whether the lists show. Text is measured for `device`.
    NotchLayout(NotchState state, const NotchGeometry& geometry, const QRectF& container, bool hasEvents,
        const QPaintDevice* device);

    /// The container at rest in `state`, centred at the top of a view `viewWidth` wide.
    static QRectF restingContainer(NotchState state, const NotchGeometry& geometry, double viewWidth);

    /// The expanded section under the top bar of a container at `container`: at rest it is the
    /// layout's own, while the container's width animates the painting follows it.
    static Section sectionIn(const QRectF& container, const NotchGeometry& geometry, const QPaintDevice* device);

    const QRectF& container() const { return m_container; }
    const ContainerGeometry& containerGeometry() const { return m_geometry; }
    /// The area that reports hover and clicks.
    const QPainterPath& shape() const { return m_shape; }
    const QRectF& bar() const { return m_bar; }
    /// The width the bar leaves free in its middle: the hardware notch, or the mark where there is none.
    double centreWidth() const { return m_centreWidth; }
    const Section& section() const { return m_section; }

    /// Where the bar's words are drawn for `content`, with a pixel to spare: the count and "live" in the
    /// left wing, "Waiting" or the marker and the event's name in the right one.
    QRegion barWordsArea(const TopNotchBar::Content& content, const QPaintDevice* device) const;

    /// The band along the container's outline that its border and the edge of its fill cover, rounded
    /// corners included: all the arrival cue's breathing border changes.
    QRegion borderBand() const;

    /// The scrolled list's viewport in `tab`; empty while no list shows (not expanded, or no events).
    QRectF listViewport(ExpandedTab tab) const;

    /// What takes a click at `point`: a header control, or an Inspect button of `list` as `tab` shows it
    /// scrolled by `scrollOffset`. Nothing outside the shape, and nothing unless expanded.
    Hit hitTest(
        QPointF point, ExpandedTab tab, const EventList& list, double scrollOffset, const QPaintDevice* device) const;

    /// Where `hit` sits for clicks, laid out as in `hitTest`; empty when it is not shown.
    QRectF controlRect(
        Hit hit, ExpandedTab tab, const EventList& list, double scrollOffset, const QPaintDevice* device) const;

private:
    QRectF inspectRect(
        int row, ExpandedTab tab, const EventList& list, double scrollOffset, const QPaintDevice* device) const;

    NotchState m_state = NotchState::idle;
    bool m_hasEvents = false;
    QRectF m_container;
    ContainerGeometry m_geometry;
    QPainterPath m_shape;
    QRectF m_bar;
    double m_centreWidth = 0;
    Section m_section;
};

} // namespace tidewick
