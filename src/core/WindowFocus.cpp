/*
 * Remembers, at each focus change, the control last focused in each window. When a window is
 * enabled again, visible and with no focus widget, the filter refocuses that control, or else the
 * first non-button Tab stop of the window's focus chain.
 */
#include "core/WindowFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace torvex {

namespace {

QWidget* PrimoControllo(QWidget* finestra)
{
    // The chain is circular, so the walk ends back at the window; it skips controls of other
    // windows and those with a focus proxy.
    for (QWidget* c = finestra->nextInFocusChain(); c != finestra; c = c->nextInFocusChain()) {
        if (c->window() == finestra && c->isVisibleTo(finestra) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) &&
            !c->focusProxy() && !qobject_cast<QAbstractButton*>(c))
            return c;
    }
    return nullptr;
}

} // namespace

FuocoFinestre::FuocoFinestre()
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* ora) {
        if (!ora)
            return;
        // Forget the windows that are gone, so the table does not grow over a long day.
        for (auto it = ultimo_.begin(); it != ultimo_.end();)
            it = it.value().isNull() ? ultimo_.erase(it) : std::next(it);
        ultimo_[ora->window()] = ora;
    });
}

bool FuocoFinestre::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (evento->type() != QEvent::EnabledChange)
        return false;
    auto* finestra = qobject_cast<QWidget*>(oggetto);
    if (!finestra || !finestra->isWindow() || !finestra->isEnabled() || !finestra->isVisible() ||
        finestra->focusWidget())
        return false;
    const QPointer<QWidget> ultimo = ultimo_.value(finestra);
    // Rechecked, since the control may have moved to another window, been hidden or been disabled
    // in the meantime.
    if (ultimo && ultimo->window() == finestra && ultimo->isVisibleTo(finestra) && ultimo->isEnabled() &&
        ultimo->focusPolicy() != Qt::NoFocus)
        ultimo->setFocus(Qt::OtherFocusReason);
    else if (QWidget* primo = PrimoControllo(finestra))
        primo->setFocus(Qt::TabFocusReason);
    // Never consumes the event.
    return false;
}

} // namespace torvex
