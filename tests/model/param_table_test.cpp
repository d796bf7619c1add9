// The parameter table against the unit's memory layout: groups, addresses, lengths, the
// cells that several records share, and what a rebuild keeps.
#include "model/Memoria.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

using namespace torvex;

namespace {

struct Fixture : ::testing::Test {
    std::unique_ptr<MemoriaCentralina> m = std::make_unique<MemoriaCentralina>();
    TabellaTarature tarature;
    BaseMapCells celle;

    void SetUp() override { CreoTabellaParametri(*m, tarature, 0, celle); }
};

// Record number of index k (as GruppoMemoria counts it) of the named member.
int numero(const std::string& gruppo, int k)
{
    for (const GruppoMemoria& g : GruppiMemoria())
        if (gruppo == g.Nome) {
            EXPECT_LT(k, g.Conta) << gruppo;
            return g.Primo + k;
        }
    ADD_FAILURE() << "no member " << gruppo;
    return 0;
}

struct Ref {
    const char* gruppo;
    int k;
};

using Cella = std::tuple<int, int, int>; // EEPROM address, RAM address, bytes

Cella cellaDi(const Parametro& p)
{
    return {p.Indirizzo, p.IndirizzoRAM, p.NByte};
}

} // namespace

using ParamTable = Fixture;

TEST(ParamLayout, MembersInRecordOrder)
{
    // First record of each of the 31 members, in member order, then the total.
    const std::vector<std::pair<const char*, int>> atteso = {
        {"Lambda", 0},          {"ZoneGiri", 7},       {"ZoneTPS", 14},       {"SoglieLam", 18},
        {"LamInf", 24},         {"LamSup", 64},        {"CutOff", 104},       {"GiriResCO", 117},
        {"PienoCarico", 133},   {"GiriResPC", 146},    {"TabPC", 162},        {"Minimo", 186},
        {"MinimoExtra", 198},   {"Transitori", 200},   {"TabTransitori", 207}, {"Rilasci", 231},
        {"TabRilasci", 233},    {"FuoriGiri", 257},    {"FreqCtrl", 259},     {"Stechiometria", 271},
        {"AutoA", 274},         {"AutoAE", 285},       {"AutoAM", 300},       {"RPMZone", 305},
        {"Commutazione", 321},  {"Serbatoio", 333},    {"EmuLambda", 340},    {"Inibiz", 353},
        {"Anomalie", 355},      {"MappaBase", 360},    {"Led", 362}};
    const auto& gruppi = GruppiMemoria();
    ASSERT_EQ(gruppi.size(), atteso.size());
    int n = 0;
    for (std::size_t i = 0; i < gruppi.size(); ++i) {
        EXPECT_STREQ(gruppi[i].Nome, atteso[i].first);
        EXPECT_EQ(gruppi[i].Primo, atteso[i].second) << gruppi[i].Nome;
        EXPECT_EQ(gruppi[i].Primo, n) << gruppi[i].Nome;
        n += gruppi[i].Conta;
    }
    EXPECT_EQ(n, 363);
    EXPECT_EQ(MemoriaCentralina::NumeroRecord, 363);

    // Record(n) walks the members in that order, two-dimensional members first index fastest.
    auto m = std::make_unique<MemoriaCentralina>();
    const auto records = m->Records();
    EXPECT_EQ(std::set<const Parametro*>(records.begin(), records.end()).size(), 363u);
    EXPECT_EQ(&m->Record(0), &m->Lambda[0]);
    EXPECT_EQ(&m->Record(162 + 7 + 8 * 0), &m->TabPC(7, 0));
    EXPECT_EQ(&m->Record(162 + 2 + 8 * 1), &m->TabPC(2, 1));
    EXPECT_EQ(&m->Record(207 + 6 * 1 + 0), &m->TabTransitori[1][0]);
    EXPECT_EQ(&m->Record(233 + 6 * 3 + 5), &m->TabRilasci[3][5]);
    EXPECT_EQ(&m->Record(320), &m->RPMZone[15]);
    EXPECT_EQ(&m->Record(362), &m->Led[0]);
    const MemoriaCentralina& c = *m;
    EXPECT_EQ(&c.Record(300), &m->AutoAM[0]);
}

