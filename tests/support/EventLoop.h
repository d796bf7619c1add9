#pragma once
// Running the event loop in tests until a condition holds, with a cap instead of a sleep:
// the pseudo-terminal and the widgets talk meanwhile, and tick() stands for the program's
// own processing tick, which tests drive by hand.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace torvex::test {

// True once done() holds; false when capMs pass first.
inline bool processUntil(const std::function<bool()>& done, const std::function<void()>& tick, int capMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > capMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        tick();
    }
    return true;
}

} // namespace torvex::test
