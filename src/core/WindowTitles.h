#pragma once
// Every window of the program wide enough for its title: the window system cuts a title
// that does not fit beside the title bar's icon and buttons, and several of our dialogs
// are narrow while their titles (menu captions joined, in either language) are long.
#include <QObject>
#include <QScrollArea>

class QWidget;

namespace torvex {

// Keeps a top-level window, as shown, inside its screen's free area (the taskbar left out):
// shrunk to it, down to the window's own minimum size, and moved into it. A window designed
// larger than a laptop's screen, or than a desktop's at 125 or 150 percent scaling, otherwise
// hides its bottom or right edge (the status bar, the lower charts, the last cell columns)
// out of reach.
void DentroLoSchermo(QWidget& finestra);

// A page that scrolls when its window is smaller than the page: a window that holds a page
// wider or taller than a laptop's screen at 125 or 150 percent scaling can then be shrunk to
// the screen without losing the page's far side. While the window is large enough it looks
// and works as the page alone: no frame, no stop of its own for the Tab key, the window's
// background, and it asks for the page's whole size.
class PaginaScorrevole : public QScrollArea {
public:
    explicit PaginaScorrevole(QWidget* pagina, QWidget* genitore = nullptr);
    QSize sizeHint() const override;
};

// Makes a box about to be shown modally, whatever its parent, a box of the window the
// installer is working in for the window system: the modal window on top, else the active
// window, else principale. Kept above the main window only, it would be covered by a click on
// the dialog it blocks. With no window on screen (start-up) it gets no owner: a box owned by a
// hidden window has no taskbar entry to find it by.
void SopraLaFinestraInUso(QWidget& box, QWidget* principale);

// Tells the window system that finestra is a window of sopra (of none: nullptr), before it is
// mapped: some window systems take the owner only then.
void DichiaroProprietario(QWidget& finestra, const QWidget* sopra);

// Shows a working window as a window of principale, also one without a parent on purpose (it
// must stay enabled while the main window is disabled): the window system keeps it above
// principale, minimises and restores it with it, and the first time it is shown it is centred
// over principale, inside principale's screen. Without that a click on the large, disabled main
// window covers it, and it opens wherever the window system puts new windows, on another
// monitor maybe, while the main window waits for it.
void MostroSopra(QWidget& finestra, QWidget* principale);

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
