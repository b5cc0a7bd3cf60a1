// The settings window's looks that a person can fail to read: the filled buttons' text against their
// fill, and the landmark picker's words next to their emoji.

#include "settings_ui/Look.h"
#include "settings_ui/ProminentButton.h"
#include "settings_ui/SettingsLabels.h"

#include "core/AppLandmarkStyle.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QStyle>

#include <gtest/gtest.h>

#include <string>

namespace tidewick::test {

namespace {

TEST(LookTest, ContrastRatioFollowsTheWcagFormula)
{
    EXPECT_DOUBLE_EQ(Look::contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(Look::contrastRatio(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(Look::contrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0);
    // A mid grey just passes on white: the usual example of the AA threshold.
    EXPECT_NEAR(Look::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

QPalette withHighlight(QPalette palette, const QColor& highlight, const QColor& text)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, text);
    }
    return palette;
}

// The filled buttons (connect, import, Done) as painted, at rest, hovered and pressed, under the palettes
// they meet: the style's own, a dark desktop's, and accents too light or too dark for the text the desktop
// pairs them with.
TEST(LookTest, FilledButtonTextMeetsAaContrastInEveryPalette)
{
    const QPalette standard = QApplication::style()->standardPalette();
    struct Case
    {
        const char* name;
        QPalette palette;
    };
    const Case cases[] = {
        {"the style's own", standard},
        {"a dark desktop's", withHighlight(standard, QColor(0x2A, 0x82, 0xDA), Qt::white)},
        {"a pale accent under white", withHighlight(standard, QColor(0x9E, 0xCB, 0xFF), Qt::white)},
        {"a pale accent under black", withHighlight(standard, QColor(0xFF, 0xD5, 0x4A), Qt::black)},
        {"a dark accent under near-black", withHighlight(standard, QColor(0x1A, 0x3A, 0x6E), QColor(0x20, 0x20, 0x20))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProminentButton button(QStringLiteral("Import from PostHog"));
        button.setPalette(c.palette);
        button.resize(button.sizeHint());
        // A pixel the person sees just left of the text, painted for real.
        const QImage painted = button.grab().toImage();
        const QColor fill = painted.pixelColor(2, painted.height() / 2);
        const QColor text = ProminentButton::textColor(c.palette, QPalette::Inactive);
        EXPECT_EQ(fill.rgb(), ProminentButton::fillColor(c.palette, QPalette::Inactive, false, false).rgb());
        EXPECT_EQ(text, c.palette.color(QPalette::Inactive, QPalette::HighlightedText)) << "the text colour changed";
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            for (const bool hovered : {false, true}) {
                for (const bool pressed : {false, true}) {
                    const QColor shade = ProminentButton::fillColor(c.palette, group, hovered, pressed);
                    EXPECT_GE(Look::contrastRatio(shade, ProminentButton::textColor(c.palette, group)),
                        Look::minimumTextContrast)
                        << shade.name().toStdString() << (hovered ? " hovered" : "") << (pressed ? " pressed" : "");
                }
            }
            // Still the desktop's accent: only its lightness moved.
            const QColor accent = c.palette.color(group, QPalette::Highlight);
            EXPECT_NEAR(ProminentButton::fillColor(c.palette, group, false, false).hslHueF(), accent.hslHueF(), 0.02);
        }
    }
}

TEST(LookTest, AnAccentThatAlreadyReadsIsKept)
{
    const QColor accent(0x1C, 0x5D, 0x99);
    ASSERT_GE(Look::contrastRatio(accent, Qt::white), Look::minimumTextContrast);
    EXPECT_EQ(Look::readableFill(accent, Qt::white), accent);
}

// The picker's words are spaced by the text face, not by the colour emoji face that supplies only the emoji.
TEST(LookTest, LandmarkTextKeepsTheTextFacesSpacing)
{
    const QFont text = QApplication::font();
    const QFontMetricsF plain(text);
    const QFontMetricsF picker(Look::textWithEmojiFont(text));
    for (const AppLandmarkStyle landmark : allAppLandmarkStyles()) {
        const QString words = QStringLiteral(" ") + SettingsLabels::landmarkName(landmark);
        EXPECT_DOUBLE_EQ(picker.horizontalAdvance(words), plain.horizontalAdvance(words)) << words.toStdString();
    }
    // The emoji still come from the colour face, which is the only one here that has them.
    const QFontMetricsF emojiOnly(Look::emojiFont(text));
    const QString emoji = landmarkEmoji(AppLandmarkStyle::studio);
    EXPECT_DOUBLE_EQ(picker.horizontalAdvance(emoji), emojiOnly.horizontalAdvance(emoji));
}

} // namespace

} // namespace tidewick::test
