/*
 * Works out where the title, the two tab pills and the hide button go, and paints them from that
 * result. layout() places the parts from the right edge inward, using text sizes that measures()
 * keeps in one static set for the last DPI asked for. paint() takes a finished Layout, which has
 * to come from a device with the painter's DPI for the texts to fit their rects. title() and
 * pillTitle() serve both measuring and painting, so the two agree on the texts.
 */
#include "views/ExpandedHeader.h"

#include "paint/Shading.h"
#include "views/SymbolPainter.h"
#include "paint/TextStyle.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tidewick {

namespace {

constexpr double kTitleSize = 11.5;
constexpr double kPillTextSize = 9.5;
constexpr double kPillHorizontalPadding = 7;
constexpr double kPillVerticalPadding = 2.5;
constexpr double kPillSpacing = 2;
constexpr double kGroupPadding = 2;
constexpr double kHideSide = 20;
constexpr double kSpacing = 6;

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color)
{
    if (color.alpha() == 0)
        return;
    QPainterPath capsule;
    // Half the height as radius rounds both ends fully: a rect 21 high gets 10.5.
    const double radius = rect.height() / 2.0;
    capsule.addRoundedRect(rect, radius, radius);
    painter.fillPath(capsule, color);
}

// What the layout measures: fixed texts in fixed fonts, so the same on every call for one DPI.
struct Measures
{
    int dpi = 0;
    double titleLineHeight = 0;
    double titleWidth = 0; // the widest title of any tab and theme, so a theme change moves nothing
    double pillLineHeight = 0;
    double islandsWidth = 0;
    double feedWidth = 0;
};

// The layout is asked for on every frame of the panel (hit tests, the stage's place), and shaping the
// pill's emoji loads its colour bitmap each time; measuring once per DPI spares all of that.
const Measures& measures(const QPaintDevice* device)
{
    static Measures cached;
    const int dpi = device ? device->logicalDpiY() : 96;
    // The DPI starts at 0, so the first call measures. A call for another DPI overwrites the
    // single entry, and a reference returned earlier then shows the new sizes.
    if (cached.dpi != dpi) {
        const TextStyle titleStyle(kTitleSize, QFont::DemiBold, Shading::white(1), device);
        const TextStyle pillStyle(kPillTextSize, QFont::DemiBold, Shading::white(1), device);
        cached.dpi = dpi;
        cached.titleLineHeight = titleStyle.lineHeight();
        // The feed's title ignores the theme, so any theme serves here; the loop then raises the
        // width to the widest theme name.
        cached.titleWidth = titleStyle.width(ExpandedHeader::title(ExpandedTab::feed, PlazaTheme::floatingIslands));
        for (PlazaTheme theme : allPlazaThemes())
            cached.titleWidth
                = std::max(cached.titleWidth, titleStyle.width(ExpandedHeader::title(ExpandedTab::diorama, theme)));
        cached.pillLineHeight = pillStyle.lineHeight();
        cached.islandsWidth = pillStyle.width(ExpandedHeader::pillTitle(ExpandedTab::diorama));
        cached.feedWidth = pillStyle.width(ExpandedHeader::pillTitle(ExpandedTab::feed));
    }
    return cached;
}

} // namespace

QString ExpandedHeader::title(ExpandedTab tab, PlazaTheme theme)
{
    return tab == ExpandedTab::diorama ? displayName(theme) : QStringLiteral("Live Feed");
}

QString ExpandedHeader::pillTitle(ExpandedTab tab)
{
    return tab == ExpandedTab::diorama ? QStringLiteral("🏝️ Islands") : QStringLiteral("Feed");
}

QString ExpandedHeader::hideToolTip()
{
    return QStringLiteral("Hide notch panel");
}

