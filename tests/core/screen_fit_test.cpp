// A window shown larger than its screen, or hanging over its edge, is brought within the
// screen's free area, frame included; one that fits is left where and as large as it was.
#include "core/WindowTitles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace torvex {
namespace {

TEST(ScreenFit, AWindowShownBeyondItsScreenComesWithinIt)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize s = free.size();
    // The frame the window system puts around a window.
    QWidget probe;
    probe.show();
    const QSize f = probe.frameGeometry().size() - probe.size();
    struct Case {
        const char* what;
        QSize size, minimum;
        QPoint at;        // where the frame is put
        QRect wantFrame;  // where the frame ends, from the free area's corner
    };
    const Case cases[] = {
        {"designed larger than the screen", s + QSize(224, 120), {}, {0, 0}, {{0, 0}, s}},
        {"taller only, placed low", {s.width() / 2, s.height() + 50}, {}, {40, 60},
         {{40, 0}, QSize(s.width() / 2 + f.width(), s.height())}},
        {"fits, hanging over the corner", s / 2, {}, {s.width() - 100, s.height() - 100},
         {QPoint(s.width() - s.width() / 2 - f.width(), s.height() - s.height() / 2 - f.height()), s / 2 + f}},
        {"fits where it is", s / 2, {}, {10, 20}, {{10, 20}, s / 2 + f}},
        {"its minimum wider than the screen", s + QSize(100, 0), s + QSize(50, -100), {30, 30},
         {{0, 0}, QSize(s.width() + 50 + f.width(), s.height())}},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.setMinimumSize(c.minimum);
        window.resize(c.size);
        window.move(free.topLeft() + c.at);
        window.show();
        DentroLoSchermo(window);
        EXPECT_EQ(window.frameGeometry(), c.wantFrame.translated(free.topLeft())) << c.what;
    }
}

} // namespace
} // namespace torvex
