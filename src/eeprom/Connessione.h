#pragma once
// The first exchange with a newly connected unit: the identification request, the check
// of its firmware, the read of the whole EEPROM into the two work files "FILEEEEXT.APP"
// and "FILEEEINT.APP", their decoding into the live model and what the installer sees
// next. Pending codes 80 (identification, then the external EEPROM with "L" requests) and
// 89 (the internal EEPROM with "O" requests) are registered with the link engine here.
//
// The live-data handling calls AvvioConnessione on the first valid "D" frame while
// AttesaRiconnessione is set. Progress and failures show in the window LeggoIn, which
// keeps the main window disabled while it is open.
#include "eeprom/LeggoIn.h"
#include "link/Codici.h"
#include "model/DecodificaEEPROM.h"
#include "model/ImageFile.h"

#include <QChar>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace torvex {

class InputResolution;
class Link;
class ProgramSettings;
struct Edizione;

// Work files of the start-up read, in the program folder (named once, with the image files).
inline constexpr const char* FileEEEsterna = imagefiles::Esterna;  // external EEPROM, 0..1023
inline constexpr const char* FileEEInterna = imagefiles::Interna;  // internal EEPROM, 3072..4095
inline constexpr const char* FileEEVisore = imagefiles::Visore;    // the service viewer's image
// Extension of the per-unit resume file of an interrupted calibration run.
inline constexpr char EstensioneRipresa[] = ".AMP";
// Extension of a unit's own copy of its working base map, kept beside its resume file.
inline constexpr char EstensioneMappaUnita[] = ".MPP";

// The base name of a unit's resume file: the identifier itself when it is a plain name
// (not empty, no path separator, no "..", only letters, digits, "_", "-", "." and "+");
// nothing otherwise, so the unit's data can never lead outside the program folder.
std::optional<QString> NomeRipresa(const QString& identificativo);
// The base name of the files kept for one unit only (its resume file offered again, its copy of
// the working base map): the resume name of an identified unit; nothing for a unit without an
// identifier, whose "000_0" every such unit shares.
std::optional<QString> NomeFileUnita(const QString& identificativo);
// Deletes the resume file of a unit and its copy of the working base map, when it has them.
void CancelloFileUnita(const QString& cartella, const QString& identificativo);
// Base name of the working acquisition file of a guided installation, "APPACQ.AMP" in the
// program folder; it has the resume files' extension.
inline constexpr char BaseFileAcquisizione[] = "APPACQ";
// The path of the working acquisition file.
QString FileAcquisizione(const ProgramSettings& settings);
// An interrupted installation over: the unit's files (CancelloFileUnita) and the working
// acquisition file, which belongs to no unit in particular and so goes whether or not the unit
// was identified.
void CancelloFileInstallazione(const ProgramSettings& settings, const QString& identificativo);

inline constexpr int CodiceLetturaIniziale = Codice::LetturaIniziale;  // identification, then the external EEPROM
inline constexpr int CodiceLetturaInterna = Codice::LetturaInizialeInterna;  // the internal EEPROM
inline constexpr int BloccoLetturaIniziale = 32;  // bytes per read request

// The identity text of an "x" reply: each pair of characters from the third up to the one
// before the last, read as a hexadecimal character code (as far as its characters are hex
// digits; a pair that starts with another character gives code 0). Any length is taken.
QString TestoIdentita(QStringView trama);

// True when the identity text reports a firmware older than 01.04: the major version is
// the number its first two characters begin with, the minor version that of characters 4
// and 5 (0 when they do not begin with a digit).
bool FirmwareVecchioDa(const QString& identita);

