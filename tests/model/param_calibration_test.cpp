// Calibration entries and the base-map cell lists: their cells, which of them follow a
// parameter record, and what a rebuild keeps.
#include "model/Memoria.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using namespace torvex;

namespace {

using Cella = std::tuple<int, int, int>; // EEPROM address, RAM address, bytes

// Reduces anything with Indirizzo, IndirizzoRAM and NByte members to one tuple, so a calibration
// entry, a map cell and a parameter record can be compared as cells with a single EXPECT_EQ.
template <class T>
Cella cellaDi(const T& v)
{
    return {v.Indirizzo, v.IndirizzoRAM, v.NByte};
}

// Each test gets a fresh heap-held unit memory, calibration table and cell lists, filled by
// CreoTabellaParametri with 0 as its third argument before the test body runs.
struct ParamCalibration : ::testing::Test {
    std::unique_ptr<MemoriaCentralina> m = std::make_unique<MemoriaCentralina>();
    TabellaTarature t;
    BaseMapCells celle;

    void SetUp() override { CreoTabellaParametri(*m, t, 0, celle); }
};

} // namespace

// Every entry is checked by name: 19 have a fixed cell, 12 take the cell of a parameter record.
// The last check makes the two lists count exactly the 31 pointers Voci() returns.
TEST_F(ParamCalibration, EntriesHaveTheirCellsInMemberOrder)
{
    struct Voce {
        const char* nome;
        int ee, ram, bytes;
    };
    // Entries on a cell of their own (a RAM address of 0: none).
    const Voce fisse[] = {
        {"Sonda_Lambda(0)", 3074, 0, 1}, {"Sonda_Lambda(1)", 3075, 1, 1}, {"Sonda_Lambda(2)", 3076, 2, 1},
        {"Sonda_Lambda(3)", 3120, 0, 2}, {"Sonda_Lambda(4)", 3122, 0, 2}, {"Altri_Lambda(0)", 3124, 25, 2},
        {"Altri_Lambda(1)", 3126, 27, 2}, {"TPS(0)", 3077, 4, 1},           {"TPS(1)", 3088, 8, 2},
        {"TPS(2)", 3090, 10, 2},         {"TPS(3)", 3098, 18, 1},          {"TPS(4)", 3152, 0, 2},
        {"TPS(5)", 3078, 5, 1},          {"MAP(0)", 3104, 0, 2},           {"MAP(1)", 3106, 0, 2},
        {"DivGiri(0)", 3079, 3, 1},      {"DivGiri(1)", 3208, 66, 2},      {"RuotaFonica", 3080, 77, 1},
        {"P1", 3312, 122, 1},
    };
    // Entries on the cell of a parameter record.
    const std::pair<const char*, const Parametro*> copiate[] = {
        {"Altri_Lambda(2)", &m->Minimo[6]},      {"Altri_Lambda(3)", &m->Minimo[5]},
        {"Altri_Lambda(4)", &m->PienoCarico[8]}, {"Altri_Lambda(5)", &m->PienoCarico[7]},
        {"Altri_TPS(0)", &m->CutOff[3]},         {"Altri_TPS(1)", &m->CutOff[4]},
        {"Altri_TPS(2)", &m->Commutazione[1]},   {"Altri_MAP(0)", &m->PienoCarico[2]},
        {"Altri_MAP(1)", &m->PienoCarico[3]},    {"Altri_MAP(2)", &m->Minimo[3]},
        {"Altri_MAP(3)", &m->Minimo[4]},         {"SogliaFG", &m->FuoriGiri[0]},
    };
    const auto voci = t.Voci();
    ASSERT_EQ(voci.size(), 31u);
    // Scans names 0 to 30 through NomeVoce and returns the pointer at the same index of voci. It
    // returns nullptr when no name matches, and the ASSERT_NE that follows ends the test before
    // that null is used.
    auto trova = [&](const QString& nome) -> const Taratura* {
        for (int i = 0; i < 31; ++i)
            if (TabellaTarature::NomeVoce(i) == nome)
                return voci[static_cast<std::size_t>(i)];
        return nullptr;
    };
    for (const Voce& v : fisse) {
        const Taratura* e = trova(QString::fromLatin1(v.nome));
        ASSERT_NE(e, nullptr) << v.nome;
        EXPECT_EQ(cellaDi(*e), Cella(v.ee, v.ram, v.bytes)) << v.nome;
        EXPECT_EQ(e->Formato, "#0") << v.nome;
    }
    for (const auto& [nome, record] : copiate) {
        const Taratura* e = trova(QString::fromLatin1(nome));
        ASSERT_NE(e, nullptr) << nome;
        EXPECT_EQ(cellaDi(*e), cellaDi(*record)) << nome;
        // Guards against a record with no cell at all: both sides would then be (0, 0, 0) and the
        // equality above would pass for nothing.
        EXPECT_NE(e->Indirizzo, 0) << nome;
        EXPECT_EQ(e->Formato, "#0") << nome;
    }
    EXPECT_EQ(std::size(fisse) + std::size(copiate), 31u);
    // Member order, as the acquisition file names them.
    EXPECT_EQ(TabellaTarature::NomeVoce(0), "Sonda_Lambda(0)");
    // Voci() hands out pointers into t itself, in member order. Index 0 is Sonda_Lambda[0] and
    // index 28 is RuotaFonica, so writes through them reach the table.
    EXPECT_EQ(voci[0], &t.Sonda_Lambda[0]);
    EXPECT_EQ(voci[28], &t.RuotaFonica);
    EXPECT_EQ(TabellaTarature::NomeVoce(30), "P1");
    // This is the same cell param_table_test pins for FuoriGiri[0], which is the record SogliaFG
    // follows.
    EXPECT_EQ(cellaDi(t.SogliaFG), Cella(3150, 39, 2));
}

