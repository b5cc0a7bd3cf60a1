// The typeface and single lines of text that the panel and the stage's overlays share.

#include "paint/TextLine.h"
#include "paint/TextStyle.h"
#include "paint/Typeface.h"

#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace tidewick::test {
namespace {

TEST(Typeface, TheDesktopsFontLeadsAndEmojiOnlyFillIn)
{
    // An alias such as "Sans Serif" must not let the emoji font take the text's spaces and digits.
    for (const Typeface::Design design : {Typeface::Design::standard, Typeface::Design::monospaced}) {
        // The null device stands for a font asked for without knowing where it will be painted.
        const QFont font = Typeface().font(9, QFont::DemiBold, nullptr, design);
        // QFontInfo reports the font actually matched, while families() lists what was asked for.
        // The first check covers the match, the second the emoji font's place at the end of the
        // list.
        EXPECT_NE(QFontInfo(font).family(), QStringLiteral("Noto Color Emoji"));
        EXPECT_EQ(font.families().last(), QStringLiteral("Noto Color Emoji"));
    }
    // A family named by the caller must be the one matched, so this needs DejaVu Sans installed.
    EXPECT_EQ(QFontInfo(Typeface(QStringLiteral("DejaVu Sans")).font(9, QFont::Normal)).family(),
        QStringLiteral("DejaVu Sans"));
    // Fractional sizes stay exact on a 96 dpi device.
    EXPECT_DOUBLE_EQ(Typeface().font(10.5, QFont::Normal).pointSizeF() * 96.0 / 72.0, 10.5);
}

TEST(Typeface, PlainScreensGetLightHintingDenseOnesNone)
{
    struct Case
    {
        double pixelRatio;
        QFont::HintingPreference hinting;
    };
    // The ratios close in on the switch: 1.49 still gets vertical hinting, 1.5 no longer does.
    for (const Case& c : {Case {1.0, QFont::PreferVerticalHinting}, Case {1.25, QFont::PreferVerticalHinting},
             Case {1.49, QFont::PreferVerticalHinting}, Case {1.5, QFont::PreferNoHinting},
             Case {2.0, QFont::PreferNoHinting}}) {
        SCOPED_TRACE(c.pixelRatio);
        // Nothing is painted here; the image only carries its pixel ratio to the font request.
        QImage target(8, 8, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(c.pixelRatio);
        EXPECT_EQ(Typeface().font(9, QFont::Normal, &target).hintingPreference(), c.hinting);
    }
    EXPECT_EQ(Typeface().font(9, QFont::Normal).hintingPreference(), QFont::PreferNoHinting)
        << "without a device the density is unknown";
}

TEST(TextLine, ALineIsCutToItsRoomWithAnEllipsisOrLeftWhole)
{
    const TextStyle style(Typeface(QStringLiteral("DejaVu Sans")).font(9, QFont::DemiBold), Qt::white);
    const QString name = QStringLiteral("A rather long island name");
    const TextLine whole(name, style);
    EXPECT_EQ(whole.text(), name);
    EXPECT_DOUBLE_EQ(whole.width(), style.width(name));

    // Half the full width forces a cut. The result must fit that room yet fill more than half of
    // it, so dropping nearly all the text would fail too.
    const TextLine cut(name, style, whole.width() / 2);
    EXPECT_TRUE(cut.text().endsWith(QChar(0x2026)));
    EXPECT_LE(cut.width(), whole.width() / 2);
    EXPECT_GT(cut.width(), whole.width() / 4);

    // Room of exactly the line's own width is enough: the comparison must not cut a line that just
    // fits.
    EXPECT_EQ(TextLine(name, style, whole.width()).text(), name);
    EXPECT_TRUE(TextLine(name, style, 1).text().isEmpty()) << "not even the ellipsis fits";
}

} // namespace
} // namespace tidewick::test
