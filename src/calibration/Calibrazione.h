#pragma once
// The calibration run: opening it on its set-up page, starting its MAP, TPS and lambda
// steps and ending it (GestiscoAutoTar), the live samples handed to the running step, the
// reads and writes of the run under their pending codes, and the calibration window
// AutoTar that shows it all. One Calibrazione lives in the application context.
//
// Waits of the steps are measured on Orologio, which tests replace with a clock they
// advance. The main window's side (closing working windows, enabling commands, the graph
// window) comes through AgganciCalibrazione.
#include "calibration/Acquisizione.h"
#include "link/Link.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

class QWidget;

namespace torvex {

class AutoTar;
class InputResolution;
class Link;
class Live;
class ProgramSettings;
struct BaseMapCells;
struct Edizione;
struct MemoriaCentralina;
struct StatoUnita;

// What the run needs of the main window; the application sets each one. Unset: skipped.
struct AgganciCalibrazione {
    // Every window but the main window and the graph window closed, charts emptied.
    std::function<void()> ChiudoFinestre;
    std::function<void(bool stato)> AbilitoComandi;
    // The reduced commands of a unit not yet programmed.
    std::function<void()> AbilitoComandiRidotti;
    // The graph window enabled and given the focus.
    std::function<void()> FuocoGrafici;
    // A failure in the program's message box.
    std::function<void(const QString& testo)> MostroErrore;
    // The base map by displacement (Cilindrata) opened without blocking, after the lambda
    // step of a unit not yet programmed. Unset: the run ends there.
    std::function<void()> AproCilindrata;
    // Where the acquisition's sound cues go instead of the audio output. Unset: they play.
    std::function<void(int indice)> RiproduzioneSuono;
};

class Calibrazione : public QObject {
    Q_OBJECT
public:
    // Registers the run's pending codes with the link engine. Everything passed must
    // outlive this object.
    Calibrazione(const ProgramSettings& settings, const Edizione& edizione, const InputResolution& risoluzione,
                 Link& link, Live& live, StatoUnita& unita, TabellaTarature& tarature, MemoriaCentralina& memoria,
                 BaseMapCells& celle, QObject* parent = nullptr);
    ~Calibrazione() override;

    AgganciCalibrazione Agganci;
    // The main window, disabled while the calibration window is open (may stay null).
    QPointer<QWidget> FinestraPrincipale;
    // Seconds on a 24-hour dial (SecondiOrologio); the steps time their waits on it.
    std::function<double()> Orologio = SecondiOrologio;

    StatoPasso Passo;
    std::array<PuntoAcquisizione, 7> PuntiAcquisizione;
    // The base-map acquisition's step while its window is open (mode 5); unset otherwise.
    std::function<void()> PassoMappaBase;
    bool PrimaInstallazione = false;

    // modo < 0 ends the run; 0 opens it on the set-up page; 1 to 3 start the MAP, TPS or
    // lambda step. nuovaConnessione matters when ending the run of a unit not programmed:
    // the next live frame then starts a new connection.
    void GestiscoAutoTar(int modo, bool nuovaConnessione);
    // The installation menu's calibration items 0 to 3: the unit's command byte set to FF,
    // then a run opened on that page or step.
    void AvvioDaMenu(int voce);
    // A formatted live sample for the running step (ModoAcquisizione 1, 2, 3; 0 in the
    // EN edition).
    void PassoCalibrazione(int modo);

    void AzzeroAcquisizioni();
    void AzzeroPuntiAcquisizione();
    bool TempoScaduto(double inizio, double secondi) const;

    // The calibration window while it is open, else null.
    AutoTar* Finestra() const;

    // The window's commands (also run by its keys and its close rules).
    void Avanti();
    void Accetta();
    void Esci(int indice);
    void Annulla(int indice);
    void Conferma(int indice);

