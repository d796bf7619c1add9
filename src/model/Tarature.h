#pragma once
// Calibration entries of the unit and the working cells of the base map.
#include <QString>
#include <QtGlobal>

#include <array>

namespace torvex {

struct MemoriaCentralina;

// One calibration entry: a number, not a value text, with the cell it lives in.
struct Taratura {
    qint16 Indirizzo = 0;    // EEPROM address (internal from 3072 up)
    qint16 IndirizzoRAM = 0; // working-memory address; 0 = none
    QString Formato;         // "#0"
    quint8 NByte = 0;        // 1 or 2, most significant byte first
    double Dato = 0;         // current value; -1 = not acquired
    double DatoSalvato = 0;  // value last read from / written to the unit; -1 = none yet
};

// Calibration entries of one unit (`Tarature` for the connected unit, `TaratureOff` for an
// image opened offline). Apart from DivGiri, the member names are the keys of the
// acquisition file ("*TPS(0).Dato=", "*P1.Dato=").
struct TabellaTarature {
    static constexpr int NumeroVoci = 31;

    Taratura Sonda_Lambda[5];
    Taratura Altri_Lambda[6];
    Taratura TPS[6];
    Taratura Altri_TPS[3];
    Taratura MAP[2];       // raw readings at 380 mbar (0) and 1000 mbar (1)
    Taratura Altri_MAP[4];
    Taratura DivGiri[2];   // rpm dividers, nominal 10 (0) and 1000 (1)
    Taratura RuotaFonica;
    Taratura SogliaFG;
    Taratura P1;           // pressure-sensor kind: 0, 1, or 2 (two-point calibration)

    // Every entry in member order (Sonda_Lambda(0) .. P1).
    std::array<Taratura*, NumeroVoci> Voci();
    std::array<const Taratura*, NumeroVoci> Voci() const;
    // The entry's member name as written above, e.g. "Sonda_Lambda(0)", "RuotaFonica".
    static QString NomeVoce(int n);
};

// One cell of the base map: the stored byte and the acquired one.
struct CellaMappa {
    qint32 Originale = 0;
    qint32 Acquisito = 0;
};

// The base-map working cells, one set for the whole program (not one per parameter table).
struct BaseMapCells {
    double ZoneMAP[8] = {};        // raw load-zone limits
    CellaMappa MappaReset[8][16];  // [load row][rpm column]
    Taratura CelleMappaBase[9];     // cells read, overwritten and restored by the base-map pages
    Taratura CelleFunzioniMappa[7]; // further such cells
    // Per base-map cell (column * 8 + row): 2 while typed into in the tuning window and not
    // yet stored, 0 otherwise.
    quint8 StatoCelleLambdaRicco[128] = {};
};

// Gives every calibration entry of `tarature` and every entry of the two cell lists of
// `celle` its cell (addresses, length, "#0"), partly copied from records of `tabella`,
// which must already have its structure. Values (Dato, DatoSalvato) are never touched.
// Called as the last step of CreoTabellaParametri.
void CreoTabellaCelle(const MemoriaCentralina& tabella, TabellaTarature& tarature, BaseMapCells& celle);

} // namespace torvex
