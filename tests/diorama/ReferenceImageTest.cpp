// One picture per theme at a fixed time, compared with the reference image kept next to this file, so
// whatever the probes do not look at cannot change unnoticed. Rendering is deterministic: fixed time,
// fixed seeds, the DejaVu Sans typeface, colour emoji from Noto Color Emoji.
//
// After an intended change of the look, regenerate the references with
//   TIDEWICK_UPDATE_REFERENCES=1 build-DIR/tests/diorama/test_diorama --gtest_filter='ReferenceImage*'
// and look at the new PNGs before committing them.

#include "DioramaFixture.h"

#include "diorama/PlazaStageLayout.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tidewick::test {
namespace {

class ReferenceImage : public testing::TestWithParam<const char*>
{ };

QString referencePath(const QString& name)
{
    return QStringLiteral(TIDEWICK_DIORAMA_REFERENCE_DIR "/") + name + QStringLiteral(".png");
}

PlazaFrame referenceFrame(const QString& name)
{
    if (name == QLatin1String("islands-empty")) {
        return PlazaStageLayout::frame(PlazaTheme::floatingIslands,
            {app(QStringLiteral("a"), AppAccentColor::rose, AppLandmarkStyle::studio)}, {}, std::nullopt,
            QSizeF(372, 176), fixedNow(), testMetrics());
    }
    return sampleFrame(*plazaThemeFromRawValue(name));
}

TEST_P(ReferenceImage, LooksAsBefore)
{
    const QString name = QString::fromLatin1(GetParam());
    // One pixel per point keeps the files small; the probes look at the denser pictures.
    const QImage actual = renderFrame(referenceFrame(name), 1);
    const QString path = referencePath(name);
    if (qEnvironmentVariableIntValue("TIDEWICK_UPDATE_REFERENCES") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(actual.save(path, "PNG", 0)) << path.toStdString(); // the smallest file
        GTEST_SKIP() << "wrote " << path.toStdString();
    }
    const QImage expected(path);
    ASSERT_FALSE(expected.isNull()) << "missing " << path.toStdString() << "; see the comment at the top of this file";
    const ImageDifference d = difference(expected, actual, 32);
    ASSERT_TRUE(d.sameSize);
    EXPECT_LT(d.meanLevels, 0.5) << name.toStdString();
    EXPECT_LT(d.shareBeyond, 0.003) << name.toStdString() << ": max " << d.maxLevels;
}

INSTANTIATE_TEST_SUITE_P(Themes, ReferenceImage, testing::Values("islands", "street", "cafe", "islands-empty"),
    [](const testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace tidewick::test
