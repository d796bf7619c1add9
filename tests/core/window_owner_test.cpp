// A working window that must stay enabled while the main window is disabled has no parent, yet
// it belongs to the main window for the window system: kept above it, and shown over it on its
// screen, not wherever new windows go.
#include "core/WindowTitles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace torvex {
namespace {

TEST(WindowOwner, AWindowWithoutParentIsShownAboveAndOverTheDisabledMainWindow)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QRect main;
        bool centred; // else pushed back within the screen's free area
    };
    const Case cases[] = {
        {"main window within the screen", {free.topLeft() + QPoint(60, 40), QSize(600, 500)}, true},
        {"main window hanging over the screen's right edge", {free.topRight() + QPoint(-250, 40), QSize(600, 400)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget main;
        main.setGeometry(c.main);
        main.show();
        main.setEnabled(false);
        QWidget window(nullptr, Qt::Window);
        window.resize(400, 200);
        MostroSopra(window, &main);
        ASSERT_TRUE(window.isVisible());
        EXPECT_TRUE(window.isEnabled());
        EXPECT_EQ(window.windowHandle()->transientParent(), main.windowHandle());
        if (c.centred)
            EXPECT_EQ(window.frameGeometry().center(), main.frameGeometry().center());
        else
            EXPECT_EQ(window.frameGeometry().right(), free.right());
        EXPECT_TRUE(free.contains(window.frameGeometry()));

        // Shown again for the next step, it stays where the installer put it.
        const QPoint moved = free.topLeft() + QPoint(7, 9);
        window.move(moved);
        MostroSopra(window, &main);
        EXPECT_EQ(window.pos(), moved);
    }
}

} // namespace
} // namespace torvex