// Members whose addresses follow a rule: `conta` records from index `k0` in steps of `passoK`,
// EEPROM address ee0 + i*passoEE, RAM ram0 + i*passoRAM (0 and 0: none).
struct Serie {
    const char* gruppo;
    int k0, passoK, conta;
    int ee0, passoEE, ram0, passoRAM, bytes;
};

TEST_F(ParamTable, RegularMembersFollowTheirAddressRules)
{
    const Serie serie[] = {
        {"ZoneGiri", 0, 1, 7, 3328, 2, 1192, 2, 2},
        {"ZoneTPS", 0, 1, 4, 3344, 2, 1206, 2, 2},
        {"LamInf", 0, 1, 40, 3362, 4, 1216, 4, 2},
        {"LamSup", 0, 1, 40, 3360, 4, 1214, 4, 2},
        {"GiriResCO", 0, 1, 16, 176, 1, 1374, 1, 1},
        {"GiriResPC", 0, 1, 16, 192, 1, 1390, 1, 1},
        {"TabPC", 0, 1, 7, 3328, 2, 1192, 2, 2},   // column 0, rows 0-6
        {"TabPC", 8, 1, 8, 3520, 4, 1407, 4, 2},   // column 1
        {"TabPC", 16, 1, 8, 3522, 4, 1409, 4, 2},  // column 2
        {"TabTransitori", 0, 6, 4, 3584, 2, 142, 2, 2},
        {"TabTransitori", 1, 6, 4, 3586, 2, 144, 2, 2},
        {"TabTransitori", 2, 6, 4, 3600, 2, 0, 0, 2},
        {"TabTransitori", 3, 6, 4, 3616, 2, 0, 0, 2},
        {"TabTransitori", 4, 6, 4, 3632, 2, 0, 0, 2},
        {"TabTransitori", 5, 6, 4, 3640, 1, 0, 0, 1},
        {"TabRilasci", 0, 6, 4, 3712, 2, 155, 2, 2},
        {"TabRilasci", 1, 6, 4, 3714, 2, 157, 2, 2},
        {"TabRilasci", 2, 6, 4, 3728, 2, 0, 0, 2},
        {"TabRilasci", 3, 6, 4, 3752, 2, 0, 0, 2},
        {"TabRilasci", 4, 6, 4, 3760, 2, 0, 0, 2},
        {"TabRilasci", 5, 6, 4, 3768, 1, 0, 0, 1},
        {"RPMZone", 1, 1, 14, 2, 2, 1024, 2, 2},
        {"EmuLambda", 1, 2, 6, 3970, 6, 0, 0, 2},
        {"EmuLambda", 2, 2, 6, 3972, 6, 0, 0, 2},
        {"AutoA", 5, 1, 6, 3802, 1, 245, 1, 1},
        {"AutoAE", 2, 1, 3, 3825, 1, 1505, 1, 1},
        {"AutoAE", 7, 1, 3, 3830, 1, 1508, 1, 1},
        {"Serbatoio", 0, 1, 7, 3184, 2, -1, 0, 2}, // RAM checked with the single records
    };
    for (const Serie& s : serie)
        for (int i = 0; i < s.conta; ++i) {
            const int k = s.k0 + i * s.passoK;
            const Parametro& p = m->Record(numero(s.gruppo, k));
            SCOPED_TRACE(testing::Message() << s.gruppo << " index " << k);
            EXPECT_EQ(p.Indirizzo, s.ee0 + i * s.passoEE);
            if (s.ram0 >= 0) {
                EXPECT_EQ(p.IndirizzoRAM, s.ram0 + i * s.passoRAM);
            }
            EXPECT_EQ(p.NByte, s.bytes);
            EXPECT_EQ(p.Formato, "#0");
        }
}

