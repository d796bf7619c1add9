/*
 * Gives every record of the unit's parameter table its EEPROM address, working-copy RAM address
 * and byte count, and finds records by number. One walk, perOgniGruppo, visits the members in
 * table order. Record, Records and GruppiMemoria all follow that walk, so record numbers, the
 * pointer list and the group runs agree for as long as its order matches the member ranges in
 * Memoria.h. CreoTabellaParametri sets every address through detail::ImpostoCella, then builds the
 * cells with CreoTabellaCelle.
 */
#include "model/Memoria.h"

#include "model/CellaStruttura.h"

#include <memory>
#include <span>
#include <stdexcept>
#include <utility>

namespace torvex {

namespace {

using detail::NessunaRAM;

// One record of the address table.
struct Cella {
    // Absolute EEPROM address: the internal EEPROM from 3072 on, the external one below it
    // (RPMZone uses 0 to 28).
    int ee;
    // Address of the working copy, or NessunaRAM for a record that has none.
    int ram;
    int bytes;
};

void imposto(Parametro& p, int ee, int ram, int bytes)
{
    detail::ImpostoCella(p, ee, ram, bytes);
}

// N is deduced from both arrays, so a group and a list of cells of different lengths do not
// compile; records and cells pair by position.
template <std::size_t N>
void imposto(Parametro (&gruppo)[N], const Cella (&celle)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        imposto(gruppo[i], celle[i].ee, celle[i].ram, celle[i].bytes);
}

// A band table of four rows. Columns 0 and 1 are the band's limits, five 2-byte cells in a
// row with working copies, so the end of a band (column 1) is the next band's start;
// columns 2 to 4 are 2-byte cells and column 5 a 1-byte cell, without working copies.
struct IndirizziBande {
    // EEPROM address of the first of the five band-limit cells; ramLimiti is the address of their
    // working copies.
    int limiti;
    int ramLimiti;
};

// For TabTransitori (limits at 3584), row 0 spans 3584 to 3586 and row 3 spans 3590 to 3592, so
// each row's end is the next row's start. colonne holds the start addresses of columns 2 to 4,
// stepping 2 per row, and of column 5, stepping 1.
void impostoTabellaBande(RigaTabella (&righe)[4], IndirizziBande bande, const int (&colonne)[4])
{
    for (int r = 0; r < 4; ++r) {
        RigaTabella& riga = righe[r];
        imposto(riga[0], bande.limiti + 2 * r, bande.ramLimiti + 2 * r, 2);
        imposto(riga[1], bande.limiti + 2 * (r + 1), bande.ramLimiti + 2 * (r + 1), 2);
        for (int c = 2; c <= 4; ++c)
            imposto(riga[c], colonne[c - 2] + 2 * r, NessunaRAM, 2);
        imposto(riga[5], colonne[3] + r, NessunaRAM, 1);
    }
}

// Calls f(name, span) for every member in table order; a band table gives one span per
// row, all under the member's name.
template <class Tabella, class F>
void perOgniGruppo(Tabella& t, F&& f)
{
    // This order fixes every record number: moving or adding a line renumbers all later records
    // and breaks the ranges listed in Memoria.h.
    f("Lambda", std::span(t.Lambda));
    f("ZoneGiri", std::span(t.ZoneGiri));
    f("ZoneTPS", std::span(t.ZoneTPS));
    f("SoglieLam", std::span(t.SoglieLam));
    f("LamInf", std::span(t.LamInf));
    f("LamSup", std::span(t.LamSup));
    f("CutOff", std::span(t.CutOff));
    f("GiriResCO", std::span(t.GiriResCO));
    f("PienoCarico", std::span(t.PienoCarico));
    f("GiriResPC", std::span(t.GiriResPC));
    // Cella[c] is a column of 8, so TabPC is visited column by column, which gives record 162 + j
    // + 8c.
    for (auto& colonna : t.TabPC.Cella)
        f("TabPC", std::span(colonna));
    f("Minimo", std::span(t.Minimo));
    f("MinimoExtra", std::span(t.MinimoExtra));
    f("Transitori", std::span(t.Transitori));
    // One span per band row, its six columns in order, so row r column c is 207 + 6r + c.
    for (auto& riga : t.TabTransitori)
        f("TabTransitori", std::span(riga.Colonna));
    f("Rilasci", std::span(t.Rilasci));
    for (auto& riga : t.TabRilasci)
        f("TabRilasci", std::span(riga.Colonna));
    f("FuoriGiri", std::span(t.FuoriGiri));
    f("FreqCtrl", std::span(t.FreqCtrl));
    f("Stechiometria", std::span(t.Stechiometria));
    f("AutoA", std::span(t.AutoA));
    f("AutoAE", std::span(t.AutoAE));
    f("AutoAM", std::span(t.AutoAM));
    f("RPMZone", std::span(t.RPMZone));
    f("Commutazione", std::span(t.Commutazione));
    f("Serbatoio", std::span(t.Serbatoio));
    f("EmuLambda", std::span(t.EmuLambda));
    f("Inibiz", std::span(t.Inibiz));
    f("Anomalie", std::span(t.Anomalie));
    f("MappaBase", std::span(t.MappaBase));
    f("Led", std::span(t.Led));
}

template <class P, class Tabella>
std::array<P*, MemoriaCentralina::NumeroRecord> elenco(Tabella& t)
{
    // Pointers stay null where the walk yields fewer records; at() throws std::out_of_range if it
    // yields more.
    std::array<P*, MemoriaCentralina::NumeroRecord> out{};
    std::size_t n = 0;
    perOgniGruppo(t, [&](const char*, auto gruppo) {
        for (auto& p : gruppo)
            out.at(n++) = &p;
    });
    return out;
}

// Adds up group sizes in primo until a run covers n. For n = 10: Lambda covers 0 to 6 (primo
// becomes 7), so ZoneGiri covers the record and it is ZoneGiri[3].
template <class P, class Tabella>
P& record(Tabella& t, int n)
{
    if (n < 0 || n >= MemoriaCentralina::NumeroRecord)
        throw std::out_of_range("record number out of range");
    P* trovato = nullptr;
    int primo = 0;
    perOgniGruppo(t, [&](const char*, auto gruppo) {
        const int conta = static_cast<int>(gruppo.size());
        if (!trovato && n < primo + conta)
            trovato = &gruppo[static_cast<std::size_t>(n - primo)];
        primo += conta;
    });
    return *trovato;
}

} // namespace

Parametro& MemoriaCentralina::Record(int n)
{
    return record<Parametro>(*this, n);
}

const Parametro& MemoriaCentralina::Record(int n) const
{
    // On a const table std::span deduces const Parametro, so P must be const here as well.
    return record<const Parametro>(*this, n);
}

std::array<Parametro*, MemoriaCentralina::NumeroRecord> MemoriaCentralina::Records()
{
    return elenco<Parametro>(*this);
}

std::array<const Parametro*, MemoriaCentralina::NumeroRecord> MemoriaCentralina::Records() const
{
    return elenco<const Parametro>(*this);
}

const std::vector<GruppoMemoria>& GruppiMemoria()
{
    // Built once, on the first call, from an empty table that is used only for its shape.
    static const std::vector<GruppoMemoria> gruppi = [] {
        std::vector<GruppoMemoria> out;
        const auto vuota = std::make_unique<MemoriaCentralina>();
        int n = 0;
        perOgniGruppo(*vuota, [&](const char* nome, auto gruppo) {
            const int conta = static_cast<int>(gruppo.size());
            // Names are compared as text. The three TabPC columns and the four rows of each band
            // table arrive as separate spans under one name and merge into a single group, which
            // gives 31 groups.
            if (!out.empty() && QByteArray(out.back().Nome) == nome)
                out.back().Conta += conta;
            else
                out.push_back({nome, n, conta});
            n += conta;
        });
        return out;
    }();
    return gruppi;
}

// Several records name the same cell. TabPC column 0 rows 0 to 6 use the ZoneGiri addresses. TabPC
// row 7, RPMZone[15] and FuoriGiri[0] all use 3150/39. CutOff[1] and MinimoExtra[0] share 3140/45.
void CreoTabellaParametri(MemoriaCentralina& m, TabellaTarature& tarature, qint16 tipo, BaseMapCells& celle)
{
    Q_UNUSED(tipo); // every unit kind has the same layout

    for (int i = 0; i < 7; ++i)
        imposto(m.ZoneGiri[i], 3328 + 2 * i, 1192 + 2 * i, 2);
    for (int i = 0; i < 4; ++i)
        imposto(m.ZoneTPS[i], 3344 + 2 * i, 1206 + 2 * i, 2);
    // Interleaved pairs with the upper cell first: for i = 1, LamSup is at 3364 (RAM 1218) and
    // LamInf at 3366 (RAM 1220).
    for (int i = 0; i < 40; ++i) {
        imposto(m.LamInf[i], 3362 + 4 * i, 1216 + 4 * i, 2);
        imposto(m.LamSup[i], 3360 + 4 * i, 1214 + 4 * i, 2);
    }
    for (int i = 0; i < 16; ++i) {
        imposto(m.GiriResCO[i], 176 + i, 1374 + i, 1);
        imposto(m.GiriResPC[i], 192 + i, 1390 + i, 1);
    }
    for (int j = 0; j < 8; ++j) {
        if (j < 7)
            imposto(m.TabPC(j, 0), 3328 + 2 * j, 1192 + 2 * j, 2);
        else
            imposto(m.TabPC(j, 0), 3150, 39, 2);
        // Columns 1 and 2 interleave in 4-byte steps: row 2 is at 3528 and 3530, RAM 1415 and
        // 1417.
        imposto(m.TabPC(j, 1), 3520 + 4 * j, 1407 + 4 * j, 2);
        imposto(m.TabPC(j, 2), 3522 + 4 * j, 1409 + 4 * j, 2);
    }
    impostoTabellaBande(m.TabTransitori, {3584, 142}, {3600, 3616, 3632, 3640});
    impostoTabellaBande(m.TabRilasci, {3712, 155}, {3728, 3752, 3760, 3768});
    // The rpm zones of the base map: the first fifteen in the external EEPROM, the last
    // one on the over-rev cell.
    imposto(m.RPMZone[0], 0, 217, 2);
    // EEPROM addresses 2 to 28, working copies 1024 to 1050.
    for (int i = 1; i <= 14; ++i)
        imposto(m.RPMZone[i], 2 * i, 1024 + 2 * (i - 1), 2);
    imposto(m.RPMZone[15], 3150, 39, 2);

    imposto(m.EmuLambda[0], 3084, 7, 1);
    // Pair k sits 6 bytes after pair k - 1: for k = 5 the pair is at 4000 and 4002.
    for (int k = 0; k < 6; ++k) {
        imposto(m.EmuLambda[1 + 2 * k], 3970 + 6 * k, NessunaRAM, 2);
        imposto(m.EmuLambda[2 + 2 * k], 3972 + 6 * k, NessunaRAM, 2);
    }

    imposto(m.Lambda, {{3352, 74, 1}, {3126, 27, 2}, {3124, 25, 2}, {3167, 73, 1}, {3166, 72, 1},
                       {3154, 90, 2}, {3156, 92, 2}});
    imposto(m.CutOff, {{3138, 43, 2}, {3140, 45, 2}, {3100, 75, 1}, {3092, 12, 2}, {3094, 14, 2},
                       {3252, 84, 2}, {3250, 80, 2}, {3169, 136, 1}, {3258, 170, 2}, {3178, 200, 2},
                       {3168, 53, 1}, {3268, 229, 1}, {3210, 235, 2}});
    imposto(m.PienoCarico, {{3142, 49, 2}, {3144, 47, 2}, {3108, 19, 2}, {3110, 21, 2}, {3171, 55, 1},
                            {3256, 140, 2}, {3244, 214, 1}, {3240, 210, 2}, {3242, 212, 2}, {3170, 54, 1},
                            {3354, 137, 1}, {3134, 35, 2}, {3132, 33, 2}});
    imposto(m.Minimo, {{3136, 51, 2}, {3116, 181, 2}, {3102, 176, 1}, {3112, 23, 2}, {3114, 179, 2},
                       {3130, 31, 2}, {3128, 29, 2}, {3260, 183, 2}, {3158, 88, 2}, {3164, 76, 1},
                       {3118, 234, 1}, {3160, 198, 2}});
    imposto(m.MinimoExtra, {{3140, 45, 2}, {3290, NessunaRAM, 1}});
    imposto(m.Transitori, {{3598, 152, 1}, {3662, 153, 2}, {3262, 177, 2}, {3658, 202, 2}, {3270, 232, 2},
                           {3652, 223, 1}, {3660, 185, 2}});
    imposto(m.Rilasci, {{3726, 167, 1}, {3724, 165, 2}});
    imposto(m.FuoriGiri, {{3150, 39, 2}, {3148, 41, 2}});
    imposto(m.FreqCtrl, {{3158, 88, 2}, {3154, 90, 2}, {3156, 92, 2}, {3248, 82, 2}, {3250, 80, 2},
                         {3252, 84, 2}, {3258, 170, 2}, {3254, 86, 2}, {3256, 140, 2}, {3162, 196, 2},
                         {3260, 183, 2}, {3262, 177, 2}});
    imposto(m.Stechiometria, {{3172, 128, 1}, {3173, 130, 1}, {3174, 129, 1}});

    // Index 1 of the three self-adaptation pages has no cell: its text is the position of
    // the page's speed control, set by the tuning window.
    imposto(m.AutoA[0], 3842, 256, 1);
    // Only the format is set; this record's other structure stays as it was.
    m.AutoA[1].Formato = QStringLiteral("#0");
    imposto(m.AutoA[2], 3796, NessunaRAM, 2);
    imposto(m.AutoA[3], 3798, 241, 2);
    imposto(m.AutoA[4], 3800, 243, 2);
    for (int i = 5; i <= 10; ++i)
        imposto(m.AutoA[i], 3802 + (i - 5), 245 + (i - 5), 1);

    imposto(m.AutoAE[0], 3842, 256, 1);
    m.AutoAE[1].Formato = QStringLiteral("#0");
    // Entries feed AutoAE[2] to AutoAE[14] in that order. They are not in address order, and
    // several share cells with AutoA.
    const Cella autoAE[] = {{3825, 1505, 1}, {3826, 1506, 1}, {3827, 1507, 1}, {3824, 1499, 1},
                            {3828, 1525, 1}, {3830, 1508, 1}, {3831, 1509, 1}, {3832, 1510, 1},
                            {3829, 1531, 1}, {3798, 241, 2},  {3800, 243, 2},  {3804, 247, 1},
                            {3805, 248, 1}};
    // The bound 14 and the 13 entries of autoAE must stay in step; unlike the template overload,
    // nothing here checks their lengths.
    for (int i = 2; i <= 14; ++i)
        imposto(m.AutoAE[i], autoAE[i - 2].ee, autoAE[i - 2].ram, autoAE[i - 2].bytes);

    imposto(m.AutoAM[0], 3840, 255, 1);
    m.AutoAM[1].Formato = QStringLiteral("#0");
    imposto(m.AutoAM[2], 3836, 138, 1);
    imposto(m.AutoAM[3], 3837, 120, 1);
    imposto(m.AutoAM[4], 3838, 121, 1);

    imposto(m.Commutazione, {{3082, NessunaRAM, 1}, {3096, 16, 2}, {3146, 37, 2}, {3206, NessunaRAM, 2},
                             {3200, NessunaRAM, 2}, {3204, NessunaRAM, 2}, {3264, NessunaRAM, 2}, {3214, 56, 2},
                             {3278, 215, 2}, {3176, 168, 2}, {3162, 196, 2}, {3202, NessunaRAM, 1}});
    imposto(m.Serbatoio, {{3184, 106, 2}, {3186, 116, 2}, {3188, 108, 2}, {3190, 110, 2}, {3192, 112, 2},
                          {3194, 114, 2}, {3196, 118, 2}});
    imposto(m.Inibiz, {{3180, 132, 2}, {3182, 134, 2}});
    imposto(m.Anomalie, {{3936, NessunaRAM, 1}, {3322, NessunaRAM, 2}, {3320, NessunaRAM, 2}, {3794, NessunaRAM, 2},
                         {3276, NessunaRAM, 2}});
    imposto(m.MappaBase, {{3290, NessunaRAM, 1}, {3292, NessunaRAM, 2}});
    imposto(m.Led, {{3324, NessunaRAM, 1}});

    // The unit counts these times in half seconds: shown with their half, a value read goes
    // back to the unit as it came, not rounded to a whole second and doubled.
    for (Parametro* p : {&m.CutOff[12], &m.Minimo[11], &m.AutoA[2]})
        p->Formato = QStringLiteral("#0.0");

    // Calibration entries and cell lists are built last, once every record has its structure.
    CreoTabellaCelle(m, tarature, celle);
}

} // namespace torvex
