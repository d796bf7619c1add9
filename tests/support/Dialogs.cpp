/*
 * Polls QApplication::activeModalWidget() every 5 ms so a test can act on a dialog without
 * blocking. onModal does the work for the four helpers: a timer owned by qApp runs the action
 * once, on the first visible modal window the filter accepts, then stops and deletes itself.
 * ModalCloser keeps its own timer running while it lives and closes every modal window it sees.
 */
#include "support/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace torvex::test {

namespace {

void onModal(std::function<bool(const QWidget* modal)> which, std::function<void(QWidget* modal)> action,
             int timeoutMs)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    // Ticks left before giving up, e.g. 5000 ms gives 1001 ticks; it sits in a shared_ptr so the
    // lambda, which is not mutable, can count it down.
    auto left = std::make_shared<int>(timeoutMs / 5 + 1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, left, which, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        // A modal window the filter rejects counts against the timeout just as no window does.
        if (!modal || !modal->isVisible() || !which(modal)) {
            if (--*left > 0)
                return;
            ADD_FAILURE() << "no modal window appeared";
            timer->stop();
            timer->deleteLater();
            return;
        }
        // Stopped before the action, so a tick during an action that runs the event loop cannot
        // hand the same window over again.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

} // namespace

void onNextModal(std::function<void(QWidget* modal)> action, int timeoutMs)
{
    onModal([](const QWidget*) { return true; }, std::move(action), timeoutMs);
}

void onNextModalNamed(const QString& objectName, std::function<void(QWidget* modal)> action, int timeoutMs)
{
    onModal([objectName](const QWidget* modal) { return modal->objectName() == objectName; }, std::move(action),
            timeoutMs);
}

void clickInNextModal(const QString& buttonName, std::function<void(QWidget* modal)> inspect, int timeoutMs)
{
    onNextModal(
        [buttonName, inspect = std::move(inspect)](QWidget* modal) {
            if (inspect)
                inspect(modal);
            // With no button of that name the window is closed instead, so the test still moves
            // on.
            if (auto* b = modal->findChild<QAbstractButton*>(buttonName))
                b->click();
            else
                modal->close();
        },
        timeoutMs);
}

void closeNextModal(std::function<void(QWidget* modal)> inspect, int timeoutMs)
{
    onNextModal(
        [inspect = std::move(inspect)](QWidget* modal) {
            if (inspect)
                inspect(modal);
            modal->close();
        },
        timeoutMs);
}

ModalCloser::ModalCloser(std::function<void(QWidget* modal)> seen)
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, seen = std::move(seen)] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            // `seen` may run the event loop: the same window is not handed over twice.
            timer_.stop();
            // `seen` may destroy the window; the QPointer is null then, and close is skipped.
            const QPointer<QWidget> window(modal);
            seen(modal);
            if (window)
                window->close();
            // Restarted to catch the next modal window.
            timer_.start();
        }
    });
    timer_.start();
}

} // namespace torvex::test