    // A line of the working acquisition file (the file begun anew when nuovo).
    void ScrivoAMP(const QString& riga, bool nuovo = false) const;
    // The line "*<nome>.Dato=" with the entry's working value in its own pattern.
    void ScrivoValoreAMP(const QString& nome, const Taratura& t) const;

    const ProgramSettings& Impostazioni() const { return settings_; }
    const Edizione& Edizioni() const { return edizione_; }
    const InputResolution& Risoluzione() const { return risoluzione_; }
    const Live& DatiLive() const { return live_; }
    const TabellaTarature& Tarature() const { return tarature_; }
    TabellaTarature& Tarature() { return tarature_; }
    const StatoUnita& Unita() const { return unita_; }
    int ModoAcquisizione() const;
    // True while the run itself closes its windows.
    bool ChiusuraInterna() const { return chiusuraInterna_; }

private:
    // The steps, one live sample each.
    void AcquisizioneMAP();
    void AcquisizioneTPS();
    void AcquisizioneLambda();
    void ValutazioneMAP();
    void FineTPS();
    void FineLambda();
    void Finale(int prossimo);
    // Step helpers: a warning in Informo (beeping once while it lasts), the same after the
    // engine stayed 5 s in the wrong state, a sample of the reading window, its start.
    void Avviso(int numero, const QString& chiave);
    // Every step's start: a point to draw; false, with warning 1 (chiave), when a channel's
    // raw text is not a number.
    bool LettureValide(std::initializer_list<int> canali, const QString& chiave);
    void AvvisoDopo5s(int numero);
    void NessunAvviso();
    void Campione(double y);
    void AvvioFinestra();
    void Istruzione(const QString& chiave);
    double Adesso() const;
    bool Scaduto(double inizio, double secondi) const { return TempoScaduto(inizio, secondi); }
    void RispostaP1(const QString& trama);
    void RispostaLambda(const QString& trama);
    void RispostaConferma(const QString& trama);
    void RispostaConfermaImpostazione(const QString& trama);
    void FineConfermaRifiutata();
    void ScrivoReset();
    // A refused or unanswered write of a step: beep, the run ended, the failure told (by
    // default as the unit's; "FILE_NON_SCRITTO" when the acquisition file could not take it).
    void TerminoConErrore(const QString& chiave = QStringLiteral("SCRITTURA_NON_RIUSCITA"));
    // Every working window closed by the run itself (its close rules stay out of it).
    void ChiudoFinestreDelRun();
    bool ScelteComplete(ScelteImpostazione& s);

    void RegistroCodici();
    void FineRun(bool nuovaConnessione);
    void AproPagina(int modo);
    void AvvioPasso(int modo);
    void LetturaTarature();
    void RispostaLettura(const QString& trama);
    void RispostaImpostazione(const QString& trama);
    void RispostaDivisori(const QString& trama);
    void FineDivisori();
    void TerminoPerRifiuto();
    void AbilitoFinestra(bool stato);
    // Sends an operation and disables the window while it is pending; false, with the
    // window as it was, when the link refused it.
    bool InvioOperazione(int codice, const QString& coda, Invio modo = Invio::Testa);
    // The live-data watchdog on exactly while live data flow.
    void RiarmoTimeOutDati();
    void AbilitoPrincipale(bool stato);
    QString Testo(const QString& chiave) const;

    const ProgramSettings& settings_;
    const Edizione& edizione_;
    const InputResolution& risoluzione_;
    Link& link_;
    Live& live_;
    StatoUnita& unita_;
    TabellaTarature& tarature_;
    MemoriaCentralina& memoria_;
    BaseMapCells& celle_;
    QPointer<AutoTar> finestra_;
    bool chiusuraInterna_ = false;
    // The set-up choices sent under code 82, stored once the unit took every frame.
    ScelteImpostazione scelteInviate_;
    double sogliaInviata_ = 0;
    // The entries each frame of a store carries, marked saved as the unit takes the frame.
    std::vector<std::vector<Taratura*>> vociConferma_;
};

} // namespace torvex
