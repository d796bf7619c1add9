#pragma once
// The window "Programma": writes the EEPROM image of an archive card into the connected unit.
// The installer picks the card (brand and model search the archive; the other fields show
// read-only) and presses TastoProg (F1). The image must be a whole, well-formed image; it is
// sent as it stands on disk but for two cells (ScritturaEEPROM.h), and the file is never
// changed. After a successful run only Esci (1) is offered: it closes the window and makes the
// next live-data frame start a new connection, so the unit is identified and read again.
#include "eeprom/FinestraOperazione.h"
#include "eeprom/ScritturaEEPROM.h"

#include <QDate>
#include <functional>

class QLabel;
class QPushButton;

namespace torvex {

class CardBrowser;
class Link;
class MessageBox;
class ProgramSettings;
struct StatoUnita;

class Programma : public FinestraOperazione {
    Q_OBJECT
public:
    // Opens the card archive "ARCHIVI/ARCHIVIO.MDB" (held until the window goes) and lists every
    // card. Registers the programming codes with the link for the window's life.
    Programma(const ProgramSettings& settings, Link& link, const StatoUnita& unita, MessageBox& messaggi,
              QWidget* parent = nullptr);
    ~Programma() override;

    CardBrowser* Browser() const { return browser_; }
    QLabel* Segnalazione() const { return segnalazione_; }
    QPushButton* TastoProg() const { return tastoProg_; }
    QPushButton* Esci(int indice) const { return Uscita(indice); }

    void TastoProg_Click();

    // The image file of the last run started.
    QString FileEEPROM;
    // Today's date for the date frame (replaced by tests).
    std::function<QDate()> Oggi = [] { return QDate::currentDate(); };

private:
    void Avviso(const QString& testo);
    void Progresso(int indirizzo);
    // The marker-clear frame acknowledged: the unit is no longer programmed, whatever follows.
    void MarkerCleared();
    void Completata();
    void Rifiutata(int codice);
    void Scaduta(int codice, bool inviata);
    // A failure that may have left the unit changed: said in the status line, and left as the
    // window's warning.
    void Interrotta(const QString& testo);
    // A run that wrote nothing (refused first frame, no port): its text `chiave`.
    void NullaScritto(const char* chiave);
    // The first frame unanswered: the unit may no longer count as programmed.
    QString TestoPrimaSenzaConferma() const;
    // The installation files of the unit the run started on.
    void CancelloFileAcquisizione();

    const ProgramSettings& settings_;
    Link& link_;
    const StatoUnita& unita_;
    MessageBox& messaggi_;
    SequenzaScrittura sequenza_;
    QString identificativo_; // of the unit the last run started on
    CardBrowser* browser_ = nullptr;
    QLabel* segnalazione_ = nullptr;
    QPushButton* tastoProg_ = nullptr;
};

} // namespace torvex
