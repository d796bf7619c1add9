/*
 * Each list stands for one record: the constructor tags it with the record's address, clears its
 * red mark, lets the wheel act only while it has the focus and passes the installer's choices to
 * scelta. Scelgo does the same from code, and leaving the list compares its position with Dato(1).
 */
#include "tuning/ListaScelta.h"

#include "core/Helpers.h"
#include "core/Wheel.h"
#include "model/Parametro.h"
#include "tuning/CasellaValore.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace torvex {

ListaScelta::ListaScelta(Parametro& record, bool soloFrecce, QWidget* parent)
    : QComboBox(parent)
    , record_(record)
    , soloFrecce_(soloFrecce)
{
    setProperty(ProprietaCella, record.Indirizzo);
    ImpostoRosso(this, false);
    WheelOnlyWhenFocused(this);
    connect(this, &QComboBox::activated, this, [this](int indice) {
        if (scelta)
            scelta(indice);
    });
}

void ListaScelta::Scelgo(int indice)
{
    // An index outside the items becomes -1, so scelta receives -1 and never an out-of-range
    // position.
    setCurrentIndex(indice >= 0 && indice < count() ? indice : -1);
    if (scelta)
        scelta(currentIndex());
}

void ListaScelta::Lascio()
{
    if (currentIndex() != ConvertoNumero(record_.Dato[1]))
        ImpostoRosso(this, true);
}

void ListaScelta::keyPressEvent(QKeyEvent* e)
{
    // Ignored so that Esc travels on to the window that holds the list.
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    // Typing would pick an item by its first letter.
    if (soloFrecce_ && !e->text().isEmpty() && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab)
        return;
    QComboBox::keyPressEvent(e);
}

void ListaScelta::focusInEvent(QFocusEvent* e)
{
    QComboBox::focusInEvent(e);
    if (entrata && e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        entrata();
}

void ListaScelta::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    // A window switch or the list's own pop-up takes the focus without the installer leaving the
    // list, so neither marks it red.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        Lascio();
}

} // namespace torvex
