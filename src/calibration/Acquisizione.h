#pragma once
// The plain logic of a calibration run: the working state its steps share, the clock test
// that times their waits, the set-up frames, the rpm dividers and the marking of the
// calibration entries as not acquired. No window and no port here.
#include "model/Tarature.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace torvex {

// -1 no run (live view); 0 set-up page; 1 MAP; 2 TPS; 3 lambda probe; 4 base map by
// displacement; 5 base-map acquisition; 6 settings and first acquisition.
namespace acquisizione {
inline constexpr int Nessuno = -1;
inline constexpr int Impostazione = 0;
inline constexpr int MAP = 1;
inline constexpr int TPS = 2;
inline constexpr int Lambda = 3;
// A first installation's settings station and first acquisition, which leads on to the base-map
// acquisition once the unit is programmed.
inline constexpr int PrimaAcquisizione = 6;
} // namespace acquisizione

// Pending codes of a calibration run.
inline constexpr int CodiceLetturaTarature = 280;  // CutOff(2) and Minimo(2) before a step
inline constexpr int CodiceAvvioTaratura = 82;     // the four set-up frames
inline constexpr int CodiceAccettoTaratura = 310;  // the two rpm dividers
inline constexpr int CodiceTaraturaLambda = 83;     // the lambda step's two cells
inline constexpr int CodiceScritturaMAP = 204;      // the pressure-sensor kind after the MAP step
inline constexpr int CodiceConfermaMAP = 200;       // a step's results stored: MAP, TPS, lambda
inline constexpr int CodiceConfermaTPS = 201;
inline constexpr int CodiceConfermaLambda = 202;
inline constexpr int CodiceConfermaImpostazione = 205; // the set-up page stored

// The base-map acquisition points (seven of them, by rpm).
struct PuntoAcquisizione {
    int Stato = 0;     // 0 not acquired, 1 being sampled, 2 acquired
    int Valore = -1;
    int Minimo = 0, Massimo = 0; // the point's rpm window, both bounds excluded
};

// The working state of the steps of a run: phase, timed waits, the newest graph point and
// the counters of each step. Reset at every GestiscoAutoTar.
struct StatoPasso {
    int PassoAcquisizione = 0;      // 0 waiting (or no run), 1 a step begins, then its phases
    int SottoPassoAcquisizione = 0; // the warning shown last, 0 none
    double TempoInizio = -1;        // a reading of the steps' clock (seconds); -1 not running
    double TempoAvviso = -1;
    double PuntoX = -1, PuntoY = -1;         // newest point: sample count, raw value
    double PuntoXPrec = -1, PuntoYPrec = -1; // the point drawn last
    bool NuovoPunto = false;
    // Time axis: origin, width of the visible window, first visible point. Wider than the
    // 16 bits of old so an hour-long step keeps scrolling.
    std::array<qint32, 3> LimitiScalaX{0, 600, 0};
    std::array<qint32, 2> LimitiScalaY{0, 1024};
    double SogliaMagro = -1, SogliaRicco = -1;
    double MinimoRilevato = -1, MassimoRilevato = -1;
    double LimiteAltoTPS = -1, LimiteBassoTPS = -1;
    int ConteggioPressioni = 0;
    int ContaRicco = 0, ContaMagro = 0;
    int StatoLambdaPrec = -1;
};

// The steps' clock: seconds of the monotonic clock on a 24-hour dial (0 to 86400), so the
// turn-over rule of TempoScaduto holds. Not the wall clock: one set back or forward while a
// step waits (a daylight-saving change, a time sync, the installer correcting it) would end
// the wait at once or an hour early.
double SecondiOrologio();

// True when at least `secondi` have passed from `inizio` (a clock reading on the 24-hour
// dial, cut to hundredths) to `adesso`; a wait that crosses the dial's midnight counts on.
bool TempoScaduto(double inizio, double secondi, double adesso);

// Every measured calibration entry, and the rpm divider for 10, marked not acquired (-1 in
// Dato and DatoSalvato). The divider for 1000, the phonic wheel, the over-rev threshold and
// the pressure-sensor kind keep their values.
void AzzeroAcquisizioni(TabellaTarature& t);