// The nine base-map cells are pinned by value. Four of them are spot-checked against the records
// they show, and the seven function cells are checked against their records and format.
TEST_F(ParamCalibration, CellListsOfTheBaseMapPages)
{
    const Cella base[9] = {{3136, 51, 2}, {3138, 43, 2}, {3140, 45, 2}, {3142, 49, 2}, {3144, 47, 2},
                           {3146, 37, 2}, {3148, 41, 2}, {3116, 181, 2}, {2, 1024, 2}};
    const Parametro* funzioni[7] = {&m->Lambda[4], &m->Transitori[0], &m->Rilasci[0], &m->FreqCtrl[1],
                                    &m->Lambda[3], &m->CutOff[3],     &m->CutOff[4]};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(cellaDi(celle.CelleMappaBase[i]), base[i]) << i;
    // Their cells are those of the records the pages show.
    EXPECT_EQ(cellaDi(celle.CelleMappaBase[0]), cellaDi(m->Minimo[0]));
    EXPECT_EQ(cellaDi(celle.CelleMappaBase[5]), cellaDi(m->Commutazione[2]));
    EXPECT_EQ(cellaDi(celle.CelleMappaBase[6]), cellaDi(m->FuoriGiri[1]));
    EXPECT_EQ(cellaDi(celle.CelleMappaBase[8]), cellaDi(m->RPMZone[1]));
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(cellaDi(celle.CelleFunzioniMappa[i]), cellaDi(*funzioni[i])) << i;
        EXPECT_EQ(celle.CelleFunzioniMappa[i].Formato, "#0");
    }
    // Index 3 is also pinned by number, so a shift of FreqCtrl[1] together with the list would
    // still fail.
    EXPECT_EQ(cellaDi(celle.CelleFunzioniMappa[3]), Cella(3154, 90, 2));
}

TEST_F(ParamCalibration, RebuildKeepsValuesAndMissingWorkingAddresses)
{
    for (Taratura* v : t.Voci()) {
        // -1 marks a value not yet acquired; it and the saved 42 must both survive the rebuild.
        v->Dato = -1; // not acquired
        v->DatoSalvato = 42;
    }
    celle.CelleMappaBase[8].Dato = 7;
    celle.CelleFunzioniMappa[0].DatoSalvato = 9;
    EXPECT_EQ(t.MAP[0].IndirizzoRAM, 0);
    // Starting from the RAM address 0 checked above, 55 must survive the rebuild, since the
    // rebuild does not rewrite a missing working address.
    t.MAP[0].IndirizzoRAM = 55; // entries without a working address keep the one they hold

    // Building the offline table refills the program-wide lists with the same cells.
    auto off = std::make_unique<MemoriaCentralina>();
    TabellaTarature tOff;
    // The cells as first built, compared after both rebuilds below.
    BaseMapCells primaCelle = celle;
    // The same cell lists are rebuilt twice, first from a fresh memory and table and then from m.
    // The values set at 114 and 115 still survive both rebuilds, and the fresh table's MAP[0]
    // keeps RAM 0.
    CreoTabellaParametri(*off, tOff, 0, celle);
    CreoTabellaParametri(*m, t, 0, celle);

    for (const Taratura* v : t.Voci()) {
        EXPECT_EQ(v->Dato, -1);
        EXPECT_EQ(v->DatoSalvato, 42);
    }
    EXPECT_EQ(t.MAP[0].IndirizzoRAM, 55);
    EXPECT_EQ(tOff.MAP[0].IndirizzoRAM, 0);
    EXPECT_EQ(celle.CelleMappaBase[8].Dato, 7);
    EXPECT_EQ(celle.CelleFunzioniMappa[0].DatoSalvato, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(cellaDi(celle.CelleMappaBase[i]), cellaDi(primaCelle.CelleMappaBase[i]));
    EXPECT_EQ(cellaDi(tOff.SogliaFG), cellaDi(t.SogliaFG));
}
