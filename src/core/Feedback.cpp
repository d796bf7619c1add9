#include "core/Feedback.h"

#include <QApplication>
#include <QCursor>

namespace torvex {

namespace {
// Test seam only: the live ScopedBeepCounter, if any.
ScopedBeepCounter* g_beepCounter = nullptr;
} // namespace

void Beep()
{
    if (g_beepCounter)
        ++g_beepCounter->count_;
    else
        QApplication::beep();
}

void setHourglass(bool on)
{
    // Qt keeps override cursors on a stack; the program's pointer is a plain state, so
    // keep at most one override and never leave one behind.
    const QCursor* current = QGuiApplication::overrideCursor();
    if (on) {
        if (!current)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else if (current->shape() != Qt::WaitCursor)
            QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
        return;
    }
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

bool isHourglass()
{
    const QCursor* current = QGuiApplication::overrideCursor();
    return current && current->shape() == Qt::WaitCursor;
}

ScopedBeepCounter::ScopedBeepCounter()
{
    g_beepCounter = this;
}

ScopedBeepCounter::~ScopedBeepCounter()
{
    if (g_beepCounter == this)
        g_beepCounter = nullptr;
}

} // namespace torvex
