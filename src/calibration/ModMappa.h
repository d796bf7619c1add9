#pragma once
// The base-map acquisition window "ModMappa": the installer drives the engine through seven
// operating points (idle and the speeds of rpm zones 3, 5, ... 13) while each live frame
// samples the lambda status; at a point where the probe swung rich and lean five times each
// within 60 s the stepper position becomes the point's cell of the rich-lambda table. The
// window reads the unit's rpm zones, table and working cells when it opens (code 170),
// stores the completed table in the unit's EEPROM (code 171) and puts the working cells back
// when it is left (code 172).
//
// At the end of a first installation the window opens without reading the unit: the zones,
// the table and the points already acquired come from the installation's acquisition file,
// and the window is left with Annulla, which ends the acquisition in the unit (code 173) and
// the installation's run.
//
// The acquisition step runs on the live frames the calibration module hands over in mode 5;
// its waits are measured on the calibration module's clock.
#include "calibration/MappaAcquisita.h"
#include "calibration/Suoni.h"

#include <QDialog>
#include <QTimer>

#include <array>

class QLabel;
class QPushButton;

namespace torvex {

class Calibrazione;
class LampWidget;
class Link;
struct BaseMapCells;
struct MemoriaCentralina;

class ModMappa : public QDialog {
    Q_OBJECT
public:
    // Registers the window's codes with the link and its step with the calibration module;
    // both go with the window. Everything passed must outlive it. primaInstallazione: opened at
    // the end of a first installation.
    ModMappa(Calibrazione& calibrazione, Link& link, MemoriaCentralina& memoria, BaseMapCells& celle,
             bool primaInstallazione, QWidget* parent = nullptr);
    ~ModMappa() override;

    // Texts, cues, then the opening exchange, or, in a first installation, the acquisition
    // file read. False when the exchange
    // could not start (another operation holds the link): the window is then not to be shown.
    bool Form_Load();

    // The acquisition step: one live frame taken with nothing pending in mode 5.
    void AcquisizioneMappaBase();

    // Phase of the step: 1 start, 2 sampling, 3 end wait, 4 completion and store, 99 stored
    // (or storing); 0 idle, after an opening that failed.
    int PassoAcquisizione = 0;
    int PuntoInAcquisizione = -1;
    double TempoInizio = -1;
    int ContaRicco = 0, ContaMagro = 0;
    int StatoLambdaPrec = -1;

    QTimer MMod;     // live values and point lamps, 200 ms
    QTimer Sonoro;   // a beep a second while a point is being sampled
    void MMod_Timer();
    void Sonoro_Timer();

    void Memorizza_Click();
    void Esci_Click();
    // A first installation's way out: the unit's command byte set to AD (code 173), then the
    // window closed and the run ended, whatever the unit answered.
    void Annulla_Click();
    // F5 and Esc, only without Shift, Ctrl or Alt; Esc leaves by Esci, or else by Annulla.
    void Form_KeyDown(int tasto, Qt::KeyboardModifiers modificatori);

    QLabel* Segnalazione = nullptr;
    QPushButton* Memorizza = nullptr;
    QPushButton* Esci = nullptr;
    QPushButton* Annulla = nullptr;
    std::array<QLabel*, 4> LabAuto{};
    std::array<QLabel*, 4> DatiAuto{};
    std::array<QLabel*, mappabase::Punti> LabGM{};
    std::array<LampWidget*, mappabase::Punti> GiriMap{};
    std::array<QLabel*, mappabase::Punti> StepMot{};

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void Costruisco();
    void RegistroCodici();
    QString Testo(const QString& sezione, const QString& chiave) const;
    QString Grezzo(int canale) const;
    std::array<double, mappabase::Colonne> Zone() const;

    void RispostaLettura(const QString& trama);
    void RispostaCella(const QString& trama);
    void RispostaApertura(const QString& trama);
    void RispostaMemorizzo(const QString& trama);
    void RispostaUscita(const QString& trama);
    void ScadutaApertura();
    void ScadutaMemorizzo();
    void ScadutaUscita();
    // The points' windows from the zones, with point 0 up to idle + 150 rpm.
    void Punti(double minimo);
    void Aperta();
    // The first installation's opening: what the exchange would read, from the acquisition
    // file; false, with the step idle and only Annulla offered, when the file cannot be read.
    bool AperturaDaFile();
    // The button that leaves the window: Esci, or Annulla in a first installation.
    QPushButton* Uscita() const;
    void RispostaAnnullo(const QString& trama);
    // The window closed and the run ended; chiave: the error text of a cancel the unit did
    // not take (empty when it did).
    void FineAnnullo(const QString& chiave);
    // An opening that failed: the step stays idle and only Esci is offered.
    void Fermo(const QString& chiave);
    void FineMemorizzo(bool riuscita);
    // A restore the unit refused or left unanswered: the text of the error key `chiave`.
    void FineUscitaFallita(const QString& chiave);
    void PuntoAcquisito(int p, double valore, double mapGrezzo);
    void Memorizzo();
    void Chiudo();

    Calibrazione& calibrazione_;
    Link& link_;
    MemoriaCentralina& memoria_;
    BaseMapCells& celle_;
    const bool primaInstallazione_;  // opened at the end of a first installation
    Suoni musica_;
    bool aperta_ = false;        // the opening exchange completed
    int sostituiteInviate_ = 0;  // overriding writes of the opening that went out
    bool chiusa_ = false;
};

} // namespace torvex