TEST_F(ParamTable, SingleRecordsAndEndsOfListedMembers)
{
    struct Caso {
        Ref r;
        int ee, ram, bytes;
    };
    const Caso casi[] = {
        {{"Lambda", 0}, 3352, 74, 1},       {{"Lambda", 6}, 3156, 92, 2},
        {{"CutOff", 0}, 3138, 43, 2},       {{"CutOff", 7}, 3169, 136, 1},
        {{"CutOff", 12}, 3210, 235, 2},     {{"PienoCarico", 0}, 3142, 49, 2},
        {{"PienoCarico", 10}, 3354, 137, 1}, {{"PienoCarico", 12}, 3132, 33, 2},
        {{"Minimo", 0}, 3136, 51, 2},       {{"Minimo", 2}, 3102, 176, 1},
        {{"Minimo", 11}, 3160, 198, 2},     {{"MinimoExtra", 1}, 3290, 0, 1},
        {{"Transitori", 0}, 3598, 152, 1},  {{"Transitori", 6}, 3660, 185, 2},
        {{"Rilasci", 0}, 3726, 167, 1},     {{"Rilasci", 1}, 3724, 165, 2},
        {{"FuoriGiri", 1}, 3148, 41, 2},    {{"FreqCtrl", 3}, 3248, 82, 2},
        {{"FreqCtrl", 7}, 3254, 86, 2},     {{"Stechiometria", 1}, 3173, 130, 1},
        {{"Stechiometria", 2}, 3174, 129, 1}, {{"AutoA", 2}, 3796, 0, 2},
        {{"AutoAE", 5}, 3824, 1499, 1},     {{"AutoAE", 6}, 3828, 1525, 1},
        {{"AutoAE", 10}, 3829, 1531, 1},    {{"AutoAM", 0}, 3840, 255, 1},
        {{"AutoAM", 2}, 3836, 138, 1},      {{"AutoAM", 4}, 3838, 121, 1},
        {{"RPMZone", 0}, 0, 217, 2},        {{"RPMZone", 1}, 2, 1024, 2},
        {{"RPMZone", 15}, 3150, 39, 2},     {{"Commutazione", 0}, 3082, 0, 1},
        {{"Commutazione", 6}, 3264, 0, 2},  {{"Commutazione", 8}, 3278, 215, 2},
        {{"Commutazione", 11}, 3202, 0, 1}, {{"Serbatoio", 0}, 3184, 106, 2},
        {{"Serbatoio", 1}, 3186, 116, 2},   {{"Serbatoio", 6}, 3196, 118, 2},
        {{"EmuLambda", 0}, 3084, 7, 1},     {{"Inibiz", 1}, 3182, 134, 2},
        {{"Anomalie", 0}, 3936, 0, 1},      {{"Anomalie", 3}, 3794, 0, 2},
        {{"MappaBase", 1}, 3292, 0, 2},     {{"Led", 0}, 3324, 0, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << c.r.gruppo << "(" << c.r.k << ")");
        EXPECT_EQ(cellaDi(m->Record(numero(c.r.gruppo, c.r.k))), Cella(c.ee, c.ram, c.bytes));
    }
}