// The choices of the set-up page, each a list index (-1 nothing chosen).
struct ScelteImpostazione {
    int TipoS = -1, DirInv = -1, Assorb = -1, TTPS = -1, AutoAdatt = -1, Fonica = -1, CompP1 = -1;
    // In the order the page checks them.
    std::array<int, 7> InOrdine() const { return {TipoS, DirInv, Assorb, TTPS, AutoAdatt, Fonica, CompP1}; }
};

// A value in a field of 2 x nByte digits: the rightmost digits of its text prefixed with
// zeros (a wider value loses its high-order digits). Decimal, or upper-case hexadecimal
// (a negative value as its 16-bit two's complement).
QString CampoDecimale(qint64 valore, int nByte);
QString CampoEsadecimale(qint64 valore, int nByte);

// A write frame body (no STX/ETX): "W", address and byte count in 4 digits, the data.
QString CorpoScrittura(int indirizzo, const QString& dati);
// The write of one calibration entry's working value at its live-memory cell.
QString CorpoScritturaTaratura(const Taratura& t);

// The four set-up frame bodies A (probe), B (throttle), C (phonic wheel) and D (pressure
// sensor), from the choices and the entries' cells. Every choice must be chosen (>= 0).
QStringList TrameImpostazione(const ScelteImpostazione& s, const TabellaTarature& t);

// The pressure-sensor kind stored for a CompP1 choice: 1 for the first, 2 for any other.
int ValoreP1(int sceltaCompP1);

// The rpm dividers (nominal 10 and 1000) from the rpm the unit reports (its raw live text)
// and the rpm typed by the installer. programmata: the reading is first freed of the
// divider now stored in the unit (salvato1000). No usable reading (not a number, 0, a
// stored divider of 0) gives 10 and 1000.
struct Divisori {
    double Dieci = 10;
    double Mille = 1000;
};
Divisori CalcoloDivisori(const QString& giriLetti, const QString& giriDigitati, bool programmata,
                         double salvato1000);

// A store frame in the internal EEPROM: "S", the first entry's EEPROM address, the byte
// count, the entries' working values one field each, filled with "F" to whole words.
QString CorpoMemorizzazione(std::initializer_list<const Taratura*> voci);
// The same with fields given as (value, entry whose width it takes).
QString CorpoMemorizzazione(int indirizzo, const std::vector<std::pair<qint64, int>>& campi);

// The code of the pressure-sensor kind written after the MAP step: 0 -> 00, 1 -> 11, else FF.
int CodiceP1(double p1);

// What the MAP step derives from its two readings (raw units).
struct RisultatiMAP {
    double AltriMAP[4] = {-1, -1, -1, -1};
    double AltriTPS[2] = {-1, -1};
    bool SoglieTPS = false;   // AltriTPS set (cut-off threshold type 0)
    bool SoglieMinimo = false; // AltriMAP[2], [3] set (idle threshold type 0)
    double P1 = -1;
    double ZoneMAP[8] = {};
};
// minimo: idle reading MAP(0); massimo: atmospheric MAP(1); p1: the kind now (2 stays 2);
// programmata with the stored threshold types: the MAP-based cut-off and idle thresholds.
// t gives the cells for the raw <-> mbar conversion of the lowest zone.
RisultatiMAP CalcoloMAP(double minimo, double massimo, double p1, bool programmata, double tipoCutOff,
                        double tipoMinimo, const TabellaTarature& t);

// What the TPS step derives from the closed and full throttle values.
struct RisultatiTPS {
    double AltriTPS[3] = {-1, -1, -1};
    double AltriMAP[2] = {-1, -1}; // entries 2 and 3
    bool SoglieTPS = false, SoglieMinimo = false;
};
RisultatiTPS CalcoloTPS(double chiusa, double aperta, bool programmata, double tipoCutOff, double tipoMinimo);

// The lambda step's six switching values from the lean and rich extremes and the range.
std::array<double, 6> CalcoloLambda(double magro, double ricco, int range);

} // namespace torvex
