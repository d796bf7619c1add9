#pragma once
// The cell editor: one cell of the service viewer, typed in the viewer's view
// (hexadecimal or decimal) and saved. When the viewer shows the unit's memory the value
// goes to the unit with one write (code 72 "I" for the external EEPROM, code 73 "S" for
// the internal one, widened to whole 16-bit words) and, once the unit answered "ok", into
// the viewer's image file and boxes; for an image file opened by the installer it goes into
// the file only. Failures show on the viewer's status line.
#include "eeprom/CelleEEPROM.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace torvex {

class LeggoEEPROM;
class Link;
class ProgramSettings;

class ModDati : public QDialog {
    Q_OBJECT
public:
    // The editor of the cell at `indirizzo` with width code nByte, named `nome`, whose box
    // shows `valore`; hexadecimal or decimal as the viewer shows values. Registers the
    // replies ("i" for code 72, "s" for code 73) and the time-out of both codes for as long
    // as it lives.
    ModDati(const ProgramSettings& settings, Link& link, LeggoEEPROM& visore, int indirizzo, int nByte,
            const QString& nome, const QString& valore);
    ~ModDati() override;

    QLineEdit* Dato = nullptr;
    QLabel* LabEE = nullptr;
    QLabel* Lungh = nullptr;
    QLabel* Memo = nullptr;
    QLabel* Indirizzo = nullptr;
    QLabel* Segnalazione = nullptr;
    QPushButton* Salva = nullptr;
    QPushButton* Esci = nullptr;

    bool Esadecimale() const;
    // Salva (also F2 and Enter in the box).
    void Salva_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Normalizzo();
    void AbilitoControlli(bool attivi);
    void Risposta(const QString& trama);
    void TimeOut();
    // The write's outcome on the viewer's status line: a failure's text, or empty once the
    // cell went through.
    void MessaggioVisore(const QString& testo);

    const ProgramSettings& settings_;
    Link& link_;
    QPointer<LeggoEEPROM> visore_;
    const int indirizzo_;
    std::optional<ScritturaCella> scrittura_;   // the write waiting for the unit
};

} // namespace torvex
