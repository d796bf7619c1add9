#pragma once
// The seven installation-settings pages as plain data and rules, apart from any widget: the
// records each page holds, how a raw value read from the unit becomes the value shown and
// back, the state of a page's controls, the page read, the page checks, the write frames and
// what an acknowledged frame leaves recorded. The settings window and the offline editor
// share it.
#include "model/ImageFile.h"
#include "model/Memoria.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace torvex::impostazioni {

// Pending-operation codes of the settings window.
inline constexpr int CodiceLettura = 85;     // page read
inline constexpr int CodiceApplica = 115;    // the edited values written
inline constexpr int CodiceRiscrivo = 116;   // the values read at opening written back
inline constexpr int CodiceRipristino = 119; // the default values written back

// Page numbers (FunzioneScelta of the settings window).
enum Pagina : int {
    PaginaCommutazione = 0,
    PaginaSerbatoio = 1,
    PaginaEmuLambda = 2,
    PaginaInibiz = 3,
    PaginaLed = 4,
    PaginaMappaBase = 5,
    PaginaAnomalie = 6,
};
inline constexpr int NumeroPagine = 7;
inline constexpr int MassimoRecord = 13; // the largest group (lambda emulation)

// The page's group of records, in read order (record i = index i of the group). An unknown
// page gives an empty span.
std::span<Parametro> Gruppo(MemoriaCentralina& m, int pagina);
std::span<const Parametro> Gruppo(const MemoriaCentralina& m, int pagina);

// What shows record i of a page.
enum class Controllo { Nessuno, Casella, Lista };
Controllo ControlloRecord(int pagina, int record);

struct Opzioni {
    bool Risoluzione10Bit = true; // inputs shown 0..1023, else 0..255
    bool VersioneVXA = false;
    bool VersioneEN = false;
    // The changeover TPS threshold is shown in the unit's own 0..1023 scale whatever the
    // inputs (the guided installation shows and writes the calibration value as it is).
    bool SogliaTPSInScalaUnita = false;
};

// The raw value of record i as the page shows it (a list's index for list records).
double ValoreMostrato(int pagina, int record, double grezzo, bool risoluzione10Bit);
// The raw value the unit keeps for a shown value (a list index times 255), before rounding.
double ValoreGrezzo(int pagina, int record, double mostrato, bool risoluzione10Bit);

// The duty cycle of an emulation pair in percent; none when both times are 0.
std::optional<double> CicloUtile(double a, double b);
// The duty-cycle text of the box: the percentage with "#0", right-aligned in 8; blanks for a
// pair of zeros.
QString TestoCicloUtile(double a, double b);
// Whether a pair of times already shows duty cycle `ciclo` in the box: split again by that
// rounded figure it would move (103 + 100 shows 51 and would become 104 + 99), so it is kept.
bool MostraCiclo(double a, double b, double ciclo);

// The page's controls as values, indexed by the record each control shows.
struct ValoriPagina {
    int Pagina = 0;
    std::array<QString, MassimoRecord> Testo{}; // box texts (page 2, record 1: the duty cycle)
    std::array<int, MassimoRecord> Indice{};    // list selections, -1 none
    std::array<qint64, MassimoRecord> Letto{};  // raw values read from the unit
    std::array<qint64, MassimoRecord> InUnita{}; // raw values known to be in the unit now
    QString AppoggioEmu;                        // the duty cycle as last read or written

    explicit ValoriPagina(int pagina = 0);
};

// ---- page read ------------------------------------------------------------------------

// Starts a read: the page's records get blank Dato(1) and Dato(2) ("      -1" for the first
// list of pages 0, 2, 4, 5, 6), the controls start empty; returns the queue of "O" reads,
// one per record.
QString PreparoLettura(MemoriaCentralina& m, ValoriPagina& v);
// The reply to read i: Dato(1) and Dato(2) of record i and its control; on page 2 record 2
// also the duty cycle. Throws std::out_of_range for a reply beyond the group.
void DecodificoRisposta(MemoriaCentralina& m, ValoriPagina& v, int i, qint64 grezzo, bool risoluzione10Bit);

// ---- guided installation ----------------------------------------------------------------

// Fills page 0, 1 or 2 without the unit, from the working base map `mappa`: the changeover
// type and the two rpm thresholds take their default values (Dato(0)), the TPS
// threshold is the calibration value `tps` as it is, and every other record is the map's raw
// value shown as a read shows it (a record the map does not hold reads 0). Dato(1), Dato(2)
// and the controls as a read sets them; AppoggioEmu stays as it is. False for another page.
bool RiempioGuidata(MemoriaCentralina& m, ValoriPagina& v, const ImmagineEEPROM& mappa, double tps,
                    bool risoluzione10Bit);

