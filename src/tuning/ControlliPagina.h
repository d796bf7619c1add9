#pragma once
// Helpers the idle and full-load pages share: the indexed object names of control
// arrays, plain-text labels, showing a control with its enabled state, the display scales
// of the load and lambda thresholds, option-list positions, and the linking of a pair of
// records that bound each other.
#include "model/LimitiSoglie.h"
#include "tuning/GrigliaZone.h"
#include "tuning/PaginaMessaP.h"

#include <QLabel>
#include <QString>
#include <QWidget>
#include <QList>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QGridLayout;
class QLineEdit;

namespace torvex {

class CasellaValore;
class GrigliaTabella;
class ListaScelta;
struct Parametro;

namespace pagine {

// "Array_Index", the object name of member `indice` of a control array.
QString Nome(const char* array, int indice);
QLabel* Etichetta(QWidget* padre, const QString& nome, const QString& testo = {});
// visibile and abilitato at once; a null control is left alone.
void Mostro(QWidget* w, bool visibile, bool abilitato);
inline void Mostro(QWidget* w, bool acceso)
{
    Mostro(w, acceso, acceso);
}

// A page's controls outlive the page while the window's children go: their hooks must no
// longer reach it. Null controls are skipped.
void Scollego(std::initializer_list<GrigliaTabella*> griglie);
void Scollego(std::initializer_list<ListaScelta*> liste);
void Scollego(const QList<CasellaValore*>& caselle);

// Throttle thresholds: record scale 0..1023, shown on 0..255 unless the inputs are 10-bit.
double Disp(const ContestoPagina& c, double x);
double Rec(const ContestoPagina& c, double v);
// Lambda thresholds by the probe's range (ScalaSoglie).
double LamDisp(const ContestoPagina& c, double x);
double LamRec(const ContestoPagina& c, double v);
// Manifold pressure: raw reading -> mbar and back (banco as ConvertoMAPGrezzo's). A pressure the
// unit's calibration cannot read, or the page cannot show (MapEntryReading), has no raw value: it
// comes back infinite, which no record holds, so the page's write refuses it (with its own text,
// see CodaScrittura::SenzaLettura) instead of sending the clipped end of the reading, or a reading
// the page would show back as another figure.
double MAPMostrato(const ContestoPagina& c, double grezzo);
double MAPGrezzo(const ContestoPagina& c, double mbar, quint8 banco = 0);
// The raw value a pressure box goes back with as it came (Parametro::GrezzoDi of side `lato`), so an
// untouched pressure does not drift through its rounded figure. None once the installer typed into
// the box (`digitata`) while the page shows that raw value at its floor (MapShownAtFloor): the
// figure there is not its pressure, and the same figure typed means the pressure typed, which
// goes out as MAPGrezzo's reading instead of the old one below the floor.
std::optional<double> MAPTenuto(const ContestoPagina& c, const Parametro& r, int lato, double mostrato, bool digitata);
// The range tip of a pressure box: the whole pressures from min to max that MAPGrezzo takes
// (empty when it takes none), in the record's format.
QString TraMAP(const ContestoPagina& c, const Parametro& r, double min, double max, quint8 banco = 0);
// Actuator speed (steps per second) -> the unit's value: the raw value the record's side
// `lato` (0 stored, 1 working) came with while the speed is still the one it showed, so an
// untouched speed goes back unchanged; otherwise ConvertoFrequenza of the speed.
double FrequenzaGrezza(const Parametro& r, int lato, double mostrato);
// A unit text of section "MISURE".
QString Misura(const ContestoPagina& c, const char* chiave);

// The position of a list for a value, -1 when the list has no such item.
int Scelta(double valore, const QComboBox* lista);
// The text of the item at position `valore`, empty for none.
QString VoceLista(const QComboBox* lista, double valore);

// A range tip: min and max in the record's format (TestoIntervallo).
QString Tra(const Parametro& r, double min, double max);
// Two records bounding each other (the lower one's value is the upper one's LimiteMin, the
// upper one's value the lower one's LimiteMax) within the range both share, the lower one's
// LimiteMin to the upper one's LimiteMax: the partner's facing bound := limite, the figure
// `lasciato` (the box left) holds, first held within that range (limiti::Tenuto). The
// result is the partner's range tip: `mostrato` (or the held limit brought to the display scale)
// on the facing side, the partner's other limit brought to the display scale by `scala` (none: as
// recorded).
QString LegoCoppia(Parametro& compagno, const Parametro& lasciato, bool compagnoSopra, double limite, double mostrato,
                   const std::function<double(double)>& scala = {});
// The same for two pressures, bounded as typed, whose readings go out in the same order: the
// partner's tip is TraMAP of its limits, less what would not keep the pair in order once sent
// against `lettura`, the reading the box left goes out with (MapPairRange). `stretta`: the
// pair must differ, on the figures and on the count sent.
QString LegoCoppiaMAP(const ContestoPagina& c, Parametro& compagno, const Parametro& lasciato, bool compagnoSopra,
                      double limite,
                      std::optional<double> lettura, bool stretta);
// The box of a pair (lower, upper) whose figure lies outside `comune`, the range both share, as
// limiti::FuoriComune has it; null when both lie within it.
QWidget* FuoriComune(QLineEdit* basso, QLineEdit* alto, limiti::Campo comune);
// limiti::ComunePressioni with the page's sensor.
limiti::Campo ComunePressioni(const ContestoPagina& c, limiti::Campo comune);
// Two pressures of a pair as they go out: the lower one's reading stands for a pressure not
// above the upper one's (`stretta`: below it, never the same count). A reading that is no
// number is left to the write, which refuses it with its own text.
bool MAPInOrdine(const ContestoPagina& c, double letturaBassa, double letturaAlta, bool stretta);

// A reset table by rpm zone (the 16 records of `tabella`) shown in `griglia`: every zone
// from the grid's first data row up in the VXA and EN editions (tutteLeZone), the three
// zones of `indici` in the base edition.
// The record of data row `riga` (null for a row that stands for none).
Parametro* RecordRigaZone(Parametro* tabella, const GrigliaTabella& griglia, bool tutteLeZone, const IndiciZone& indici,
                          int riga);
// The 16 values a write sends: the stored values, and with dallaGriglia the grid's value for
// every zone it has a row for (in the base edition each row stands for its range of zones).
std::vector<double> ValoriZone(const Parametro* tabella, const GrigliaTabella& griglia, bool tutteLeZone,
                               const IndiciZone& indici, bool dallaGriglia);

// The working reset table "Giri_ResCO" over `padre`: column 2 edits the record of its row
// (recordRiga), whose edit text Dato(2) follows each cell left; "-" and the decimal point
// only where the edition (tutteLeZone) and the record's format allow them.
GrigliaTabella* GrigliaZoneLavoro(QWidget* padre, std::function<Parametro*(int riga)> recordRiga, bool tutteLeZone);

// A working table and its stored twin open at once stand side by side, the working one on
// the left: when one had to be moved in from the window's edge over the other, the working
// one makes way to the left (and, short of room there, the twin to the right).
void Affianco(GrigliaTabella* lavoro, GrigliaTabella* salvato);
// Keeps the page at least as wide as the widest pair of `coppie` side by side, so that the
// two tables of a pair always find room next to each other.
void SpazioCoppie(QGridLayout* layout, std::initializer_list<std::pair<const GrigliaTabella*, const GrigliaTabella*>> coppie);

} // namespace pagine
} // namespace torvex
