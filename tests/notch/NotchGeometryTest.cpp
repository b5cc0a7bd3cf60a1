/*
 * Checks, without opening a window, how panel frames are computed from a screen description, which
 * screen is chosen, when the window model signals a change, and how Qt's y-down coordinates map to
 * the y-up ones used here. Small builders make screen descriptions by hand, and tables of named
 * cases feed them to the calculator, so no real display layout affects the expected numbers. The
 * last test works on process environment variables instead, so a guard object saves them first and
 * puts them back when it goes out of scope.
 */
#include "notch/NotchGeometryCalculator.h"
#include "notch/NotchWindowModel.h"
#include "platform/DisplaySession.h"
#include "platform/ScreenProvider.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace tidewick {

// Google Test finds PrintTo through the argument's namespace, so this overload has to sit in
// tidewick beside Rect to be used in failure messages.
void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
}

} // namespace tidewick

using namespace tidewick;

namespace {

// Leaves the top inset and the two top areas at their defaults, which is what makes the screen
// plain. Frames are y-up: a visible height of 1055 in a frame of 1080, both from y 0, means 25
// points are taken at the top.
ScreenInfo plainScreen(QRectF frame, QRectF visible, QString name = QStringLiteral("plain"))
{
    ScreenInfo screen;
    screen.name = std::move(name);
    screen.frame = frame;
    screen.visibleFrame = visible;
    return screen;
}

// The built-in display of a notched laptop: the housing sits between the two top areas.
ScreenInfo notchedScreen(double leftAreaEnd, double rightAreaStart, double inset = 32)
{
    ScreenInfo screen = plainScreen(QRectF(0, 0, 1512, 982), QRectF(0, 0, 1512, 950), QStringLiteral("built-in"));
    screen.topInset = inset;
    // The housing is never stored; it is the gap between the areas. Ends at 656 and 856 leave a
    // gap 200 wide, and with an inset of 32 both areas start at y 982 - 32 = 950.
    screen.auxiliaryTopLeftArea = QRectF(0, 982 - inset, leftAreaEnd, inset);
    screen.auxiliaryTopRightArea = QRectF(rightAreaStart, 982 - inset, 1512 - rightAreaStart, inset);
    return screen;
}

struct FrameCase
{
    const char* name;
    // Empty stands for no screen at all, where computeGeometry still has to give usable numbers.
    std::optional<ScreenInfo> screen;
    double notchWidth;
    double notchHeight;
    bool hasNotch;
    Rect idle;
    Rect compact;
    Rect expanded;
};

// Keeps failure output down to the case name.
void PrintTo(const FrameCase& c, std::ostream* out)
{
    *out << c.name;
}

class NotchFrames : public testing::TestWithParam<FrameCase>
{ };

// All three frames of a case must share y + height. For the 200 wide notch that is 950 + 32 = 940
// + 42 = 602 + 380 = 982, the top of the screen.
TEST_P(NotchFrames, MeasuresTheScreenAndHangsEveryStateFromOneTopEdge)
{
    const FrameCase& c = GetParam();
    const NotchGeometry geometry = NotchGeometryCalculator::computeGeometry(c.screen);
    EXPECT_EQ(geometry.notchWidth, c.notchWidth);
    EXPECT_EQ(geometry.notchHeight, c.notchHeight);
    EXPECT_EQ(geometry.hasHardwareNotch, c.hasNotch);
    EXPECT_EQ(NotchGeometryCalculator::frame(NotchState::idle, geometry), c.idle);
    EXPECT_EQ(NotchGeometryCalculator::frame(NotchState::compact, geometry), c.compact);
    EXPECT_EQ(NotchGeometryCalculator::frame(NotchState::expanded, geometry), c.expanded);
}

// An inset alone must not count as a notch, so the expected frames equal those of the external
// display.
ScreenInfo insetWithoutAreas()
{
    ScreenInfo screen = plainScreen(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1055));
    screen.topInset = 25;
    return screen;
}

ScreenInfo oddNotch()
{
    // Centred at x = 756 with a housing 187 wide.
    return notchedScreen(662.5, 849.5);
}

