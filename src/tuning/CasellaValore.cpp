/*
 * Value boxes of the tuning pages: a line edit bound to one record that filters typed keys,
 * reformats its figure on leaving and turns red when that figure differs from the record's
 * Dato(1). Entering calls `entrata` and reformats while keeping edits. Leaving reformats with the
 * box's own format, or else the record's, and then calls `uscita`. Free helpers set and read the
 * red state, give a record's range as text and style saved-value labels.
 */
#include "tuning/CasellaValore.h"

#include "core/Colori.h"
#include "core/EditingKeys.h"
#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/Parametro.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QVariant>

namespace torvex {

void ImpostoRosso(QWidget* controllo, bool rosso)
{
    if (!controllo)
        return;
    // The state is kept as a property, so Rosso reads it back without comparing palette colours.
    controllo->setProperty("rosso", rosso);
    QPalette p = controllo->palette();
    const QColor colore = rosso ? QColor(Qt::red) : QColor(Qt::white);
    p.setColor(QPalette::Base, colore);
    p.setColor(QPalette::Window, colore);
    p.setColor(QPalette::Button, colore);
    TestoSuFondoFisso(p, controllo);
    controllo->setPalette(p);
    // A label paints no background unless auto-fill is on, so without this the colour would not
    // show.
    if (qobject_cast<QLabel*>(controllo))
        controllo->setAutoFillBackground(true);
}

bool Rosso(const QWidget* controllo)
{
    return controllo && controllo->property("rosso").toBool();
}

QString IntervalloValori(const Parametro& record)
{
    return TestoIntervallo(record.LimiteMin, record.LimiteMax, record.Formato);
}

void StileSalvato(QLabel* etichetta)
{
    etichetta->setTextFormat(Qt::PlainText);
    etichetta->setAutoFillBackground(true);
    QPalette p = etichetta->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(0, 255, 0));
    etichetta->setPalette(p);
    etichetta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

CasellaValore::CasellaValore(Parametro& record, int indice, int lunghezza, bool decimaleAmmesso,
                             const QString& formato, QWidget* parent)
    : QLineEdit(parent)
    , record_(record)
    , indice_(indice)
    , lunghezza_(lunghezza)
    , decimaleAmmesso_(decimaleAmmesso)
    , formato_(formato)
{
    setMaxLength(lunghezza);
    setAlignment(Qt::AlignRight);
    setProperty(ProprietaCella, record.Indirizzo);
    ImpostoRosso(this, false);
    EditingKeys(this, [this](QChar c) { return Ammesso(c); });
}

void CasellaValore::Entro()
{
    if (entrata)
        entrata(indice_);
    ReformatKeepingEdits(this, text().trimmed());
    // The flag is raised only after reformatting. LascioSeInModifica then runs Lascio once per
    // entry, however many focus-outs follow.
    inModifica_ = true;
}

void CasellaValore::Lascio()
{
    inModifica_ = false;
    const QString formato = formato_.isEmpty() ? record_.Formato : formato_;
    const double v = ConvertoNumero(text());
    // The figure is padded left with spaces, then its last lunghezza_ characters are kept. With
    // length 6, "12.5" becomes "  12.5".
    ReformatKeepingEdits(this, (QString(lunghezza_, u' ') + formatNumber(v, formato)).right(lunghezza_));
    // This only ever sets red. A box whose figure matches again keeps whatever state it already
    // had.
    if (ConvertoNumero(text()) != ConvertoNumero(record_.Dato[1]))
        ImpostoRosso(this, true);
    if (uscita)
        uscita(indice_);
}

void CasellaValore::LascioSeInModifica()
{
    if (inModifica_)
        Lascio();
}

double CasellaValore::Valore() const
{
    return ConvertoNumero(text());
}

QChar CasellaValore::Ammesso(QChar c) const
{
    // A point is accepted only when the box allows decimals and the record's format contains the
    // decimal character.
    return DigitsOrPoint(c, decimaleAmmesso_ && record_.Formato.contains(QChar(CarattereDecimale)));
}

bool CasellaValore::Carattere(QChar c)
{
    const char16_t k = c.unicode();
    // A space empties the box and is swallowed.
    if (k == u' ') {
        clear();
        return false;
    }
    // Backspace (8) passes through unfiltered.
    if (k == 8)
        return true;
    if (k == 13) {
        // Moving focus on Enter is what leaves the box, so Lascio reformats and checks the figure.
        focusNextChild();
        return false;
    }
    return !Ammesso(c).isNull();
}

void CasellaValore::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Coming back to the window is not entering the box.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        Entro();
}

void CasellaValore::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        LascioSeInModifica();
}

void CasellaValore::keyPressEvent(QKeyEvent* e)
{
    // Esc belongs to the window (it closes tables or leaves).
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    const QString testo = e->text();
    // Keys that type nothing (arrows, function keys) are not characters; nor is Delete,
    // although the platform hands it over with the text DEL.
    const bool invio = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if ((testo.isEmpty() && !invio) || e->key() == Qt::Key_Delete) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QChar c = invio ? QChar(13) : testo.front();
    // Enter stops here after Carattere has moved focus, so the line edit never handles it.
    if (!Carattere(c) || c.unicode() == 13)
        return;
    if (PuntoDigitato(c) && c != QChar(CarattereDecimale)) {
        // The box shows the program's own point, whichever key typed it.
        QKeyEvent punto(e->type(), Qt::Key_Period, e->modifiers(), QString(QChar(CarattereDecimale)),
                        e->isAutoRepeat(), ushort(e->count()));
        QLineEdit::keyPressEvent(&punto);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace torvex
