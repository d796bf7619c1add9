#pragma once
// Every window of the program wide enough for its title: the window system cuts a title
// that does not fit beside the title bar's icon and buttons, and several of our dialogs
// are narrow while their titles (menu captions joined, in either language) are long.
#include <QObject>

class QWidget;

namespace torvex {

// The width a window needs for its title: the title in the bold title font plus room for
// the title bar's icon and buttons.
int LarghezzaPerTitolo(const QWidget& finestra);

// Installed on the application: each dialog or working window that is shown, or retitled
// while shown, is made at least LarghezzaPerTitolo wide, and never narrower afterwards; a
// window with a layout stays as wide as its layout needs as its controls change.
class LarghezzaTitoli : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
};

} // namespace torvex