// What the connection needs done by the main window, the live data and the calibration
// module. The application sets each one; an unset hook is skipped.
struct AgganciConnessione {
    // ---- main window
    // Closes every window but the main window and the graph window (ChiudoFinestre).
    std::function<void()> ChiudoFinestre;
    // The command set on (true) or off (false), for the edition and the recording state.
    std::function<void(bool stato)> AbilitoComandi;
    // Programmed unit: every item of the EEPROM menu whose caption is not "-" enabled.
    std::function<void()> AbilitoMenuEEPROM;
    // EN edition, unit not programmed: after AbilitoComandi(false), only the EEPROM menu
    // with its programming item alone, the firmware, utilities, configuration and exit
    // menus and the toolbar keys "EEprom_Prog", "Programma", "Utilita", "Configurazione".
    std::function<void()> AbilitoComandiEN;
    // The graph window gets the focus.
    std::function<void()> FuocoGrafici;
    // Ends the program at once (EsciP): nothing asked, sent or deleted.
    std::function<void()> TerminoProgramma;

    // ---- live data
    // Status character 1 of the latest live sample: the first character of the raw text
    // of channel 13. "0" means the unit asks for no calibration run.
    std::function<QChar()> CarattereStato;

    // ---- calibration module: what follows the read of a unit not yet programmed
    // Stato := 0 in each of the seven base-map acquisition points.
    std::function<void()> AzzeroPuntiAcquisizione;
    // Sets PrimaInstallazione.
    std::function<void(bool)> ImpostoPrimaInstallazione;
    // GestiscoAutoTar(modo, NuovaConnessione false, EEPROMProgrammata): -1 ends any
    // calibration run (reduced commands for an unprogrammed unit), 0 opens the calibration
    // window and starts the guided run from its first step.
    std::function<void(int modo)> GestiscoAutoTar;
    // Without a calibration module, what GestiscoAutoTar(-1) does for an unprogrammed unit
    // with no new connection asked: working windows closed, the reduced command set,
    // AttesaRiconnessione cleared, the watchdog stopped, the graph window enabled.
    std::function<void()> FineAcquisizione;
    // Opens ProseguoAcq without blocking: a resume file of this unit exists.
    std::function<void()> AproProseguoAcq;
};

class Connessione : public QObject {
    Q_OBJECT
public:
    // Registers codes 80 and 89 with the link engine (identification reply, block read,
    // time-outs). Everything passed must outlive this object.
    Connessione(const ProgramSettings& settings, const Edizione& edizione, const InputResolution& risoluzione,
                Link& link, const ModelloDecodifica& modello, QObject* parent = nullptr);
    ~Connessione() override;

    AgganciConnessione Agganci;
    // The main window that LeggoIn disables while it is open (may stay null in tests).
    QPointer<QWidget> FinestraPrincipale;

    // The connection start, on the first valid "D" frame while AttesaRiconnessione is set:
    // working windows closed, commands enabled, AttesaRiconnessione cleared, LeggoIn
    // opened with "SEGNALAZIONE_3", then the identification request under code 80 (the
    // port's input emptied first, hourglass, 5000 ms reply time-out).
    // A read that failed because its work files could not be written (a read-only program
    // folder, a full disk) stops there: LeggoIn names the folder ("SEGNALAZIONE_6") with
    // Esci, and no connection starts (AttesaRiconnessione stays set) until it is closed.
    void AvvioConnessione();

    // The initial-read window while it is open, else null.
    LeggoIn* Finestra() const { return finestra_; }

    // True once the read of the current connection has been decoded; false from the
    // connection start, and after a read that failed or could not be decoded.
    bool DecodificaRiuscita() const { return decodificaRiuscita_; }

private:
    void RispostaIdentificazione(const QString& trama);
    void AvvioLettura();
    void MostroAvanzamento(int indirizzo);
    void Completamento();
    void SeguitoNonProgrammata();
    void TimeOut();
    void MostroTesto(const QString& testo);
    void ChiudoFinestra();
    void AbilitoPrincipale();

    const ProgramSettings& settings_;
    const Edizione& edizione_;
    const InputResolution& risoluzione_;
    Link& link_;
    ModelloDecodifica modello_;
    QPointer<LeggoIn> finestra_;
    bool decodificaRiuscita_ = false;
    // The read failed on a work file (one that could not be written or deleted).
    bool fileNonScritto_ = false;
    // The read stopped on that: no new one starts while its report is on screen.
    bool letturaFermata_ = false;
};

} // namespace torvex
