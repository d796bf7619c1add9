// The calibration window's rpm boxes: what each key does to the text typed so far.
#include "calibration/AutoTar.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace torvex {
namespace {

TEST(CampoGiriKeys, DigitsAndTheEditingKeysPassOtherCharactersDoNot)
{
    CampoGiri box(false, false);
    box.setText(QStringLiteral("850"));
    box.setCursorPosition(3);
    // Each key with the text the platform hands over with it: Delete comes with DEL, the
    // moving keys with none.
    const struct {
        Qt::Key tasto;
        QString testo;
        const char* dopo;
        int cursore;
    } tasti[] = {
        {Qt::Key_Left, {}, "850", 2},          {Qt::Key_Left, {}, "850", 1},
        {Qt::Key_Delete, QString(QChar(0x7F)), "80", 1}, {Qt::Key_9, QStringLiteral("9"), "890", 2},
        {Qt::Key_Minus, QStringLiteral("-"), "890", 2}, {Qt::Key_Period, QStringLiteral("."), "890", 2},
        {Qt::Key_A, QStringLiteral("a"), "890", 2}, {Qt::Key_Home, {}, "890", 0},
        {Qt::Key_End, {}, "890", 3},           {Qt::Key_Backspace, QStringLiteral("\b"), "89", 2},
        {Qt::Key_Right, {}, "89", 2},          {Qt::Key_Space, QStringLiteral(" "), "", 0},
    };
    for (const auto& t : tasti) {
        QKeyEvent k(QEvent::KeyPress, t.tasto, Qt::NoModifier, t.testo);
        QApplication::sendEvent(&box, &k);
        EXPECT_EQ(box.text(), QString::fromLatin1(t.dopo)) << t.tasto;
        EXPECT_EQ(box.cursorPosition(), t.cursore) << t.tasto;
    }
}

} // namespace
} // namespace torvex
