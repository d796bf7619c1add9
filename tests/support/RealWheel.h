#pragma once
// A wheel turn as the desktop delivers it. The toolkit's test tool sends none, and a wheel
// sent by hand skips the step the platform takes first: the widget under the pointer (or the
// first parent that takes focus so) gets the focus when its policy takes it by wheel.
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>
#include <QWidget>

namespace torvex::test {

// `scatti` notches over the middle of `w`: positive away from the installer (up), negative
// towards him.
inline void realWheel(QWidget* w, int scatti)
{
    const QPoint locale = w->rect().center();
    for (QWidget* f = w; f; f = f->parentWidget()) {
        if (f->isEnabled() && (f->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            f->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (f->isWindow() || f->hasFocus())
            break;
    }
    const QPointF globale = w->mapToGlobal(QPointF(locale));
    QWheelEvent e(QPointF(locale), globale, QPoint(), QPoint(0, 120 * scatti), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// The position a list (its item) or a bar shows.
inline int shownPosition(const QWidget* w)
{
    if (auto* lista = qobject_cast<const QComboBox*>(w))
        return lista->currentIndex();
    return qobject_cast<const QAbstractSlider*>(w)->value();
}

// The wheel turned down, then up twice, over a list or bar (from any position one of the turns
// would move it): true when no turn moved it.
inline bool wheelMovesNothing(QWidget* w)
{
    const int prima = shownPosition(w);
    for (int scatti : {-1, 1, 1}) {
        realWheel(w, scatti);
        if (shownPosition(w) != prima)
            return false;
    }
    return true;
}

} // namespace torvex::test
