// The raw values are persisted and sent on the wire, and new islands pick accents and landmarks by
// position, so names and order are pinned here.

#include "core/AppAccentColor.h"
#include "core/AppLandmarkStyle.h"
#include "core/PanelScreenChoice.h"
#include "core/PlazaTheme.h"
#include "core/PostHogHost.h"

#include "core/CorePrinters.h"

#include <gtest/gtest.h>

using namespace tidewick;

namespace {

// Every case in declaration order maps to its raw value and back; the case list is that order.
template <typename Enum, typename FromRaw>
void expectRawValues(const QList<Enum>& all, const QStringList& raws, FromRaw fromRaw)
{
    // The loop uses one index for both lists, so unequal lengths must stop here. The assertion
    // leaves only this helper; the calling test goes on to its next enum.
    ASSERT_EQ(all.size(), raws.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(rawValue(all[i]), raws[i]);
        EXPECT_EQ(fromRaw(raws[i]), std::optional<Enum>(all[i])) << raws[i].toStdString();
        // The enumerator's number must equal its place in the list: mint is the third accent, so
        // it must be 2. Inserting or moving a case breaks this even if its raw value is right.
        EXPECT_EQ(static_cast<qsizetype>(all[i]), i) << "list order differs from declaration order";
    }
}

} // namespace

TEST(Enumerations, RawValuesInDeclarationOrder)
{
    // The raw texts are written out here, so a renamed value fails the test. The reading function
    // is passed in because its name differs for each enum, while rawValue is chosen by overload.
    expectRawValues(allPostHogHosts(), {QStringLiteral("us.posthog.com"), QStringLiteral("eu.posthog.com")},
        postHogHostFromRawValue);
    expectRawValues(allPlazaThemes(), {QStringLiteral("street"), QStringLiteral("islands"), QStringLiteral("cafe")},
        plazaThemeFromRawValue);
    expectRawValues(allAppAccentColors(),
        {QStringLiteral("coral"), QStringLiteral("indigo"), QStringLiteral("mint"), QStringLiteral("amber"),
            QStringLiteral("sky"), QStringLiteral("rose")},
        appAccentColorFromRawValue);
    expectRawValues(allAppLandmarkStyles(),
        {QStringLiteral("bookshop"), QStringLiteral("observatory"), QStringLiteral("studio"), QStringLiteral("arcade"),
            QStringLiteral("rocket")},
        appLandmarkStyleFromRawValue);
}

TEST(Enumerations, NearMissesGiveNoValue)
{
    // Matching is exact: a different case, a trailing space, a scheme in front or a mere prefix of
    // a known host gives no value, and so does an empty string.
    const QStringList hosts = {QString(), QStringLiteral("US.posthog.com"), QStringLiteral("us.posthog.com "),
        QStringLiteral("https://us.posthog.com"), QStringLiteral("app.posthog.com"), QStringLiteral("us")};
    for (const QString& raw : hosts)
        EXPECT_EQ(postHogHostFromRawValue(raw), std::nullopt) << raw.toStdString();

    EXPECT_EQ(plazaThemeFromRawValue(QStringLiteral("shopStreet")), std::nullopt);
    EXPECT_EQ(plazaThemeFromRawValue(QStringLiteral("Street")), std::nullopt);
    EXPECT_EQ(appAccentColorFromRawValue(QStringLiteral("Coral")), std::nullopt);
    EXPECT_EQ(appAccentColorFromRawValue(QString()), std::nullopt);
    // Input is not trimmed, so a line ending left on a stored value makes it unknown.
    EXPECT_EQ(appLandmarkStyleFromRawValue(QStringLiteral("rocket\n")), std::nullopt);
}