// Expected compact frames are 264 wider than the notch; expanded ones are 230 wider but at least
// 410, so a gap of 150, clamped to 160, gives 424 and 410. Without a notch, a screen's frames hang
// 6 below its visible top: 1055 - 6 = 1049 = 1015 + 34. Rounding shows in 756 - 93.5 = 662.5,
// which becomes 663, and in -500.5 - 84 = -584.5, which becomes -585.
INSTANTIATE_TEST_SUITE_P(Cases, NotchFrames,
    testing::Values(FrameCase {"noScreen", std::nullopt, 184, 32, false, {628, 837, 184, 32}, {496, 827, 448, 42},
                        {513, 489, 414, 380}},
        FrameCase {"notched", notchedScreen(656, 856), 200, 32, true, {656, 950, 200, 32}, {524, 940, 464, 42},
            {541, 602, 430, 380}},
        FrameCase {"narrowNotchClampedTo160", notchedScreen(681, 831), 160, 32, true, {676, 950, 160, 32},
            {544, 940, 424, 42}, {551, 602, 410, 380}},
        FrameCase {"externalDisplay", plainScreen(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1055)), 168, 34, false,
            {876, 1015, 168, 34}, {744, 1007, 432, 42}, {755, 669, 410, 380}},
        FrameCase {"tallNotch", notchedScreen(656, 856, 37), 200, 37, true, {656, 945, 200, 37}, {524, 937, 464, 45},
            {541, 602, 430, 380}},
        FrameCase {"oddWidthRoundsHalfAwayFromZero", oddNotch(), 187, 32, true, {663, 950, 187, 32},
            {531, 940, 451, 42}, {548, 602, 417, 380}},
        FrameCase {"insetWithoutAreasIsNoNotch", insetWithoutAreas(), 168, 34, false, {876, 1015, 168, 34},
            {744, 1007, 432, 42}, {755, 669, 410, 380}},
        // A screen left of the primary one has negative x; halves still round away from zero.
        FrameCase {"negativeOrigin", plainScreen(QRectF(-1001, 0, 1001, 800), QRectF(-1001, 0, 1001, 800)), 168, 34,
            false, {-585, 760, 168, 34}, {-717, 752, 432, 42}, {-706, 414, 410, 380}}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(PreferredScreen, TheChosenScreenWhileConnectedThenTheNotchedOneThenThePrimaryThenTheFirst)
{
    const ScreenInfo external = plainScreen(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1055), QStringLiteral("ext"));
    // Starts at x 1920, exactly where the external screen ends, so the two share an edge for the
    // pointer cases.
    const ScreenInfo side
        = plainScreen(QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 1280, 1024), QStringLiteral("side"));
    const ScreenInfo builtIn = notchedScreen(656, 856);
    const PanelScreenChoice primary = PanelScreenChoice::primary();
    const PanelScreenChoice pointer = PanelScreenChoice::pointer();
    const QPointF onSide(2000.5, 500.5);
    const QPointF offEveryScreen(-40.5, 500.5);
    const struct
    {
        const char* name;
        QList<ScreenInfo> screens;
        // An index into this case's screens; it may be absent or, as with 7 for two screens, out
        // of range.
        std::optional<qsizetype> primaryIndex;
        PanelScreenChoice choice;
        // Deliberately at odds with the expected screen in several rows: with a named choice it is
        // (0, 0), on the external screen, while side is expected.
        QPointF pointer;
        std::optional<ScreenInfo> expected;
    } cases[] = {
        {"theNotchedDisplayWinsOverThePrimaryEvenWhenLast", {external, side, builtIn}, 1, primary, onSide, builtIn},
        {"lidClosedThePrimary", {external, side}, 1, primary, onSide, side},
        {"noPrimaryTheFirst", {external, side}, std::nullopt, primary, onSide, external},
        {"aStalePrimaryIndexTheFirst", {external, side}, 7, primary, onSide, external},
        {"noScreenNone", {}, std::nullopt, primary, onSide, std::nullopt},
        {"theNamedScreen", {external, side}, 0, PanelScreenChoice::named(QStringLiteral("side")), {}, side},
        {"aNamedScreenWinsOverTheNotch", {builtIn, side}, 0, PanelScreenChoice::named(QStringLiteral("side")), {},
            side},
        {"aNamedScreenNotConnectedThePrimary", {external, side}, 1, PanelScreenChoice::named(QStringLiteral("old")), {},
            side},
        {"thePointersScreen", {external, side}, 0, pointer, onSide, side},
        // Where two screens meet, the pointer's pixel centre lies on one of them only.
        {"thePointerOnTheFirstPixelOfTheSecondScreen", {external, side}, 0, pointer, QPointF(1920.5, 0.5), side},
        {"aPointerOffEveryScreenThePrimary", {external, side}, 1, pointer, offEveryScreen, side},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotchGeometryCalculator::preferredScreen(c.screens, c.primaryIndex, c.choice, c.pointer), c.expected)
            << c.name;
    }
}

