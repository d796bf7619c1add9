#pragma once
// The pop-up tables of the tuning pages: a grid whose row 0 holds the column headings and
// whose value cells are edited in place. Typing works on the current cell: Space empties
// it, digits are appended up to 8 characters, Backspace removes the last one, Enter moves
// on (along the row, or down the column); leaving a value cell writes its number back with
// the format of the record it stands for, right-aligned in 8 characters. No range is
// checked here: the page's check reads the cells.
//
// Cells are addressed as the pages count them: (row, column) from 0, row 0 the headings.
#include <QStringList>
#include <QTableWidget>
#include <functional>

class QAbstractButton;

namespace torvex {

struct Parametro;

class GrigliaTabella : public QTableWidget {
    Q_OBJECT
public:
    enum class Avanzo { LungoRiga, GiuColonna };

    // colonne: columns including column 0; primaModificabile: the first column that takes
    // typing (a twin showing stored values takes none: pass colonne).
    GrigliaTabella(int colonne, int primaModificabile, Avanzo avanzo, QWidget* parent);

    QString Testo(int riga, int colonna) const;
    void ImpostoTesto(int riga, int colonna, const QString& testo);
    // Rows including the heading row (at least 1).
    int Righe() const { return rowCount(); }
    // Empties the grid to its heading row, then appends the rows given (one text per column).
    void ImpostoRighe(const QList<QStringList>& righe);

    // The record a value cell stands for (its Formato); null for a cell that is no value cell.
    std::function<const Parametro*(int riga, int colonna)> record;
    // A character other than digits the current cell accepts ("-" or the decimal point).
    std::function<bool(QChar c, int riga, int colonna)> carattereAmmesso;
    // After a value cell was left and reformatted.
    std::function<void(int riga, int colonna)> cellaLasciata;
    // The grid received the focus.
    std::function<void()> entrata;
    // The tip of a value cell that takes typing: what it takes, as a value box's tip says it.
    std::function<QString(int riga, int colonna)> punta;

    // The tip of (riga, colonna) as shown: punta's for a value cell that takes typing, none for
    // any other.
    QString Punta(int riga, int colonna) const;
    // A value cell that takes typing.
    bool Modificabile(int riga, int colonna) const;

    // One typed character on the current cell (13 = Enter). True when it changed the text.
    bool Carattere(QChar c);
    // Leaving the current cell (also when the grid loses the focus).
    void LascioCella();
    // Makes (riga, colonna) the current cell without leaving the one before.
    void Cella(int riga, int colonna);

    // Shown over the page with its height fitted to its rows: with `destra` its right edge on
    // the button's right edge, otherwise its left edge on the button's left edge; its bottom on
    // the button's bottom (sopra false: its top on the button's top), moved in as far as it
    // takes to stay inside what holds it. Enabled and raised.
    void MostroPresso(const QAbstractButton* tasto, bool destra, bool sopra = true, bool adattaAltezza = true);
    // The width it takes when shown: every column and the frame.
    int Larghezza() const;
    // Hidden and disabled.
    void Nascondo();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Lascio(int riga, int colonna);
    void Avanti();

    int primaModificabile_;
    Avanzo avanzo_;
    bool ricostruzione_ = false;
};

} // namespace torvex
