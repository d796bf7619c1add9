#pragma once
// The application context: one object that owns the state of every subsystem for one run
// of the program in one program folder. main.cpp builds one; tests build fresh ones on
// temporary folders. Nothing of this lives in globals.
#include "archive/ArchiveDb.h"
#include "calibration/Calibrazione.h"
#include "calibration/Installazione.h"
#include "core/EditingKeys.h"
#include "core/Edition.h"
#include "core/FolderIdentity.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "eeprom/Connessione.h"
#include "link/Link.h"
#include "link/StatoCollegamento.h"
#include "live/Live.h"
#include "model/Conversioni.h"
#include "model/DecodificaEEPROM.h"
#include "model/Memoria.h"
#include "model/StatoUnita.h"
#include "model/Tarature.h"

#include <QString>
#include <functional>
#include <memory>

class QLockFile;
class QSocketNotifier;
class QWidget;

namespace torvex {

// What the main window needs of the live-data module (charts, lamps, recording) and of the
// calibration module. The context fills them with the modules' own code; tests may replace
// them. An unset hook does nothing (a recording then counts as not running).
struct ServiziModuli {
    // Start-up: channel names and units; charts, lamps and recording to their initial state.
    std::function<void()> CaricoNomiCanali;
    // Every Elaborazione tick after the frame dispatch: graphs and lamps.
    std::function<void()> AggiornoGrafici;
    // Ends the charts and a running recording (first step of ChiudoFinestre).
    std::function<void()> ChiudoGrafico;
    // Both link lamps white, lamp state -1, count 0 (the reset after a lost link).
    std::function<void()> SpieSpente;
    // True while a recording runs (FileEsportazione not empty).
    std::function<bool()> RegistrazioneInCorso;
    // The stop command's end of a recording: buffered samples written out, then no
    // recording (NumCampioniRegistrazione -1, FileEsportazione empty).
    std::function<void()> FineRegistrazione;
    // Every calibration entry marked as not acquired.
    std::function<void()> AzzeroAcquisizioni;
    // Builds the graph window (objectName "Grafici"); the main window puts it in its MDI area.
    std::function<QWidget*()> CreoGrafici;
};

struct AppContext {
    // cartellaProgramma: the program folder (no trailing "/"). etichettaEdizione: the build's
    // edition label ("", "VXA" or "EN"; read by ImpostoTestiMenu).
    AppContext(const QString& cartellaProgramma, const QString& etichettaEdizione);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    const QString EtichettaEdizione;

    ProgramSettings settings;
    // The text boxes' editing menu in the program's language, installed on the application
    // while the context lives.
    EditingMenuTexts editingMenuTexts{settings};
    Edizione edition;             // fixed by ImpostoTestiMenu at start-up
    MessageBox messageBox;        // the program's own message box (MostroMessaggio)
    InputResolution resolution;   // Risoluzione10Bit

    MemoriaCentralina Memoria;    // the connected unit
    MemoriaCentralina MemoriaOff; // an image opened offline
    TabellaTarature Tarature;
    TabellaTarature TaratureOff;
    BaseMapCells CelleMappa;
    BaseMapCells CelleMappaOff;   // the base-map cells of an image opened offline
    StatoUnita unit;              // TipoEEPROM, EEPROMProgrammata, DataValida, ...
    StatoCollegamento linkState;  // AttesaRiconnessione, ModoAcquisizione, ...
    Link link;                    // the serial link engine
    Live live;                    // live data, lamps, charts, recording
    ModelloDecodifica modello{Memoria, Tarature, CelleMappa, unit};
    Connessione connessione;      // the first exchange with a newly connected unit
    Calibrazione calibrazione;    // the calibration run and its window
    InstallazioneGuidata installazione; // base map by displacement, first acquisition, resuming

    // True once the main window has been asked to close; never false again.
    bool ChiusuraProgramma = false;

    ServiziModuli modules;

    // An open service viewer's share of every EEPROM write the unit accepted (set by the
    // main window's service access; nothing happens while no viewer is open).
    std::function<void(int indirizzo, const QString& dati)> ScritturaVisore;
    // An open service viewer's share of a write after which the program's copies of the unit's
    // memory are no longer the unit's (nothing happens while no viewer is open).
    std::function<void()> MemoriaVisoreSuperata;

    // How the backup and restore windows look at the disk and learn what is mounted: the
    // system itself. Tests give a stand-in.
    const DiskView* disk = &DiskView::system();

    // The system's standard message box (title, text; OK only, no icon). Tests replace it.
    std::function<void(const QString& titolo, const QString& testo)> MessaggioDiSistema;
    // Ends the program at once: nothing asked, no closing code, no file deleted. Tests
    // replace it.
    std::function<void()> TerminoProgramma;
    // The program's own ending (exit command, closing the main or the graph window, EsciP):
    // a running recording's samples not yet written out go to its file, then TerminoProgramma.
    void FineProgramma();
    // A running recording's samples not yet written out go to its file and the recording
    // ends; nothing else. Also run when the desktop session quits the program.
    void SalvoRegistrazione();

    // The second-instance guard: taken by the start-up, held until the context goes.
    // False when another running program holds this program folder.
    bool PrendoIstanza();

    // From the start-up on, the system's request to end the process (SIGTERM, as a shut-down or
    // log-off sends it; SIGHUP, the session it ran in gone) ends the program as its own exits
    // do, from the event loop, instead of killing it where it stands. Undone when the context goes.
    void AscoltoFineDiSistema();

private:
    void FineDiSistema();

    std::unique_ptr<QLockFile> istanza_;
    // The read end of the pipe the signal handler writes to, watched by the event loop.
    int tuboFine_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> fineSistema_;
};

// Name of the lock file in the program folder that marks a running program.
inline constexpr char FileIstanza[] = "TORVX.LCK";

} // namespace torvex
