// Shared main of every test binary: a QApplication (offscreen unless a display is there) and
// QStandardPaths' test mode, so no test reads or writes the user's own files.

#include <QApplication>
#include <QStandardPaths>

#include <gmock/gmock.h>

#include <string_view>

int main(int argc, char** argv)
{
    // The build lists the cases of each binary; listing needs no display, bus or application object.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--gtest_list_tests") {
            testing::InitGoogleMock(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
