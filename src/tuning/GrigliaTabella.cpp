/*
 * A QTableWidget that Qt never edits; all editing is done by hand. Key presses become characters
 * through Carattere, which rewrites the current cell's text. Leaving a cell, by a change of
 * current cell or a loss of focus, reformats it through Lascio and then calls cellaLasciata. Which
 * cells are editable, which extra characters pass, and what tip a cell shows are asked of the
 * owner's hooks record, carattereAmmesso and punta. Row 0 is a heading row, and ricostruzione_
 * keeps moves and rebuilds made by the program from counting as leaving a cell.
 */
#include "tuning/GrigliaTabella.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/Parametro.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace torvex {

namespace {

// A cell whose tip is asked of its grid when shown, so it follows the ranges of the moment.
class VoceGriglia : public QTableWidgetItem {
public:
    QVariant data(int ruolo) const override
    {
        // The tip is worked out at every query, so it follows the limits at hover time. An empty
        // answer falls back to the item's own tip.
        if (ruolo == Qt::ToolTipRole)
            if (const auto* g = qobject_cast<const GrigliaTabella*>(tableWidget()))
                if (const QString punta = g->Punta(row(), column()); !punta.isEmpty())
                    return punta;
        return QTableWidgetItem::data(ruolo);
    }
};

} // namespace

GrigliaTabella::GrigliaTabella(int colonne, int primaModificabile, Avanzo avanzo, QWidget* parent)
    : QTableWidget(1, colonne, parent)
    , primaModificabile_(primaModificabile)
    , avanzo_(avanzo)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Qt's editors stay off; every text change goes through Carattere.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click never leaves a dragged range selected.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Each column fits eight zeros plus a margin.
    const int larghezza = fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16;
    for (int c = 0; c < colonne; ++c)
        setColumnWidth(c, larghezza);
    // The last two arguments are the previous cell, so it is the cell just left that gets
    // reformatted. A previous cell of -1 (none) is ignored.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int, int, int riga, int colonna) {
        if (!ricostruzione_ && riga >= 0 && colonna >= 0)
            Lascio(riga, colonna);
    });
    // A new table stays hidden and disabled until MostroPresso.
    hide();
    setEnabled(false);
}

QString GrigliaTabella::Testo(int riga, int colonna) const
{
    const QTableWidgetItem* i = item(riga, colonna);
    return i ? i->text() : QString();
}

void GrigliaTabella::ImpostoTesto(int riga, int colonna, const QString& testo)
{
    // Cells out of range are ignored, so callers need not check the row count.
    if (riga < 0 || riga >= rowCount() || colonna < 0 || colonna >= columnCount())
        return;
    QTableWidgetItem* i = item(riga, colonna);
    if (!i) {
        // Cells are created on demand as VoceGriglia, so their tip comes from Punta. They are
        // selectable but never editable by Qt. Row 0 is centred on the button colour as a heading,
        // and data rows are right-aligned.
        i = new VoceGriglia;
        i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        i->setTextAlignment(riga == 0 ? Qt::Alignment(Qt::AlignCenter) : (Qt::AlignRight | Qt::AlignVCenter));
        if (riga == 0)
            i->setBackground(palette().button());
        setItem(riga, colonna, i);
    }
    i->setText(testo);
}

void GrigliaTabella::ImpostoRighe(const QList<QStringList>& righe)
{
    // Rebuilding is no leaving of cells.
    ricostruzione_ = true;
    // Shrinking to the heading row first drops the old data items, so the new rows start empty
    // while row 0 keeps its items.
    setRowCount(1);
    setRowCount(1 + int(righe.size()));
    for (int r = 0; r < righe.size(); ++r)
        for (int c = 0; c < righe[r].size(); ++c)
            ImpostoTesto(r + 1, c, righe[r][c]);
    ricostruzione_ = false;
}

void GrigliaTabella::Cella(int riga, int colonna)
{
    // Without the flag, a move made by the program would run Lascio on the previous cell.
    ricostruzione_ = true;
    setCurrentCell(riga, colonna);
    ricostruzione_ = false;
}

bool GrigliaTabella::Modificabile(int riga, int colonna) const
{
    // A cell is editable only below the heading, from primaModificabile_ onwards, and only when
    // record gives it a record. With no record hook, nothing is editable.
    return riga >= 1 && colonna >= primaModificabile_ && record && record(riga, colonna);
}

QString GrigliaTabella::Punta(int riga, int colonna) const
{
    return punta && Modificabile(riga, colonna) ? punta(riga, colonna) : QString();
}

bool GrigliaTabella::Carattere(QChar c)
{
    const int riga = currentRow();
    const int colonna = currentColumn();
    // Enter is handled before the editable check, so it moves on from read-only cells too.
    if (c.unicode() == 13) {
        Avanti();
        return false;
    }
    if (!Modificabile(riga, colonna))
        return false;
    QString testo = Testo(riga, colonna);
    // Space empties the cell. Digits stop at LunghezzaDato characters. Backspace on an empty cell
    // is refused. Any other character is left to carattereAmmesso.
    if (c == u' ')
        testo.clear();
    else if (c >= u'0' && c <= u'9') {
        if (testo.size() >= LunghezzaDato)
            return false;
        testo += c;
    } else if (c.unicode() == 8) {
        if (testo.isEmpty())
            return false;
        testo.chop(1);
    } else if (carattereAmmesso && carattereAmmesso(c, riga, colonna)) {
        testo += c;
    } else {
        return false;
    }
    ImpostoTesto(riga, colonna, testo);
    return true;
}