ExpandedHeader::Layout ExpandedHeader::layout(double left, double top, double width, const QPaintDevice* device)
{
    const Measures& m = measures(device);
    const double pillHeight = m.pillLineHeight + 2 * kPillVerticalPadding;
    const double groupHeight = pillHeight + 2 * kGroupPadding;
    // With a pill line of 12, a pill is 12 + 5 = 17 high and the group 17 + 4 = 21, which beats
    // the button's 20.
    const double rowHeight = std::max({m.titleLineHeight, groupHeight, kHideSide});

    Layout layout;
    layout.row = QRectF(left + sidePadding, top + topPadding, std::max(0.0, width - 2 * sidePadding), rowHeight);
    const double cy = layout.row.center().y();

    layout.hideButton = QRectF(layout.row.right() - kHideSide, cy - kHideSide / 2, kHideSide, kHideSide);
    const double feedWidth = m.feedWidth + 2 * kPillHorizontalPadding;
    const double islandsWidth = m.islandsWidth + 2 * kPillHorizontalPadding;
    const double groupWidth = islandsWidth + kPillSpacing + feedWidth + 2 * kGroupPadding;
    // With left 0 and width 400 the row spans 14 to 386, the button starts at 366 and the group
    // ends at 360. The group's width is not limited, so in a very narrow section it runs past the
    // row's left edge while the title shrinks to nothing.
    layout.pillGroup
        = QRectF(layout.hideButton.left() - kSpacing - groupWidth, cy - groupHeight / 2, groupWidth, groupHeight);
    layout.islandsPill = QRectF(layout.pillGroup.left() + kGroupPadding, cy - pillHeight / 2, islandsWidth, pillHeight);
    layout.feedPill = QRectF(layout.islandsPill.right() + kPillSpacing, cy - pillHeight / 2, feedWidth, pillHeight);

    // The title keeps one line and gives way to the pills (the spacer keeps at least 4 between them).
    const double titleRoom = std::max(0.0, layout.pillGroup.left() - kSpacing - 4 - kSpacing - layout.row.left());
    // With the group starting at 252 and the row at 14, the room is 252 - 16 - 14 = 222. The cap
    // is the widest title, not the current one, so this rect is the same for both tabs.
    const double titleWidth = std::min(titleRoom, m.titleWidth);
    layout.title = QRectF(layout.row.left(), cy - m.titleLineHeight / 2, titleWidth, m.titleLineHeight);
    return layout;
}

void ExpandedHeader::paint(QPainter& painter, const Layout& layout, double feedAmount, PlazaTheme theme)
{
    const double feed = std::clamp(feedAmount, 0.0, 1.0);
    const QPaintDevice* device = painter.device();
    const double cy = layout.row.center().y();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Title: the two tabs' titles blend while the selection moves.
    for (ExpandedTab tab : {ExpandedTab::diorama, ExpandedTab::feed}) {
        // The two opacities add up to 1: a feed of 0.25 draws the diorama title at 0.75 and the
        // feed title at 0.25, both from the same left edge.
        const double opacity = tab == ExpandedTab::feed ? feed : 1.0 - feed;
        if (opacity <= 0)
            continue;
        const TextStyle style(kTitleSize, QFont::DemiBold, Shading::white(opacity), device);
        style.draw(
            painter, layout.title.left(), cy, style.elided(title(tab, theme), layout.title.width(), Qt::ElideRight));
    }

    fillCapsule(painter, layout.pillGroup, Shading::white(0.08));
    for (ExpandedTab tab : {ExpandedTab::diorama, ExpandedTab::feed}) {
        const double selected = tab == ExpandedTab::feed ? feed : 1.0 - feed;
        const QRectF pill = tab == ExpandedTab::feed ? layout.feedPill : layout.islandsPill;
        fillCapsule(painter, pill, Shading::white(selected));
        // The label darkens by the same amount as its capsule turns white, so it stays readable on
        // the selected pill.
        const TextStyle style(
            kPillTextSize, QFont::DemiBold, Shading::mix(Shading::white(0.68), QColor(Qt::black), selected), device);
        style.draw(painter, pill.left() + kPillHorizontalPadding, pill.center().y(), pillTitle(tab));
    }

    // Without this the circle would be outlined with whatever pen is current.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Shading::white(0.08));
    painter.drawEllipse(layout.hideButton);
    SymbolPainter::paint(painter, QStringLiteral("xmark"), 10, Shading::white(0.6), layout.hideButton);
    painter.restore();
}

} // namespace tidewick
