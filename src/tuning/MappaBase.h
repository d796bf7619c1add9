#pragma once
// The base map as the unit keeps it: 16 rpm breakpoints by 8 MAP breakpoints with one byte in
// each of the 128 cells (cell of rpm column c and MAP row r: index 8c + r). Plain logic of
// the base-map window: where the live operating point falls, the interpolation of a
// column, and the frames that store the whole map with what each of them carries.
#include "model/LimitiSoglie.h"

#include <QChar>
#include <QString>

#include <array>
#include <vector>

namespace torvex {

namespace mappa {
inline constexpr int Colonne = 16;
inline constexpr int Righe = 8;
inline constexpr int Celle = Colonne * Righe;
inline constexpr int CellaMin = int(limiti::ValoreCellaMappa.minimo);
inline constexpr int CellaMax = int(limiti::ValoreCellaMappa.massimo);
inline constexpr int IndirizzoMAP = 32;         // the MAP breakpoints in the external EEPROM
inline constexpr int IndirizzoCelle = 48;       // the cells in the external EEPROM
inline constexpr int IndirizzoCelleRAM = 1064;  // the cells in the working memory
inline constexpr int CelleBlocco = 16;          // cells of one re-read
} // namespace mappa

// The rpm column whose band holds rpm (bands end halfway between breakpoints, the first
// starts at 0, the last ends at the last breakpoint; the first match wins); -1 for none.
int ColonnaGiri(double rpm, const std::array<double, mappa::Colonne>& giri);
// The MAP row whose band holds map: row 0 at or below the first breakpoint, row 7 above
// the last, else bands ending halfway between breakpoints; -1 for none.
int RigaMAP(double map, const std::array<double, mappa::Righe>& mapv);

// Rows 2 to 6 of a column from row 1 (a) to row 7 (b): equal steps, each step from the
// value limited to the cell range, each result rounded halves away from zero.
std::array<int, 5> Interpolo(double a, double b);

// A cell value typed by the installer: rounded halves to even, limited to the cell range.
int LimitoCella(double valore);

// One frame of the store with what it carries.
struct TramaMappa {
    QString trama;          // STX .. ETX
    QChar lettera;
    int indirizzo = 0;
    int conteggio = 0;
    std::vector<int> giri;  // indices of the rpm breakpoints written
    std::vector<int> mapv;  // indices of the MAP breakpoints written
    std::vector<int> celle; // indices of the cells written
};

// The store: both external EEPROM copies, the internal EEPROM words and the working memory,
// in the unit's order (62 frames). mapGrezzo: the MAP breakpoints already as raw readings.
std::vector<TramaMappa> CodaMemorizzo(const std::array<double, mappa::Colonne>& giri,
                                      const std::array<double, mappa::Righe>& mapGrezzo,
                                      const std::array<double, mappa::Celle>& celle);

// An rpm breakpoint as the model's rpm-zone text: a blank (a minus for a negative number),
// the digits, blanks to 8 characters.
QString TestoZonaGiri(double giri);

} // namespace torvex
