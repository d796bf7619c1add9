#pragma once
// Live data, status lamps and graphs: what the rest of the program uses.
//
// One `Live` lives in the application context. It registers itself with the link engine
// as the handler of the unit's live-data "D" frames (ElaboroDatiMotore), holds the live
// sample every window reads (ValoriCanali), the channel descriptions, the lamps, the
// graph buffer with its files, the recording and the four charts that the graph window
// `Grafici` shows. The main window runs AggiornoGrafici on every processing tick, after
// the link's reply dispatch.
//
// Hooks the application wires (AgganciLive): the connection start, the calibration
// run and its steps, the toolbar's "Chiudi_File" and "Esci" keys and the message box.
#include "live/Campioni.h"
#include "live/Canali.h"
#include "live/PictureSurface.h"
#include "live/Scale.h"
#include "live/Spie.h"

#include <QImage>
#include <QObject>
#include <QRect>

#include <array>
#include <functional>
#include <optional>

namespace torvex {

class Link;
class ProgramSettings;
class InputResolution;
struct Edizione;
struct StatoCollegamento;
struct StatoUnita;
struct TabellaTarature;

// What the live data needs done by other subsystems; the application sets each one.
// An unset hook is skipped.
struct AgganciLive {
    // Starts a connection with the unit when a valid frame arrives while
    // AttesaRiconnessione is set (already cleared when this runs): closes the working
    // windows (ChiudoFinestre), enables the commands, opens LeggoIn with its
    // "SEGNALAZIONE_3" and sends the identification request under pending code 80.
    std::function<void()> AvvioConnessione;
    // GestiscoAutoTar(modo, NuovaConnessione false, EEPROMProgrammata): modo 0 opens a
    // calibration run on its set-up page, -1 ends it. Called on a change of the first
    // status character, only for a unit decoded (TipoEEPROM >= 0) as not programmed.
    std::function<void(int modo)> GestiscoAutoTar;
    // A formatted live sample handed to the calibration instead of the charts, for
    // ModoAcquisizione 1 (MAP), 2 (TPS), 3 (lambda), 5 (base map) and, in the EN
    // edition only, 0 (idle speed shown). Not called for 4, 6 or higher.
    std::function<void(int modoAcquisizione)> PassoCalibrazione;
    // The main window's toolbar key "Chiudi_File" pressed through its handler (which acts
    // only with ModoAcquisizione -1, and then calls ChiudoRegistrazione).
    std::function<void()> PremoChiudiFile;
    // The toolbar key "Esci": ends the program at once.
    std::function<void()> EsciProgramma;
    // A failure shown in the program's message box (OK only).
    std::function<void(const QString& testo)> MostroErrore;
};

// The chart of one of the four chart slots.
struct CanaleGrafico {
    qint16 Canale = -1;            // channel shown, -1 empty
    qint16 CanalePrecedente = -1;  // Canale when the layout last finished
};

// Place of a chart panel in slot i and the size of every panel when i + 1 are shown (twips).
struct PosizioneGrafico {
    int Sinistra = 0, Alto = 0, Larghezza = 0, Altezza = 0;
};

// One chart panel: the panel itself, its title, value-axis box, plot area and time-axis
// box. Geometry in twips relative to the graph window (panel) or to the panel (inside).
struct PannelloGrafico {
    PannelloGrafico();
    bool Visibile = false;
    bool Abilitato = false;
    QRect Geometria;               // Pann_Grafico
    QRect GeometriaNomeC;
    QString NomeC;                 // title
    QColor Colore;                 // trace and title colour
    PictureSurface BoxScalaY;      // with its axis line ScalaY
    PictureSurface GraficoC;       // plot; Griglia[0] value grid (GrigliaNH), [1] time grid (GrigliaNV)
    PictureSurface BoxScalaX;      // with its axis line ScalaX
};

// Chart slots as the graph window's size gives them (twips, halves rounded to even).
std::array<PosizioneGrafico, 4> CalcoloPosizioniGrafici(int larghezza, int altezza);

class Live : public QObject {
    Q_OBJECT
public:
    Live(const ProgramSettings& settings, const Edizione& edizione, Link& link, StatoCollegamento& collegamento,
         StatoUnita& unita, const TabellaTarature& tarature, const InputResolution& risoluzione,
         QObject* parent = nullptr);
    ~Live() override;

    AgganciLive Agganci;

    // ---- start-up: channel names and units from the language file, link and unit
    // flags back to their start values, lamps reset, charts emptied.
    void CaricoNomiCanali();

    // ---- the live-data frame (registered with the link engine as its "D" handler).
    void ElaboroDatiMotore(const QString& trama);
    // Status character 1 of the last frame of a valid length. Kept when the charts and their
    // sample are emptied (a new connection empties them), so the end of the first read knows
    // what the unit asks even when no frame came in during the read.
    QChar CarattereStatoUltimaTrama;
    // 1 when the last frame of a valid length had 51 characters, 0 for 47.
    quint8 TramaLunga = 0;
    // A live sample was buffered for the charts since the last AggiornoGrafici.
    bool NuovoCampione = false;

    // ---- channel values: element 0 the latest sample, 1 the one drawn last.
    std::array<Campione, 2> ValoriCanali;
    DescrizioniCanali DescrizioneCanali;
    // Unit mode of the charts and labels: 0 display texts, 1 raw texts.
    int ModoUnita = 1;
    // Formats the latest sample (display and raw texts, observed ranges, sample number, ring).
    // mapGrezzo: the frame's MAP reading, empty when its field was not a number.
    void AggiornoCanali(std::optional<double> mapGrezzo);
    QString FormattoTensione(float lettura, int canale) const;