// ---- checks ---------------------------------------------------------------------------

struct EsitoControllo {
    bool Valido = true;
    int Record = -1;   // the control to focus (by its record)
    QString Chiave;    // the text key of section "Imposta"
};
// What box `record` of page `pagina` takes by its own range, on the scale the box shows: the
// changeover's throttle threshold on the input's scale (unless SogliaTPSInScalaUnita), the tank's
// levels on the input's scale, the emulation's duty cycle 0 to 100 %, any other box its record's
// limits. The tank's middle levels are further held between their neighbours (LimitiSoglia). The
// page's check, the settings window's tips and the offline editor's tips all read it.
std::pair<double, double> CampoCasella(std::span<const Parametro> g, int pagina, int record, const Opzioni& o);
// The same as a tip: both ends in the record's format (TestoIntervallo); the top held to
// what the record's bytes keep once the value is scaled for the unit, past which the check's
// write rule refuses a figure typed.
QString TestoCampo(std::span<const Parametro> g, int pagina, int record, const Opzioni& o);

// The page's check (CtrlCommutazione, CtrlSerbatoio, CtrlEmuLambda, CtrlInibiz, CtrlLed,
// CtrlMappaBase, Ctrl_Anomalie); every list holds vociLista entries.
EsitoControllo ControlloPagina(const MemoriaCentralina& m, const ValoriPagina& v, const Opzioni& o,
                               int vociLista = 2);

// ---- writing --------------------------------------------------------------------------

// Where the values of a write come from.
enum class Sorgente {
    Controlli,   // the page's controls (Applica 0)
    Letti,       // the raw values read at opening, unchanged (Applica 1)
    Connessione, // the default values Dato(0), which the unit's read sets to fixed texts (InMemor)
};

struct TramaScrittura {
    QString Trama;                               // STX ... ETX
    std::vector<std::pair<int, qint64>> Valori;  // record, raw value carried
};

// The hexadecimal field of a value n bytes wide: rounded half to even, upper case, cut to
// its last 2n digits (two's complement for negatives).
QString CampoEsadecimale(double valore, int nByte);

// The page's write frames in sending order ("S" with word padding from 3072 up, "I"
// without below). A box that still shows the value known to be in the unit sends that raw
// value unchanged, so storing one edit never shifts the other values by their display
// rounding.
std::vector<TramaScrittura> TrameScrittura(const MemoriaCentralina& m, const ValoriPagina& v, Sorgente s,
                                           const Opzioni& o);

// After the unit acknowledged frame t: each record it carried is recorded as in the unit
// (Dato(2) := the shown form of the raw value sent) and its control shows that value. The
// duty-cycle box and AppoggioEmu follow the frame that carries the last emulation pair.
void RegistroScrittura(MemoriaCentralina& m, ValoriPagina& v, const TramaScrittura& t, bool risoluzione10Bit);

// ---- exit check -----------------------------------------------------------------------

// True when a control of the page differs from what the window knows to be in the unit.
bool PaginaModificata(const MemoriaCentralina& m, const ValoriPagina& v);

// ---- tank-level page ------------------------------------------------------------------

// The five thresholds derived from the empty (E) and full (F) calibration points, in box
// order 2 to 6 (reserve, level 1, level 2, level 3, extra-full), unrounded: each level starts
// from the whole number shown for the one before it, and none passes the full point. The
// extra-full level is held at `massimo`: the top the page's check takes at box 6
// (CampoCasella), on the input's scale.
std::array<float, 5> DerivoSoglie(double vuoto, double pieno, double massimo);

// The bounds of threshold box i (2 to 6) between its neighbours, both inclusive: what leaving
// the box keeps.
std::pair<double, double> LimitiSoglia(const ValoriPagina& v, int i, double limiteMassimo);

// What tank box i takes at this moment, both ends inclusive, on the page's scale: leaving the
// box and the page's check together, the other boxes as `v` holds them. The levels rise empty,
// reserve, 1, 2, 3, full, extra-full, from the check's floor at box 0 to its top at box 6, so
// each threshold lies between the levels beside it (level 3 up to the full point, not the
// extra-full one). A calibration point typed derives the thresholds anew, so the empty level
// takes the floor up to the full level and the full level the empty one up to the top. A
// neighbour's figure past the floor or the top is held there, as the page refuses it first.
std::pair<double, double> CampoSerbatoio(std::span<const Parametro> g, const ValoriPagina& v, int i, const Opzioni& o);

} // namespace torvex::impostazioni
