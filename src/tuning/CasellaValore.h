#pragma once
// The value boxes of the tuning pages: a box edits one record's working value. Entering it
// trims its text; typing lets through digits, backspace and (where the record's format has
// one) the decimal point, typed as "." or ","; space empties the box and Enter moves on;
// the desktop's editing keys work, and a paste takes only what typing would;
// leaving it writes the number back with the record's format, right-aligned, and marks the
// box red when it differs from the record's working value. Ranges are left to the page's
// check.
//
// No link here: the offline editor shows the same boxes on a saved image.
#include "core/EditingKeys.h"

#include <QLineEdit>
#include <QString>
#include <functional>

class QLabel;

namespace torvex {

struct Parametro;

// Marks a value control (box, list) or a heading red or white. The state is kept in the
// widget's property "rosso" as well, so it can be read back.
void ImpostoRosso(QWidget* controllo, bool rosso);
bool Rosso(const QWidget* controllo);
// A record's accepted range as a tool tip: its limits in its format (TestoIntervallo).
QString IntervalloValori(const Parametro& record);
// A stored-value label: green text on black, plain text.
void StileSalvato(QLabel* etichetta);

class CasellaValore : public QLineEdit {
    Q_OBJECT
public:
    // record: the record the box edits (its Formato and working value Dato(1)).
    // lunghezza: the box's maximum length (8 for most families, 4 for the lambda tables).
    // decimaleAmmesso: the family accepts the decimal point where the record's format has
    // one; false refuses it always. formato: overrides the record's format when leaving
    // (empty: the record's own).
    CasellaValore(Parametro& record, int indice, int lunghezza, bool decimaleAmmesso,
                  const QString& formato = {}, QWidget* parent = nullptr);

    int Indice() const { return indice_; }
    Parametro& Record() const { return record_; }

    // Entering (GotFocus): the extra first (hiding tables), then the text trimmed.
    void Entro();
    // Leaving (LostFocus): format, mark, then the extra.
    void Lascio();
    // Leaving, when the box was entered and not left since (a key that presses a button
    // completes the box first; its own focus change then finds nothing to do).
    void LascioSeInModifica();
    // One typed character (KeyPress): true when it is let through.
    bool Carattere(QChar c);
    // What a character typed or pasted puts into the box: a digit as it is, "." or "," as the
    // point where the box takes one; null for anything else.
    QChar Ammesso(QChar c) const;

    // The number in the box (ConvertoNumero of its text).
    double Valore() const;
    // The installer typed, pasted or cleared something in the box since its text was last set
    // by the program (entering and leaving it do not count).
    bool Digitata() const { return isModified(); }

    std::function<void(int indice)> entrata;  // before trimming
    std::function<void(int indice)> uscita;   // after formatting and marking

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    Parametro& record_;
    int indice_;
    int lunghezza_;
    bool decimaleAmmesso_;
    QString formato_;
    bool inModifica_ = false;
};

} // namespace torvex