void GrigliaTabella::Avanti()
{
    int riga = currentRow();
    int colonna = currentColumn();
    if (riga < 0 || colonna < 0)
        return;
    // LungoRiga moves right, then wraps to column 0 of the next row. The other mode moves down,
    // then to row 1 of the next column, skipping the heading. At the last cell nothing moves. The
    // move fires currentCellChanged, which reformats the cell just left.
    if (avanzo_ == Avanzo::LungoRiga) {
        if (colonna + 1 < columnCount())
            ++colonna;
        else if (riga + 1 < rowCount()) {
            ++riga;
            colonna = 0;
        } else
            return;
    } else {
        if (riga + 1 < rowCount())
            ++riga;
        else if (colonna + 1 < columnCount()) {
            ++colonna;
            riga = 1;
        } else
            return;
    }
    setCurrentCell(riga, colonna);
}

void GrigliaTabella::Lascio(int riga, int colonna)
{
    const Parametro* r = record ? record(riga, colonna) : nullptr;
    if (!r || riga < 1 || colonna < primaModificabile_)
        return;
    const double v = ConvertoNumero(Testo(riga, colonna));
    // For example, with a length of 8 and a formatted "12.5", the text becomes "    12.5",
    // right-aligned. A longer result keeps only its rightmost characters.
    ImpostoTesto(riga, colonna, (QString(LunghezzaDato, u' ') + formatNumber(v, r->Formato)).right(LunghezzaDato));
    if (cellaLasciata)
        cellaLasciata(riga, colonna);
}

void GrigliaTabella::LascioCella()
{
    if (currentRow() >= 0 && currentColumn() >= 0)
        Lascio(currentRow(), currentColumn());
}

int GrigliaTabella::Larghezza() const
{
    // The frame on both sides plus every column's width; no scroll bar is counted, since both are
    // always off.
    int larghezza = 2 * frameWidth();
    for (int c = 0; c < columnCount(); ++c)
        larghezza += columnWidth(c);
    return larghezza;
}

void GrigliaTabella::MostroPresso(const QAbstractButton* tasto, bool destra, bool sopra, bool adattaAltezza)
{
    const int larghezza = Larghezza();
    int altezza = height();
    // adattaAltezza sizes the table to hold every row at row 0's height, plus the frame and 5
    // pixels.
    if (adattaAltezza)
        altezza = rowHeight(0) * rowCount() + 2 * frameWidth() + 5;
    QRect t = tasto->geometry();
    // The button's geometry is in its own parent's coordinates, so it is mapped into this table's
    // parent when the two differ.
    if (tasto->parentWidget() != parentWidget() && parentWidget())
        t.moveTopLeft(tasto->parentWidget()->mapTo(parentWidget(), t.topLeft()));
    // destra aligns the table's right edge with the button's right edge, and sopra aligns its
    // bottom with the button's bottom. Otherwise the table starts at the button's top-left corner.
    int x = destra ? t.right() + 1 - larghezza : t.left();
    int y = sopra ? t.bottom() + 1 - altezza : t.top();
    // Never past the right or bottom edge of what holds it: rows out there could be
    // neither seen nor clicked.
    if (parentWidget()) {
        x = std::min(x, parentWidget()->width() - larghezza);
        y = std::min(y, parentWidget()->height() - altezza);
    }
    // The clamp at 0 comes last, so it wins when the table is larger than its parent.
    setGeometry(std::max(0, x), std::max(0, y), larghezza, altezza);
    setEnabled(true);
    show();
    raise();
}

void GrigliaTabella::Nascondo()
{
    hide();
    setEnabled(false);
}

void GrigliaTabella::keyPressEvent(QKeyEvent* e)
{
    // Esc and the function keys belong to the window.
    const bool invio = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (e->key() == Qt::Key_Escape || (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F35)) {
        // Ignored, the key goes on to the parent widgets.
        e->ignore();
        return;
    }
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        QTableWidget::keyPressEvent(e);
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        Carattere(QChar(8));
        return;
    }
    // Every key with text goes through Carattere, and a refused character is swallowed too. Only
    // keys without text, such as the arrows, reach the table's own handling.
    if (invio || !e->text().isEmpty()) {
        Carattere(invio ? QChar(13) : e->text().front());
        return;
    }
    QTableWidget::keyPressEvent(e);
}

void GrigliaTabella::focusInEvent(QFocusEvent* e)
{
    QTableWidget::focusInEvent(e);
    // Window activation and popups are not counted as entering or leaving, so switching windows
    // neither fires entrata nor reformats the cell.
    if (entrata && e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        entrata();
}

void GrigliaTabella::focusOutEvent(QFocusEvent* e)
{
    QTableWidget::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        LascioCella();
}

} // namespace torvex