TEST(Enumerations, APanelScreenChoiceReadsBackAsStoredAndAnythingElseAsThePrimaryScreen)
{
    // Two choices are bare words and the third is the prefix "named:" followed by the screen's
    // name. Only the first colon separates, so "named:DP-2:1 left" reads back as the name "DP-2:1
    // left".
    const struct
    {
        PanelScreenChoice choice;
        const char* raw;
    } roundTrips[] = {
        {PanelScreenChoice::primary(), "primary"},
        {PanelScreenChoice::pointer(), "pointer"},
        {PanelScreenChoice::named(QStringLiteral("HDMI-1")), "named:HDMI-1"},
        // The window system names screens; whatever it says is the name, colons and spaces included.
        {PanelScreenChoice::named(QStringLiteral("DP-2:1 left")), "named:DP-2:1 left"},
    };
    for (const auto& row : roundTrips) {
        EXPECT_EQ(rawValue(row.choice), QString::fromUtf8(row.raw));
        EXPECT_EQ(panelScreenChoiceFromRawValue(QString::fromUtf8(row.raw)), row.choice) << row.raw;
    }
    // A blank name becomes the primary choice as soon as it is built, which agrees with how the
    // stored text "named: " is read below.
    EXPECT_EQ(PanelScreenChoice::named(QStringLiteral("  ")), PanelScreenChoice::primary());
    // Unlike the enum readers above, this one has no empty result: text it does not know,
    // including a wrong case or a trailing space, falls back to the primary screen.
    for (const char* raw : {"", "Primary", "pointer ", "named:", "named: ", "screen:HDMI-1"})
        EXPECT_EQ(panelScreenChoiceFromRawValue(QString::fromUtf8(raw)), PanelScreenChoice::primary()) << raw;
}

TEST(Enumerations, AccentColoursAreOpaqueSrgbFromTheTable)
{
    struct Row
    {
        AppAccentColor accent;
        float color[3];
        float roofShadow[3];
    };
    // Each row holds red, green and blue from 0 to 1, first for the accent and then for its darker
    // roof shadow. A new accent needs a row here, since the loop visits only these rows.
    const Row rows[] = {
        {AppAccentColor::coral, {1.00f, 0.49f, 0.42f}, {0.76f, 0.30f, 0.28f}},
        {AppAccentColor::indigo, {0.52f, 0.56f, 1.00f}, {0.34f, 0.36f, 0.76f}},
        {AppAccentColor::mint, {0.34f, 0.90f, 0.64f}, {0.18f, 0.64f, 0.44f}},
        {AppAccentColor::amber, {1.00f, 0.74f, 0.30f}, {0.78f, 0.52f, 0.16f}},
        {AppAccentColor::sky, {0.38f, 0.78f, 1.00f}, {0.20f, 0.54f, 0.80f}},
        {AppAccentColor::rose, {0.98f, 0.50f, 0.72f}, {0.76f, 0.30f, 0.52f}},
    };
    // QColor keeps 16 bits per component.
    constexpr double tolerance = 1.0 / 65535;
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.accent).toStdString());
        const QColor c = color(row.accent);
        const QColor shadow = roofShadow(row.accent);
        // The component getters convert from other colour models, so they would not reveal a
        // colour stored as, say, HSV; the model is checked by itself.
        EXPECT_EQ(c.spec(), QColor::Rgb);
        // A stored component is a whole number of steps: 0.49 is 32112.15 steps of 1/65535 and is
        // kept as 32112, so it reads back slightly low but well within one step.
        EXPECT_NEAR(c.redF(), row.color[0], tolerance);
        EXPECT_NEAR(c.greenF(), row.color[1], tolerance);
        EXPECT_NEAR(c.blueF(), row.color[2], tolerance);
        // Full opacity is the top step, 65535 of 65535, and reads back as exactly 1, so no
        // tolerance is needed.
        EXPECT_EQ(c.alphaF(), 1.0f);
        EXPECT_NEAR(shadow.redF(), row.roofShadow[0], tolerance);
        EXPECT_NEAR(shadow.greenF(), row.roofShadow[1], tolerance);
        EXPECT_NEAR(shadow.blueF(), row.roofShadow[2], tolerance);
        EXPECT_EQ(shadow.alphaF(), 1.0f);
    }
}
