#pragma once
// The plain logic of the base-map acquisition with the engine running: the rpm windows of
// the seven points, which point and which MAP row a reading falls in, the correction an
// acquired cell carries over its column, the completion of the table and the frames of the
// opening exchange, the store and the leaving. No window and no port here.
#include "calibration/Acquisizione.h"
#include "model/LimitiSoglie.h"
#include "model/Tarature.h"

#include <QString>

#include <array>
#include <vector>

namespace torvex {

struct MemoriaCentralina;

namespace mappabase {
inline constexpr int Punti = 7;
inline constexpr int Righe = 8;
inline constexpr int Colonne = 16;
inline constexpr int CellaMin = int(limiti::ValoreCellaMappa.minimo);
inline constexpr int CellaMax = int(limiti::ValoreCellaMappa.massimo);
// Frames of the opening exchange: 16 rpm zones, 8 blocks of the table, 14 cells read, 13
// cells overridden and the last fixed write.
inline constexpr int FrameApertura = 52;
} // namespace mappabase

using TabellaMappa = CellaMappa[mappabase::Righe][mappabase::Colonne];

// The rpm windows of the points from the stored lowest idle speed and the zone speeds (the
// numbers of the 16 rpm-zone texts). Point 0 runs from 0 to idle + 150, point i from 1 to 6
// is centred (+-200) on zone 2i + 1. A point whose speed lies above the over-rev threshold
// counts as acquired (Stato 2); the result tells which points are so hidden.
std::array<bool, mappabase::Punti> FinestrePunti(std::array<PuntoAcquisizione, mappabase::Punti>& punti,
                                                 double minimoSalvato, const std::array<double, mappabase::Colonne>& zone,
                                                 double sogliaFuoriGiri);

// The point whose window holds rpm (bounds excluded; the highest index wins), -1 for none.
int PuntoDaGiri(double rpm, const std::array<PuntoAcquisizione, mappabase::Punti>& punti);

// A raw MAP reading held within the first and the last breakpoint.
double LimitoMAP(double grezzo, const double (&zone)[mappabase::Righe]);
// The first MAP row whose band holds the raw reading (bounds included: a reading halfway
// between two breakpoints belongs to the lower row); -1 when none does.
int RigaDaMAP(double grezzo, const double (&zone)[mappabase::Righe]);

// The change of the acquired cell (riga, 2 punto + 1) against the unit's value, carried to
// the other rows of that column (each held within 5..210).
void PropagoCorrezione(TabellaMappa& mappa, int riga, int punto);

// Completes the table before it is stored: the even columns between the point columns, the
// last two columns, row 0 and column 0 (a programmed unit also gets its corner cell).
// zone: the zone speeds; a point column above the over-rev threshold copies its left one.
void CompletoMappa(TabellaMappa& mappa, const std::array<double, mappabase::Colonne>& zone, double sogliaFuoriGiri,
                   bool programmata);

// The store: for each column two "I" frames of its 8 rows, at 48 + 8c and at 352 + 8c.
QString CodaMemorizzoMappa(const TabellaMappa& mappa);

// The live-memory cells the acquisition reads (in the order of the reads), and those it
// overrides with the data written (in the order of the writes).
std::array<Taratura*, 14> CelleLette(BaseMapCells& celle);
struct Sostituzione {
    Taratura* cella = nullptr;
    QString dati;
};
std::vector<Sostituzione> CelleSostituite(BaseMapCells& celle);

// The opening exchange: the rpm-zone reads, the 8 reads of the table, the cell reads, the
// overriding writes and the fixed write of two zero bytes at 227.
QString CodaApertura(const MemoriaCentralina& memoria, BaseMapCells& celle);

// The leaving: the command byte cleared, then each cell written back with its Dato.
QString CodaUscita(const std::vector<const Taratura*>& celle);

// The unit's command byte (live memory 127) set to a value, with no pending code.
QString TramaComandoMappa(int valore);

} // namespace torvex
