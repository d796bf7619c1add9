#pragma once
// The table of the unit's parameters: 363 records in 31 named groups.
#include "model/Parametro.h"
#include "model/Tarature.h"

#include <QString>

#include <array>
#include <vector>

namespace torvex {

// The full-load table, 8 rows by 3 columns; column 0 holds the rpm breakpoints.
// TabPC(j, c) is record 162 + j + 8c: stored column by column.
struct TabellaPC {
    Parametro Cella[3][8]; // [column][row]

    Parametro& operator()(int j, int c) { return Cella[c][j]; }
    const Parametro& operator()(int j, int c) const { return Cella[c][j]; }
};

// Type of `Memoria` (the connected unit) and `MemoriaOff` (an image opened offline).
// Members in record order; record n is the n-th Parametro counting from 0.
struct MemoriaCentralina {
    static constexpr int NumeroRecord = 363;
    // Records 0 to 320 are the tuning families, 321 to 362 the settings families.
    static constexpr int PrimoRecordImpostazioni = 321;

    Parametro Lambda[7];           //   0-6
    Parametro ZoneGiri[7];         //   7-13
    Parametro ZoneTPS[4];          //  14-17
    Parametro SoglieLam[6];        //  18-23  lambda-zone chart thresholds, no cell
    Parametro LamInf[40];          //  24-63
    Parametro LamSup[40];          //  64-103
    Parametro CutOff[13];          // 104-116
    Parametro GiriResCO[16];       // 117-132
    Parametro PienoCarico[13];     // 133-145
    Parametro GiriResPC[16];       // 146-161
    TabellaPC TabPC;               // 162-185
    Parametro Minimo[12];          // 186-197
    Parametro MinimoExtra[2];      // 198-199
    Parametro Transitori[7];       // 200-206
    RigaTabella TabTransitori[4];  // 207-230  row r column c = 207 + 6r + c
    Parametro Rilasci[2];          // 231-232
    RigaTabella TabRilasci[4];     // 233-256  row r column c = 233 + 6r + c
    Parametro FuoriGiri[2];        // 257-258
    Parametro FreqCtrl[12];        // 259-270
    Parametro Stechiometria[3];    // 271-273
    Parametro AutoA[11];           // 274-284
    Parametro AutoAE[15];          // 285-299
    Parametro AutoAM[5];           // 300-304
    Parametro RPMZone[16];         // 305-320
    Parametro Commutazione[12];    // 321-332
    Parametro Serbatoio[7];        // 333-339
    Parametro EmuLambda[13];       // 340-352
    Parametro Inibiz[2];           // 353-354
    Parametro Anomalie[5];         // 355-359
    Parametro MappaBase[2];        // 360-361
    Parametro Led[1];              // 362

    // Record n (0 to 362) in table order; std::out_of_range for another n.
    Parametro& Record(int n);
    const Parametro& Record(int n) const;
    // All 363 records in table order.
    std::array<Parametro*, NumeroRecord> Records();
    std::array<const Parametro*, NumeroRecord> Records() const;
};

// One named member of MemoriaCentralina, as a run of records in table order.
// Index k inside a member: TabPC(j, c) is k = j + 8c; a band table's row r column c is k = 6r + c.
struct GruppoMemoria {
    const char* Nome;
    int Primo;  // number of its first record
    int Conta;  // number of records
};

// The 31 members in table order.
const std::vector<GruppoMemoria>& GruppiMemoria();

// Gives every record of `tabella` its structure (Indirizzo, IndirizzoRAM where it has one,
// NByte, Formato "#0"), then builds the calibration entries and cell lists
// (CreoTabellaCelle). Values and limits already in the records stay; so does the
// IndirizzoRAM of records without a working copy. The table is the same for every unit
// kind (`tipo`).
void CreoTabellaParametri(MemoriaCentralina& tabella, TabellaTarature& tarature, qint16 tipo,
                          BaseMapCells& celle);

} // namespace torvex
