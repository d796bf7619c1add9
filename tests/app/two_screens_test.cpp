// A laptop with a desk monitor beside it, the program's main window on the monitor: what the
// program opens comes up there, not in the corner of the laptop's screen. These run on such a
// desktop (the test "app_two_screens") and are skipped on a single screen.
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "core/WindowTitles.h"
#include "support/Dialogs.h"
#include "support/ProgramFolder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct TwoScreens : ::testing::Test {
    test::TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    QScreen* desk = nullptr;
    QWidget main;

    void SetUp() override
    {
        if (QGuiApplication::screens().size() < 2)
            GTEST_SKIP() << "needs a desktop of two monitors";
        settings.ImpostoLingua();
        desk = QGuiApplication::screens().at(1);
        main.setGeometry(QRect(desk->availableGeometry().topLeft() + QPoint(200, 100), QSize(1200, 800)));
        main.show();
        ASSERT_EQ(main.screen(), desk);
    }
};

TEST_F(TwoScreens, TheProgramsBoxComesUpOnTheMainWindowsMonitor)
{
    MessageBox box(settings);
    box.setMainWindow(&main);
    QRect placed;
    test::clickInNextModal("TastoOK", [&](QWidget* modal) { placed = modal->frameGeometry(); });
    box.MostroMessaggio("Text", 48, "Title", 4);
    // The grid measured from the monitor's corner, as it is from the corner of a single screen.
    const QSize W = main.frameGeometry().size();
    EXPECT_EQ(placed.topLeft(), desk->geometry().topLeft() + QPoint(W.width() / 2 - placed.width() / 2,
                                                                     W.height() / 2 - placed.height() / 2));
}

TEST_F(TwoScreens, AWorkingWindowOpensOverTheMainWindowOnItsMonitor)
{
    QWidget window(nullptr, Qt::Window);
    window.resize(400, 200);
    MostroSopra(window, &main);
    EXPECT_EQ(window.screen(), desk);
    EXPECT_EQ(window.frameGeometry().center(), main.frameGeometry().center());
}

} // namespace
} // namespace torvex
