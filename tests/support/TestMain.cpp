#include <gtest/gtest.h>

#ifdef RAVELIN_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
#ifdef _WIN32
        // Qt's offscreen platform knows no fonts on Windows, so a PDF painted there would
        // hold no characters; the minimal one can be given the system's.
        qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
#else
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    }
    TestApplication app(argc, argv);
    // Makes an unrecorded ProcessExit::now fail the test instead of ending it quietly.
    app.setProperty("ravelinTest", true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
