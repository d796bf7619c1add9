// The calibration window's rpm boxes: what each key does to the text typed so far.
#include "calibration/AutoTar.h"

#include <QApplication>
#include <QClipboard>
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
        Qt::KeyboardModifiers modificatori = Qt::NoModifier;
    } tasti[] = {
        {Qt::Key_Left, {}, "850", 2},          {Qt::Key_Left, {}, "850", 1},
        {Qt::Key_Delete, QString(QChar(0x7F)), "80", 1}, {Qt::Key_9, QStringLiteral("9"), "890", 2},
        {Qt::Key_Minus, QStringLiteral("-"), "890", 2}, {Qt::Key_Period, QStringLiteral("."), "890", 2},
        {Qt::Key_A, QStringLiteral("a"), "890", 2}, {Qt::Key_Home, {}, "890", 0},
        {Qt::Key_End, {}, "890", 3},           {Qt::Key_Backspace, QStringLiteral("\b"), "89", 2},
        {Qt::Key_Right, {}, "89", 2},          {Qt::Key_Space, QStringLiteral(" "), "", 0},
        // The desktop's editing keys, with the control characters they type.
        {Qt::Key_7, QStringLiteral("7"), "7", 1}, {Qt::Key_Z, QString(QChar(0x1A)), "", 0, Qt::ControlModifier},
        {Qt::Key_4, QStringLiteral("4"), "4", 1}, {Qt::Key_A, QString(QChar(0x01)), "4", 1, Qt::ControlModifier},
        {Qt::Key_X, QString(QChar(0x18)), "", 0, Qt::ControlModifier},
    };
    for (const auto& t : tasti) {
        QKeyEvent k(QEvent::KeyPress, t.tasto, t.modificatori, t.testo);
        QApplication::sendEvent(&box, &k);
        EXPECT_EQ(box.text(), QString::fromLatin1(t.dopo)) << t.tasto;
        EXPECT_EQ(box.cursorPosition(), t.cursore) << t.tasto;
    }
    // Pasted, only the digits go in, as typed: F2 and F5 read the text as it stands.
    QApplication::clipboard()->setText(QStringLiteral("-1a2"));
    QKeyEvent incolla(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
    QApplication::sendEvent(&box, &incolla);
    EXPECT_EQ(box.text(), "12");
}

} // namespace
} // namespace torvex