// Members listed record by record, summed up: count, sum of EEPROM addresses, sum of
// (k + 1) x address, the same two sums of RAM addresses, sum of (k + 1) x bytes. A wrong,
// missing or swapped entry changes them.
TEST_F(ParamTable, ListedMembersMatchTheirAddressLists)
{
    struct Somme {
        const char* gruppo;
        int conta;
        long ee, eePesato, ram, ramPesato, bytesPesati;
    };
    const Somme somme[] = {
        {"Lambda", 7, 22245, 88490, 453, 2039, 46},
        {"CutOff", 13, 41317, 291066, 1376, 12544, 148},
        {"PienoCarico", 13, 41447, 291309, 1226, 9381, 149},
        {"Minimo", 12, 37698, 245728, 1449, 10283, 132},
        {"MinimoExtra", 2, 6430, 9720, 45, 45, 4},
        {"Transitori", 7, 24762, 99222, 1324, 5590, 49},
        {"Rilasci", 2, 7450, 11174, 332, 497, 5},
        {"FuoriGiri", 2, 6298, 9446, 80, 121, 6},
        {"FreqCtrl", 12, 38670, 252454, 1468, 11011, 156},
        {"Stechiometria", 3, 9519, 19040, 387, 775, 6},
        {"AutoA", 11, 38063, 243469, 2225, 15075, 76},
        {"AutoAE", 15, 53501, 450361, 14835, 108814, 143},
        {"AutoAM", 5, 15351, 49886, 634, 1754, 13},
        {"Commutazione", 12, 38230, 249788, 688, 6362, 143},
        {"Serbatoio", 7, 22330, 89376, 784, 3172, 56},
        {"Inibiz", 2, 6362, 9544, 266, 400, 6},
        {"Anomalie", 5, 17648, 52096, 0, 0, 29},
        {"MappaBase", 2, 6582, 9874, 0, 0, 5},
        {"Led", 1, 3324, 3324, 0, 0, 1},
    };
    for (const Somme& s : somme) {
        Somme trovate{s.gruppo, 0, 0, 0, 0, 0, 0};
        for (const GruppoMemoria& g : GruppiMemoria())
            if (std::string(g.Nome) == s.gruppo)
                trovate.conta = g.Conta;
        for (int k = 0; k < trovate.conta; ++k) {
            const Parametro& p = m->Record(numero(s.gruppo, k));
            trovate.ee += p.Indirizzo;
            trovate.eePesato += (k + 1) * p.Indirizzo;
            trovate.ram += p.IndirizzoRAM;
            trovate.ramPesato += (k + 1) * p.IndirizzoRAM;
            trovate.bytesPesati += (k + 1) * p.NByte;
        }
        SCOPED_TRACE(s.gruppo);
        EXPECT_EQ(trovate.conta, s.conta);
        EXPECT_EQ(trovate.ee, s.ee);
        EXPECT_EQ(trovate.eePesato, s.eePesato);
        EXPECT_EQ(trovate.ram, s.ram);
        EXPECT_EQ(trovate.ramPesato, s.ramPesato);
        EXPECT_EQ(trovate.bytesPesati, s.bytesPesati);
    }
}

TEST_F(ParamTable, RecordsWithoutACell)
{
    // The chart thresholds get nothing; index 1 of the self-adaptation pages only a format.
    for (const Parametro& p : m->SoglieLam) {
        EXPECT_EQ(cellaDi(p), Cella(0, 0, 0));
        EXPECT_TRUE(p.Formato.isEmpty());
    }
    for (const Parametro* p : {&m->AutoA[1], &m->AutoAE[1], &m->AutoAM[1]}) {
        EXPECT_EQ(cellaDi(*p), Cella(0, 0, 0));
        EXPECT_EQ(p->Formato, "#0");
    }
    // Every other record has a cell of 1 or 2 bytes; only the rpm tables and the first
    // fifteen rpm zones lie in the external EEPROM.
    std::set<int> esterni;
    for (int i = 0; i < 16; ++i) {
        esterni.insert(numero("GiriResCO", i));
        esterni.insert(numero("GiriResPC", i));
        if (i < 15)
            esterni.insert(numero("RPMZone", i));
    }
    int senzaRAM = 0;
    for (int n = 0; n < 363; ++n) {
        const Parametro& p = m->Record(n);
        if (p.IndirizzoRAM == 0)
            ++senzaRAM;
        if (n >= 18 && n <= 23)
            continue;
        if (&p == &m->AutoA[1] || &p == &m->AutoAE[1] || &p == &m->AutoAM[1])
            continue;
        EXPECT_TRUE(p.NByte == 1 || p.NByte == 2) << "record " << n;
        // Times the unit counts in half seconds show their half.
        const bool mezzi = &p == &m->CutOff[12] || &p == &m->Minimo[11] || &p == &m->AutoA[2];
        EXPECT_EQ(p.Formato, mezzi ? "#0.0" : "#0") << "record " << n;
        EXPECT_EQ(!InEEPROMInterna(p.Indirizzo), esterni.count(n) == 1) << "record " << n;
    }
    // 6 thresholds, 3 speed positions, 2 x 16 band-table cells, 12 lambda-emulation
    // points, and 16 single settings or tuning cells have no working copy.
    EXPECT_EQ(senzaRAM, 6 + 3 + 32 + 12 + 16);
}

