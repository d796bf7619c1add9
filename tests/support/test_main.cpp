#include <QApplication>
#include <gtest/gtest.h>

// Every test binary runs inside one QApplication, so widgets, timers and the serial
// port work; the offscreen platform keeps the tests headless.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
