#pragma once
// The common frame of the windows that read something of the unit when they open and clear it
// on request (the fault list and the self-adaptation history): the status label Segnalazione,
// Cancella (F2) and Esci (Esc), the one-frame-at-a-time clear with its refusal and time-out,
// and the read's time-out. The texts of the clear are "SEGNALAZIONE_1" (done) and
// "SEGNALAZIONE_2" (refused or unanswered) of the window's own section, its objectName.
#include "eeprom/FinestraOperazione.h"
#include "link/Link.h"

class QLabel;
class QLayout;
class QPushButton;

namespace torvex {

class ProgramSettings;

class FinestraCancello : public FinestraOperazione {
    Q_OBJECT
public:
    QLabel* Segnalazione() const { return segnalazione_; }
    QPushButton* Cancella() const { return cancella_; }

    // Sends the clear's frames one at a time, each on the acknowledgement of the one before.
    void Cancella_Click();

protected:
    // nome: objectName and language section. codaCancello: the clear's frames, in order.
    FinestraCancello(const ProgramSettings& settings, Link& link, const QString& nome, int codiceLettura,
                     int codiceCancello, QString codaCancello, QWidget* parent);

    // Lays the window out: its own content, then Segnalazione, then Cancella and Esci.
    void Componi(QLayout* contenuto);
    // Registers the replies of the read (letters) and of the clear (lettereCancello) and both
    // time-outs, then starts the read: the window disabled until it ends. With another
    // operation pending nothing is sent and Segnalazione says the link is busy.
    void AvvioLettura(QStringView lettere, const QString& coda, Invio modo, QStringView lettereCancello);

    // Each reply of the read; the window ends the read itself (Fine).
    virtual void RispostaLettura(const QString& trama) = 0;
    // The clear was acknowledged whole: the window shows the cleared state.
    virtual void Cancellato() = 0;
    // The text of a read that timed out; empty for none.
    virtual QString TestoScadenzaLettura() const = 0;

    // Normal pointer, window enabled.
    void Fine();

    const ProgramSettings& settings_;
    Link& link_;

private:
    void RispostaCancello(const QString& trama);
    QString Testo(const char* chiave) const;

    const int codiceLettura_;
    const int codiceCancello_;
    const QString codaCancello_;
    QLabel* segnalazione_ = nullptr;
    QPushButton* cancella_ = nullptr;
    QPushButton* esci_ = nullptr;
};

} // namespace torvex