// Records that touch a common byte (EEPROM or working memory) must be the same cell, and
// exactly these groups of records share one.
TEST_F(ParamTable, SharedCellsAreExactlyTheListedOnes)
{
    std::vector<std::vector<Ref>> condivise = {
        {{"CutOff", 1}, {"MinimoExtra", 0}},
        {{"TabPC", 7}, {"FuoriGiri", 0}, {"RPMZone", 15}},
        {{"Lambda", 5}, {"FreqCtrl", 1}},
        {{"Lambda", 6}, {"FreqCtrl", 2}},
        {{"Minimo", 8}, {"FreqCtrl", 0}},
        {{"FreqCtrl", 9}, {"Commutazione", 10}},
        {{"CutOff", 6}, {"FreqCtrl", 4}},
        {{"CutOff", 5}, {"FreqCtrl", 5}},
        {{"PienoCarico", 5}, {"FreqCtrl", 8}},
        {{"CutOff", 8}, {"FreqCtrl", 6}},
        {{"Minimo", 7}, {"FreqCtrl", 10}},
        {{"Transitori", 2}, {"FreqCtrl", 11}},
        {{"MinimoExtra", 1}, {"MappaBase", 0}},
        {{"AutoA", 3}, {"AutoAE", 11}},
        {{"AutoA", 4}, {"AutoAE", 12}},
        {{"AutoA", 7}, {"AutoAE", 13}},
        {{"AutoA", 8}, {"AutoAE", 14}},
        {{"AutoA", 0}, {"AutoAE", 0}},
    };
    for (int j = 0; j < 7; ++j)
        condivise.push_back({{"ZoneGiri", j}, {"TabPC", j}});
    for (int r = 0; r < 3; ++r) {
        condivise.push_back({{"TabTransitori", 6 * r + 1}, {"TabTransitori", 6 * (r + 1)}});
        condivise.push_back({{"TabRilasci", 6 * r + 1}, {"TabRilasci", 6 * (r + 1)}});
    }

    std::set<std::set<int>> attese;
    for (const auto& gruppo : condivise) {
        std::set<int> numeri;
        for (const Ref& r : gruppo)
            numeri.insert(numero(r.gruppo, r.k));
        const Cella prima = cellaDi(m->Record(*numeri.begin()));
        for (int n : numeri)
            EXPECT_EQ(cellaDi(m->Record(n)), prima) << "record " << n;
        attese.insert(numeri);
    }
    EXPECT_EQ(cellaDi(m->TabTransitori[1][0]), Cella(3586, 144, 2));
    EXPECT_EQ(cellaDi(m->TabRilasci[3][0]), Cella(3718, 161, 2));
    EXPECT_EQ(cellaDi(m->FuoriGiri[0]), Cella(3150, 39, 2));

    // Group the records by the bytes they occupy; a byte touched by records of different
    // cells is an overlap.
    std::map<std::pair<int, int>, std::set<int>> perByte; // (space, byte) -> records
    for (int n = 0; n < 363; ++n) {
        const Parametro& p = m->Record(n);
        for (int b = 0; b < p.NByte; ++b) {
            perByte[{0, p.Indirizzo + b}].insert(n);
            if (p.IndirizzoRAM != 0)
                perByte[{1, p.IndirizzoRAM + b}].insert(n);
        }
    }
    std::set<std::set<int>> trovate;
    for (const auto& [byte, numeri] : perByte) {
        if (numeri.size() < 2)
            continue;
        const Cella prima = cellaDi(m->Record(*numeri.begin()));
        for (int n : numeri)
            EXPECT_EQ(cellaDi(m->Record(n)), prima) << "overlap at byte " << byte.second << ", record " << n;
        trovate.insert(numeri);
    }
    EXPECT_EQ(trovate, attese);
}