    // ---- lamps (RxOK/RxKO of the main window; the lamp box of Grafici) and blink timers.
    Spie Lampade;
    void AggiornoSpie(int modo) { Lampade.AggiornoSpie(modo); }

    // ---- graph buffer, ring and recording.
    BufferCampioni Campioni;

    // ---- per-tick update of lamps, labels and charts (main window's processing tick).
    void AggiornoGrafici();
    // Charts back to empty: buffer files deleted, sample count and axes reset, a running
    // recording finished and ended. For ChiudoFinestre and the reset after a lost link.
    void ChiudoGrafico();

    // ---- recording under a data card (Memorf). Creates "ARCHIVI/DIR_DATI/<marca>/<modello>/",
    // deletes an older "<file>.DAT" there and starts recording into it. False, with
    // nothing changed, when a name fails NomeFileValido (core/FileNames.h) or the folder
    // cannot be made.
    bool AvvioRegistrazione(const QString& marca, const QString& modello, const QString& file);
    // Ends the recording (toolbar "Chiudi_File"): the rest is written, recording off.
    void ChiudoRegistrazione();
    bool RegistrazioneInCorso() const { return !Campioni.FileEsportazione.isEmpty(); }

    // ---- charts
    std::array<CanaleGrafico, 4> CanaliGrafici;
    std::array<PosizioneGrafico, 4> PosizioniGrafici;
    std::array<PannelloGrafico, 4> Pannelli;
    bool GraficiAttivi = false;
    // The empty plot. Null: a wiped plot is its back colour, black, with no picture to
    // stretch over it at every wipe.
    QImage Cancella;
    // Captions of the channel list: value labels DatiMot and name labels LabMot.
    std::array<QString, NumeroCanali> TestoDatiMot;
    std::array<QString, NumeroCanali> TestoLabMot;
    bool GraficoInUso() const;
    // A click on the value of a listed channel: toggles it onto the first free chart or off.
    void DisegnoGrafici(int canale, bool daImpostazioni);
    // Unit-mode switch with the full redraw.
    void TraccioGrafico(int modo);
    // The saved chart choices of "TORVX.INI" applied again (the graph window's timer).
    void RiapplicoScelteGrafici();
    void CalcoloScalaY(int canale, int grafico);
    // The value axes of the charts that show an analogue input (channels 1, 2 and 6) drawn
    // again, after the input resolution was changed.
    void RiscaloGrafici();
    void ScansionoFinestraGrafico();
    void SalvoCampioniGrafico();
    // Draws the traces of the charts marked in `quali` again from the buffer file.
    void LeggoCampioniGrafico(std::array<bool, 4> quali = {true, true, true, true});

    // ---- the graph window's close rule: refused (false) while a chart shows a channel,
    // unless the program is closing; otherwise the program ends (hook EsciProgramma).
    bool ChiusuraProgramma = false;
    bool ChiudoGrafici();

    // ---- hidden service key of the graph window: Ctrl+Alt+A (EN edition) or Ctrl+Alt+M
    // (VXA edition), without Shift, emits RichiestaPassWord. True when it did.
    bool TastoServizio(int tasto, Qt::KeyboardModifiers modificatori);

    // Language text of the current language.
    QString LeggoTesto(const QString& sezione, const QString& chiave) const;
    LookupTesto Testi() const;
    const Edizione& Edizioni() const { return edizione_; }

signals:
    // The service prompt PassWord is asked for; the application shows it, checks the code
    // and opens the EEPROM viewer.
    void RichiestaPassWord();
    // Captions, panels or pictures changed: the graph window shows them again.
    void VistaCambiata();

private:
    void AggiornoIntervallo(int canale, int indice, double valore, qint32 tempo);
    void AggiornoEtichette();
    void PreparoPannello(int k);
    void DisegnoAsseTempoPannello(int k);
    void RicostruiscoGriglia(std::vector<LineControl>& linee, int divisioni);
    // The saved chart choices of "TORVX.INI" (a channel, or -1), read in one pass.
    std::array<int, 4> SceltaSalvate() const;
    // DisegnoGrafici's choice of the chart for `canale` (taken off, or put on the first free
    // chart or, with `salvati`, on the chart saved for it), saved unless it came from the
    // file. True when a chart changed.
    bool AssegnoGrafico(int canale, const std::array<int, 4>* salvati);
    // Lays out and draws every chart for the current assignment.
    void DisponoGrafici();
    void DisegnoUltimoSegmento();
    void EsportoConControllo();
    QString FileIni() const;
    // The unit's own image is decoded: its calibrations (probe kind, gas sensor model, MAP
    // points) are the unit's. After a write to the unit they wait for its next read.
    bool ImmagineDecodificata() const;
    // The probe kind that scales the lambda reading and its chart axis; TipoSondaIgnoto while
    // the unit's image is not decoded.
    static constexpr double TipoSondaIgnoto = -1;
    double TipoSonda() const;
    // The probe kind each chart's value axis was drawn with: an axis showing the lambda probe
    // is drawn again once the kind changes (a write to the unit, then its read).
    std::array<double, 4> sondaAssi_{TipoSondaIgnoto, TipoSondaIgnoto, TipoSondaIgnoto, TipoSondaIgnoto};

    const ProgramSettings& settings_;
    const Edizione& edizione_;
    Link& link_;
    StatoCollegamento& collegamento_;
    StatoUnita& unita_;
    const TabellaTarature& tarature_;
    const InputResolution& risoluzione_;
    QString testiZone_[8];
};

} // namespace torvex
