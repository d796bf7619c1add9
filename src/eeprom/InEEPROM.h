#pragma once
// The window "InEEPROM": erases the connected unit's EEPROM (FF everywhere but the production
// and identification data from 4016 on), after a warning and a confirmation: Inizializza (F1)
// asks, TastoSI (F5) erases. The programmed marker is erased first, so the unit counts as not
// programmed however far the erase gets, and once more at the end. After a successful erase
// only Esci (1) is offered: it closes the window and makes the next live-data frame start a
// new connection.
#include "eeprom/FinestraOperazione.h"
#include "eeprom/ScritturaEEPROM.h"

class QLabel;
class QPushButton;

namespace torvex {

class Link;
class ProgramSettings;

class InEEPROM : public FinestraOperazione {
    Q_OBJECT
public:
    // Registers the erase codes with the link for the window's life.
    InEEPROM(const ProgramSettings& settings, Link& link, QWidget* parent = nullptr);
    ~InEEPROM() override;

    QLabel* MessaggioSel() const { return messaggioSel_; }
    QLabel* Segnalazione() const { return segnalazione_; }
    QPushButton* Inizializza() const { return inizializza_; }
    QPushButton* TastoSI() const { return tastoSI_; }
    QPushButton* Esci(int indice) const { return Uscita(indice); }

    void Inizializza_Click();
    void TastoSI_Click();

signals:
    // The marker-clear frame was acknowledged, or left unanswered (it may have been carried
    // out): the unit counts as not programmed from now on, however the erase ends, so nothing
    // of its installation is left to resume.
    void Azzerata();

private:
    void Progresso(int indirizzo);
    void MarkerCleared();
    void Completata();
    // The frame of `codice` refused, or not acknowledged in time (scaduta); inviata is false
    // when the port was missing and nothing went out.
    void Fallita(int codice, bool scaduta, bool inviata);
    // A run that wrote nothing (refused first frame, no port): its text `chiave`.
    void NullaScritto(const char* chiave);

    const ProgramSettings& settings_;
    Link& link_;
    SequenzaScrittura sequenza_;
    QLabel* messaggioSel_ = nullptr;
    QLabel* segnalazione_ = nullptr;
    QPushButton* inizializza_ = nullptr;
    QPushButton* tastoSI_ = nullptr;
};

} // namespace torvex