TEST(NotchWindowModel, NotifiesOnlyWhenAFieldChanges)
{
    NotchWindowModel model;
    EXPECT_EQ(model.geometry(), NotchGeometryCalculator::fallbackGeometry());
    // Attached after construction, so the count covers just the setGeometry calls below.
    QSignalSpy changed(&model, &NotchWindowModel::geometryChanged);

    model.setGeometry(NotchGeometryCalculator::fallbackGeometry());
    EXPECT_EQ(changed.count(), 0);

    NotchGeometry other = NotchGeometryCalculator::fallbackGeometry();
    // Half a point in one nested field is enough to count as a change.
    other.visibleFrame.height += 0.5;
    model.setGeometry(other);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.geometry(), other);

    other.hasHardwareNotch = true;
    model.setGeometry(other);
    // The second, equal call must stay silent, so the total goes from 1 to 2 and not to 3.
    model.setGeometry(other);
    EXPECT_EQ(changed.count(), 2);
}

class OffsetPrimaryScreens : public ScreenProvider
{
public:
    QList<ScreenInfo> screens() const override { return {}; }
    std::optional<qsizetype> primaryScreenIndex() const override { return std::nullopt; }
    // An origin that is non-zero on both axes makes a conversion that forgets either offset fail.
    QRectF primaryScreenQtGeometry() const override { return QRectF(100, 50, 1000, 800); }
    QPointF pointerLocation() const override { return {}; }
};

TEST(ScreenSpace, FlipsAboutThePrimaryScreensBottomLeftCorner)
{
    OffsetPrimaryScreens screens;
    // Qt's primary screen spans y 50 ... 850, so its bottom edge is y-up 0 and its top edge y-up 800.
    EXPECT_EQ(screens.fromQtGeometry(QRectF(100, 50, 1000, 800)), QRectF(0, 0, 1000, 800));
    // x is 100 + 10 = 110; y is the bottom edge 850 less 20 and the height 40, giving 790. The
    // next line takes the same rectangle back.
    EXPECT_EQ(screens.toQtGeometry(QRectF(10, 20, 30, 40)), QRect(110, 790, 30, 40));
    EXPECT_EQ(screens.fromQtGeometry(QRectF(110, 790, 30, 40)), QRectF(10, 20, 30, 40));
    EXPECT_EQ(screens.fromQtPoint(QPointF(100, 850)), QPointF(0, 0));
}

// Restores the named variables on scope exit, even if the test returns early. It must be built
// before the first change.
class EnvironmentGuard
{
public:
    explicit EnvironmentGuard(std::initializer_list<const char*> names)
    {
        // Unset is kept apart from set but empty, because the two are restored differently.
        for (const char* name : names)
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    ~EnvironmentGuard()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    // Holds the name pointers without copying, so the names must outlive the guard; string
    // literals do.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

TEST(PreferX11OnWayland, SwitchesToXcbOnlyOnAWaylandSessionWithXWaylandAndNoExplicitChoice)
{
    struct Case
    {
        const char* wayland;
        const char* display;
        const char* platform;
        bool switched;
        const char* platformAfter;
    };
    const Case cases[] = {
        {"wayland-0", ":0", nullptr, true, "xcb"},
        {"wayland-0", nullptr, nullptr, false, nullptr}, // no XWayland: nothing to switch to
        {nullptr, ":0", nullptr, false, nullptr}, // an X11 session already
        {"wayland-0", ":0", "offscreen", false, "offscreen"},
    };
    EnvironmentGuard guard({"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"});
    for (const Case& c : cases) {
        // Null means unset. Each row sets or clears all three variables, so the xcb left behind by
        // the first row cannot leak into the second.
        const auto set = [](const char* name, const char* value) {
            if (value)
                qputenv(name, QByteArray(value));
            else
                qunsetenv(name);
        };
        set("WAYLAND_DISPLAY", c.wayland);
        set("DISPLAY", c.display);
        set("QT_QPA_PLATFORM", c.platform);
        EXPECT_EQ(preferX11OnWayland(), c.switched) << c.wayland << " " << c.display;
        // Null and empty QByteArrays compare equal, so a row with no expected platform matches an
        // unset variable.
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM") : QByteArray(),
            QByteArray(c.platformAfter ? c.platformAfter : ""));
    }
}

} // namespace
