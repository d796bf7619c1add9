#pragma once
// Answers the next modal window from a timer, so a test that makes the program show a
// modal box or dialog never blocks: the action runs once QApplication::activeModalWidget()
// is there (polled every few milliseconds, for at most timeoutMs).
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

namespace torvex::test {

// Runs action on the next modal window. The window is not closed for you.
void onNextModal(std::function<void(QWidget* modal)> action, int timeoutMs = 5000);
// The same for the next modal window with that objectName (e.g. "Messaggio"), while other
// modal windows come and go before it.
void onNextModalNamed(const QString& objectName, std::function<void(QWidget* modal)> action, int timeoutMs = 5000);
// Clicks the button with that objectName (e.g. "TastoYes") in the next modal window; before
// the click, inspect (if given) sees the window as shown.
void clickInNextModal(const QString& buttonName, std::function<void(QWidget* modal)> inspect = {},
                      int timeoutMs = 5000);
// Closes the next modal window by its frame (as the window system's close command does).
void closeNextModal(std::function<void(QWidget* modal)> inspect = {}, int timeoutMs = 5000);

// While it lives, every modal window that shows up is handed to `seen` and then closed: a
// test that expects no window fails on what `seen` recorded instead of hanging in the window.
class ModalCloser {
public:
    explicit ModalCloser(std::function<void(QWidget* modal)> seen);

private:
    QTimer timer_;
};

} // namespace torvex::test