TEST_F(ParamTable, RebuildKeepsValuesLimitsAndMissingWorkingAddresses)
{
    for (int n = 0; n < 363; ++n) {
        Parametro& p = m->Record(n);
        p.Dato[0] = QStringLiteral("%1").arg(n, 8);
        p.Dato[1] = QStringLiteral("x");
        p.Dato[2] = QStringLiteral("y");
        p.LimiteMin = -n;
        p.LimiteMax = n + 0.5;
    }
    // A record without a working copy keeps whatever working address it holds.
    m->MappaBase[0].IndirizzoRAM = 99;
    auto prima = std::make_unique<MemoriaCentralina>(*m);

    CreoTabellaParametri(*m, tarature, 5, celle);

    for (int n = 0; n < 363; ++n) {
        const Parametro& p = m->Record(n);
        const Parametro& q = prima->Record(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(cellaDi(p), cellaDi(q));
        EXPECT_EQ(p.Formato, q.Formato);
        EXPECT_EQ(p.Dato[0], q.Dato[0]);
        EXPECT_EQ(p.Dato[1], "x");
        EXPECT_EQ(p.Dato[2], "y");
        EXPECT_EQ(p.LimiteMin, -n);
        EXPECT_EQ(p.LimiteMax, n + 0.5);
    }
    EXPECT_EQ(m->MappaBase[0].IndirizzoRAM, 99);
}

TEST(ParamText, ValueTextsAreEightCharacters)
{
    struct Caso {
        double valore;
        const char* atteso;
    };
    const Caso casi[] = {
        {200, "     200"},
        {6, "       6"},
        {50.5, "      51"},   // halves away from zero
        {-50.5, "     -51"},
        {0, "       0"},
        {123456789, "23456789"}, // too long: the last 8 characters
    };
    for (const Caso& c : casi)
        EXPECT_EQ(TestoValore(c.valore, QStringLiteral("#0")), QString::fromLatin1(c.atteso)) << c.valore;

    Parametro p;
    p.Formato = QStringLiteral("#0");
    p.ImpostoValore(2, 1023);
    EXPECT_EQ(p.Dato[2], "    1023");
    EXPECT_TRUE(p.Dato[0].isEmpty());

    EXPECT_EQ(TestoFisso(QStringLiteral("ok")), "ok      ");
    EXPECT_EQ(TestoFisso(QStringLiteral("123456789")), "12345678");
}

// The raw value behind a text is given back only while the text is still the one it gave and
// says the figure asked about: an edited or emptied text has no raw value behind it.
TEST(ParamRawValue, OnlyBehindTheTextItGave)
{
    Parametro p;
    p.Formato = QStringLiteral("#0");
    EXPECT_FALSE(p.GrezzoDi(0, 0)); // nothing read yet
    p.ImpostoValore(0, 128, 514);
    EXPECT_EQ(p.GrezzoDi(0, 128).value_or(-1), 514);
    EXPECT_FALSE(p.GrezzoDi(0, 127));
    p.Dato[0] = QStringLiteral("128");   // retyped: the same figure, another text
    EXPECT_FALSE(p.GrezzoDi(0, 128));
}
