#include "core/WindowTitles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMainWindow>
#include <QWidget>

#include <algorithm>

namespace torvex {

namespace {
// The title bar's icon, its three buttons and the margins around them, in pixels.
constexpr int SpazioCornice = 140;
// The width a window was given for its title, kept on the window.
constexpr const char* ProprietaTitolo = "larghezzaTitolo";
} // namespace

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
