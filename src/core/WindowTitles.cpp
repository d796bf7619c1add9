#include "core/WindowTitles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMainWindow>
#include <QWidget>

#include <algorithm>

namespace torvex {

namespace {
// The title bar's icon, its three buttons and the margins around them, in pixels.
constexpr int SpazioCornice = 140;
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
    if (tipo != QEvent::Show && tipo != QEvent::WindowTitleChange)
        return false;
    auto* finestra = qobject_cast<QWidget*>(oggetto);
    // Dialogs and working windows; not menus, tooltips or the main window, which is large.
    if (!finestra || !finestra->isWindow() || qobject_cast<QMainWindow*>(finestra) ||
        (finestra->windowType() != Qt::Dialog && finestra->windowType() != Qt::Window) ||
        (tipo == QEvent::WindowTitleChange && !finestra->isVisible()))
        return false;
    const int serve = LarghezzaPerTitolo(*finestra);
    if (finestra->minimumWidth() < serve) {
        // A window of fixed size grows to the right, its controls where they were.
        finestra->setMinimumWidth(serve);
        finestra->setMaximumWidth(std::max(finestra->maximumWidth(), serve));
    }
    if (finestra->width() < serve)
        finestra->resize(serve, finestra->height());
    return false;
}

} // namespace torvex
