#include "core/WindowTitles.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace torvex {

namespace {
// The title bar's icon, its three buttons and the margins around them, in pixels.
constexpr int SpazioCornice = 140;
// The width a window was given for its title, kept on the window.
constexpr const char* ProprietaTitolo = "larghezzaTitolo";

// Shrinks a shown top-level window to the free area `libero` and moves it into it.
void DentroLArea(QWidget& finestra, const QRect& libero)
{
    // The frame (title bar, borders) as the window system drew it around the window.
    const QSize cornice = finestra.frameGeometry().size() - finestra.size();
    const QSize massima = libero.size() - cornice;
    if (finestra.width() > massima.width() || finestra.height() > massima.height())
        finestra.resize(finestra.size().boundedTo(massima));
    const QRect esterno = finestra.frameGeometry();
    QPoint posizione = esterno.topLeft();
    posizione.setX(std::max(libero.left(), std::min(posizione.x(), libero.right() + 1 - esterno.width())));
    posizione.setY(std::max(libero.top(), std::min(posizione.y(), libero.bottom() + 1 - esterno.height())));
    if (posizione != esterno.topLeft())
        finestra.move(posizione);
}

bool SulloSchermo(const QWidget* finestra)
{
    return finestra && finestra->isVisible() && finestra->windowType() != Qt::Popup &&
           finestra->windowType() != Qt::ToolTip;
}

// The window the installer is working in: the modal window on top, else the active window,
// else principale; null when none of them is on screen.
QWidget* FinestraInUso(QWidget* principale)
{
    for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow(),
                       principale ? principale->window() : nullptr}) {
        if (SulloSchermo(w))
            return w;
    }
    return nullptr;
}
} // namespace

void DentroLoSchermo(QWidget& finestra)
{
    if (const QScreen* schermo = finestra.screen())
        DentroLArea(finestra, schermo->availableGeometry());
}

PaginaScorrevole::PaginaScorrevole(QWidget* pagina, QWidget* genitore)
    : QScrollArea(genitore)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWidget(pagina);
    viewport()->setAutoFillBackground(false);
    pagina->setAutoFillBackground(false);
}

QSize PaginaScorrevole::sizeHint() const
{
    // The scroll area's own hint is capped at a few dozen characters: the window would open
    // scrolling on a screen that holds the whole page.
    const QWidget* pagina = widget();
    if (!pagina)
        return QScrollArea::sizeHint();
    const int f = 2 * frameWidth();
    return pagina->sizeHint().expandedTo(pagina->minimumSizeHint()) + QSize(f, f);
}

void DichiaroProprietario(QWidget& finestra, const QWidget* sopra)
{
    finestra.winId();
    if (QWindow* w = finestra.windowHandle())
        w->setTransientParent(sopra ? sopra->windowHandle() : nullptr);
}

void SopraLaFinestraInUso(QWidget& box, QWidget* principale)
{
    const QWidget* sopra = FinestraInUso(principale);
    DichiaroProprietario(box, sopra != &box ? sopra : nullptr);
}

void MostroSopra(QWidget& finestra, QWidget* principale)
{
    QWidget* sopra = principale ? principale->window() : nullptr;
    if (!SulloSchermo(sopra) || sopra == &finestra) {
        finestra.show();
        return;
    }
    const bool primaVolta = !finestra.isVisible();
    DichiaroProprietario(finestra, sopra);
    finestra.show();
    // Shown again (the next step of a run), it stays where the installer may have moved it.
    if (!primaVolta)
        return;
    QRect esterno = finestra.frameGeometry();
    esterno.moveCenter(sopra->frameGeometry().center());
    finestra.move(esterno.topLeft());
    if (const QScreen* schermo = sopra->screen())
        DentroLArea(finestra, schermo->availableGeometry());
}

int LarghezzaPerTitolo(const QWidget& finestra)
{
    QFont titolo = finestra.font();
    titolo.setBold(true);
    return QFontMetrics(titolo).horizontalAdvance(finestra.windowTitle()) + SpazioCornice;
}

bool LarghezzaTitoli::eventFilter(QObject* oggetto, QEvent* evento)
{
    const auto tipo = evento->type();
    if (tipo != QEvent::Show && tipo != QEvent::WindowTitleChange && tipo != QEvent::LayoutRequest)
        return false;
    auto* finestra = qobject_cast<QWidget*>(oggetto);
    // Dialogs and working windows; not menus, tooltips or the main window, which is large.
    if (!finestra || !finestra->isWindow() || qobject_cast<QMainWindow*>(finestra) ||
        (finestra->windowType() != Qt::Dialog && finestra->windowType() != Qt::Window) ||
        (tipo != QEvent::Show && !finestra->isVisible()))
        return false;
    // A minimum width set here replaces the one the window's layout would give it: it keeps
    // following the layout, or controls shown later (the offline editor's pages) are squeezed.
    if (tipo == QEvent::LayoutRequest) {
        if (finestra->property(ProprietaTitolo).isValid() && finestra->layout()) {
            const int minimo = std::max(finestra->property(ProprietaTitolo).toInt(),
                                        finestra->layout()->totalMinimumSize().width());
            finestra->setMaximumWidth(std::max(finestra->maximumWidth(), minimo));
            finestra->setMinimumWidth(minimo);
        }
        return false;
    }
    const int serve = LarghezzaPerTitolo(*finestra);
    if (finestra->minimumWidth() < serve) {
        // A window of fixed size grows to the right, its controls where they were.
        finestra->setProperty(ProprietaTitolo, serve);
        const int minimo =
            finestra->layout() ? std::max(serve, finestra->layout()->totalMinimumSize().width()) : serve;
        finestra->setMinimumWidth(minimo);
        finestra->setMaximumWidth(std::max(finestra->maximumWidth(), minimo));
    }
    if (finestra->width() < serve)
        finestra->resize(serve, finestra->height());
    return false;
}

} // namespace torvex
