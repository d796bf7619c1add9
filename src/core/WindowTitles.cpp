#include "core/WindowTitles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace torvex {

namespace {
// The title bar's icon, its three buttons and the margins around them, in pixels.
constexpr int SpazioCornice = 140;
// The width a window was given for its title, kept on the window.
constexpr const char* ProprietaTitolo = "larghezzaTitolo";
} // namespace

void DentroLoSchermo(QWidget& finestra)
{
    const QScreen* schermo = finestra.screen();
    if (!schermo)
        return;
    const QRect libero = schermo->availableGeometry();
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
