// The settings pages without their window: the read queue and the decoding of its replies,
// the write frames of the three sources and what an acknowledgement records, the page
// checks, the tank-level derivation and the gauge.
#include "model/decode_fixture.h"
#include "settings/Indicatore.h"
#include "settings/Pagine.h"

#include "core/Helpers.h"
#include "link/Link.h"

#include <gtest/gtest.h>

#include <memory>

namespace torvex {
namespace {

using namespace impostazioni;

QString Corpo(const QString& trama)
{
    return trama.mid(1, trama.size() - 2);
}

QString R8(const QString& t)
{
    return QString(8, QLatin1Char(' ')).append(t).right(8);
}

// A unit decoded from a programmed image (limits and default texts in place).
struct Pagine : ::testing::Test {
    std::unique_ptr<test::DecodedModel> model = std::make_unique<test::DecodedModel>();
    MemoriaCentralina& m = model->Memoria;

    void SetUp() override
    {
        ASSERT_TRUE(DecodificoImmagine(test::ImageBuilder::programmed().image(), {{}, true}, model->target()));
    }

    // A page read to its end with the given raw values.
    ValoriPagina letta(int pagina, const std::vector<qint64>& grezzi, bool ris10 = true)
    {
        ValoriPagina v(pagina);
        PreparoLettura(m, v);
        for (int i = 0; i < int(grezzi.size()); ++i)
            DecodificoRisposta(m, v, i, grezzi[std::size_t(i)], ris10);
        return v;
    }

    QStringList corpi(const std::vector<TramaScrittura>& t)
    {
        QStringList out;
        for (const TramaScrittura& x : t)
            out << Corpo(x.Trama);
        return out;
    }
};

TEST_F(Pagine, EachPageReadsItsRecordsInOrderAndStartsBlank)
{
    const struct {
        int pagina;
        QStringList frame;
    } casi[] = {
        {0, {"O30820001", "O30960002", "O31460002", "O32060002", "O32000002", "O32040002", "O32640002",
             "O32140002", "O32780002", "O31760002", "O31620002", "O32020001"}},
        {1, {"O31840002", "O31860002", "O31880002", "O31900002", "O31920002", "O31940002", "O31960002"}},
        {2, {"O30840001", "O39700002", "O39720002", "O39760002", "O39780002", "O39820002", "O39840002",
             "O39880002", "O39900002", "O39940002", "O39960002", "O40000002", "O40020002"}},
        {3, {"O31800002", "O31820002"}},
        {4, {"O33240001"}},
        {5, {"O32900001", "O32920002"}},
        {6, {"O39360001", "O33220002", "O33200002", "O37940002", "O32760002"}},
    };
    for (const auto& c : casi) {
        ValoriPagina v(c.pagina);
        QString coda = PreparoLettura(m, v);
        QStringList frame;
        while (ContieneTrama(coda)) {
            frame << Corpo(PrimaTrama(coda));
            coda = TolgoPrimaTrama(coda);
        }
        EXPECT_EQ(frame, c.frame) << c.pagina;
        const Parametro& primo = Gruppo(m, c.pagina)[0];
        const bool lista = c.pagina != 1 && c.pagina != 3;
        EXPECT_EQ(primo.Dato[1], lista ? QStringLiteral("      -1") : QString(8, QLatin1Char(' '))) << c.pagina;
        EXPECT_EQ(primo.Dato[2], primo.Dato[1]);
        EXPECT_EQ(v.Indice[0], -1);
    }
}

TEST_F(Pagine, RepliesAreShownWithEachRecordsConversion)
{
    const struct {
        int pagina, record;
        qint64 grezzo;
        bool ris10;
        const char* mostrato;
    } casi[] = {
        {0, 0, 0x05, true, "1"},      {0, 0, 0x00, true, "0"},     {0, 1, 600, false, "150"},
        {0, 1, 600, true, "600"},     {0, 4, 41, true, "21"},      {0, 6, 40, true, "20"},
        {0, 7, 800, true, "8"},       {0, 8, 500, true, "5"},      {0, 10, 8, true, "122"},
        {0, 10, 0, true, "1"},        {0, 11, 0x01, true, "1"},    {1, 3, 1023, false, "255"},
        {1, 3, 512, false, "128"},    {1, 3, 512, true, "512"},    {2, 0, 0x01, true, "0"},
        {2, 0, 0xFF, true, "1"},      {2, 5, 133, true, "133"},    {3, 1, 7, true, "4"},
        {4, 0, 0x80, true, "1"},      {5, 1, 2000, true, "2000"},  {6, 0, 0x01, true, "0"},
        {6, 0, 0xFF, true, "1"},      {6, 3, 241, true, "121"},    {6, 4, 2400, true, "60"},
    };
    for (const auto& c : casi) {
        ValoriPagina v(c.pagina);
        PreparoLettura(m, v);
        for (int i = 0; i < c.record; ++i)
            DecodificoRisposta(m, v, i, 1, c.ris10);
        DecodificoRisposta(m, v, c.record, c.grezzo, c.ris10);
        const Parametro& p = Gruppo(m, c.pagina)[c.record];
        const QString atteso = R8(QString::fromLatin1(c.mostrato));
        EXPECT_EQ(p.Dato[1], atteso) << c.pagina << "/" << c.record;
        EXPECT_EQ(p.Dato[2], atteso);
        EXPECT_EQ(v.Letto[c.record], c.grezzo);
        if (ControlloRecord(c.pagina, c.record) == Controllo::Lista) {
            EXPECT_EQ(v.Indice[c.record], ConvertoNumero(atteso));
        } else if (c.pagina != 2) {
            EXPECT_EQ(v.Testo[c.record], atteso);
        }
    }
}

TEST_F(Pagine, TheDutyCycleComesFromTheFirstPairAndTwoZeroTimesLeaveItBlank)
{
    // A read cut short after the first time shows no duty cycle: that time is not one.
    ValoriPagina meta = letta(2, {0, 30});
    EXPECT_TRUE(meta.Testo[1].isEmpty()) << meta.Testo[1].toStdString();

    ValoriPagina v = letta(2, {0, 30, 70, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    EXPECT_EQ(v.Testo[1], R8("30"));
    EXPECT_EQ(v.AppoggioEmu, v.Testo[1]);

    ValoriPagina zero = letta(2, {0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    EXPECT_EQ(zero.Testo[1], QString(8, QLatin1Char(' ')));
    EXPECT_FALSE(PaginaModificata(m, zero));
    EXPECT_THROW(DecodificoRisposta(m, zero, 13, 0, true), std::out_of_range);
}

TEST_F(Pagine, WriteFramesCarryTheValuesOfTheirSource)
{
    const struct {
        const char* nome;
        int pagina;
        bool ris10;
        std::vector<qint64> letti;
        std::vector<std::pair<int, const char*>> caselle; // record, box text
        std::vector<std::pair<int, int>> liste;            // record, index
        Sorgente sorgente;
        QStringList frame;
    } casi[] = {
        {"tank 8-bit edited", 1, false, {125, 500, 143, 230, 318, 405, 528},
         {{0, "31"}, {1, "255"}, {2, "36"}, {3, "57"}, {4, "79"}, {5, "101"}, {6, "132"}}, {}, Sorgente::Controlli,
         {"S31840014007D03FF008F00E6013E01950210"}},
        {"tank 8-bit, one box edited: the others keep their exact values", 1, false,
         {125, 500, 143, 230, 318, 405, 528}, {{1, "200"}}, {}, Sorgente::Controlli,
         {"S31840014007D0322008F00E6013E01950210"}},
        {"tank 10-bit edited", 1, true, {125, 500, 143, 230, 318, 405, 528}, {{1, "255"}}, {}, Sorgente::Controlli,
         {"S31840014007D00FF008F00E6013E01950210"}},
        {"tank 8-bit written back exactly", 1, false, {125, 501, 143, 230, 318, 405, 528}, {{1, "255"}}, {},
         Sorgente::Letti, {"S31840014007D01F5008F00E6013E01950210"}},
        {"tank 8-bit restored", 1, false, {1, 2, 3, 4, 5, 6, 7}, {}, {}, Sorgente::Connessione,
         {"S31840014007D01F4008F00E6013E01950210"}},
        {"changeover edited", 0, true, {0, 600, 2000, 40, 41, 2, 40, 800, 500, 5000, 8, 0},
         {{1, "600"}, {2, "2000"}, {3, "40"}, {4, "10"}, {5, "1"}, {6, "20"}, {7, "8"}, {8, "5"}, {9, "5000"},
          {10, "120"}},
         {{0, 1}, {11, 0}}, Sorgente::Controlli,
         {"S30820002FFFF", "S30960002" "0258", "S31460002" "07D0", "S32060002" "0028", "S32000002" "0014",
          "S32040002" "0002", "S32640002" "0028", "S32140002" "0320", "S32780002" "01F4", "S31760002" "1388",
          "S31620002" "0008", "S32020002" "00FF"}},
        {"changeover odd halves written back", 0, true, {5, 600, 2000, 40, 41, 3, 40, 801, 500, 5000, 9, 1}, {}, {},
         Sorgente::Letti,
         {"S30820002" "05FF", "S30960002" "0258", "S31460002" "07D0", "S32060002" "0028", "S32000002" "0029",
          "S32040002" "0003", "S32640002" "0028", "S32140002" "0321", "S32780002" "01F4", "S31760002" "1388",
          "S31620002" "0009", "S32020002" "01FF"}},
        {"emulation written back: the pairs as read, whatever the list shows", 2, true,
         {0, 100, 100, 1, 2, 3, 3, 50, 50, 0, 0, 99, 1}, {{1, "30"}}, {{0, 1}}, Sorgente::Letti,
         {"S30840002" "00FF", "S39700004" "00640064", "S39760004" "00010002", "S39820004" "00030003",
          "S39880004" "00320032", "S39940004" "00000000", "S40000004" "00630001"}},
        {"emulation second relay configuration: one frame", 2, true, {0, 100, 100, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {{1, "30"}}, {{0, 1}}, Sorgente::Controlli, {"S30840002FFFF"}},
        {"emulation split by the duty cycle", 2, true, {0, 100, 100, 1, 2, 3, 3, 50, 50, 0, 0, 99, 1},
         {{1, "30"}}, {{0, 0}}, Sorgente::Controlli,
         {"S30840002" "00FF", "S39700004" "003C008C", "S39760004" "00010002", "S39820004" "00020004",
          "S39880004" "001E0046", "S39940004" "00000000", "S40000004" "001E0046"}},
        // Pairs whose own duty cycle shows as the box does go back as they came (103 + 100 shows 51 and
        // was re-split into 104 + 99); a pair of another duty cycle is still split by the box.
        {"emulation untouched", 2, true, {0, 103, 100, 205, 200, 7, 7, 1, 3, 0, 0, 99, 101}, {}, {{0, 0}},
         Sorgente::Controlli,
         {"S30840002" "00FF", "S39700004" "00670064", "S39760004" "00CD00C8", "S39820004" "00070007",
          "S39880004" "00020002", "S39940004" "00000000", "S40000004" "00660062"}},
        {"inhibition", 3, true, {4, 6}, {{0, "2"}, {1, "3"}}, {}, Sorgente::Controlli, {"S3180000400040006"}},
        {"LED", 4, true, {1}, {}, {{0, 0}}, Sorgente::Controlli, {"S33240002" "00FF"}},
        {"base map", 5, true, {0, 2000}, {{1, "2500"}}, {{0, 1}}, Sorgente::Controlli, {"S32900004FFFF09C4"}},
        {"faults", 6, true, {0, 4500, 2000, 240, 2400}, {{1, "4500"}, {2, "2000"}, {3, "10"}, {4, "60"}},
         {{0, 1}}, Sorgente::Controlli,
         {"S39360002FFFF", "S33220002" "1194", "S33200002" "07D0", "S37940002" "0014", "S32760002" "0960"}},
        // A list byte other than 00 or FF shows as an entry; when the installer leaves that
        // entry chosen and edits something else, the unit keeps its own byte.
        {"changeover, one box edited: the lists keep the unit's bytes", 0, true,
         {7, 600, 2000, 40, 41, 2, 40, 800, 500, 5000, 8, 1}, {{2, "2100"}}, {}, Sorgente::Controlli,
         {"S30820002" "07FF", "S30960002" "0258", "S31460002" "0834", "S32060002" "0028", "S32000002" "0029",
          "S32040002" "0002", "S32640002" "0028", "S32140002" "0320", "S32780002" "01F4", "S31760002" "1388",
          "S31620002" "0008", "S32020002" "01FF"}},
        {"base map, threshold edited: the flat-map byte kept", 5, true, {7, 2000}, {{1, "2500"}}, {},
         Sorgente::Controlli, {"S32900004" "07FF09C4"}},
        {"faults, a time edited: the enable byte kept", 6, true, {7, 4500, 2000, 240, 2400}, {{1, "4000"}}, {},
         Sorgente::Controlli,
         {"S39360002" "07FF", "S33220002" "0FA0", "S33200002" "07D0", "S37940002" "00F0", "S32760002" "0960"}},
        {"LED untouched", 4, true, {7}, {}, {}, Sorgente::Controlli, {"S33240002" "07FF"}},
        {"emulation, duty cycle edited: the relay byte kept", 2, true, {7, 100, 100, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {{1, "30"}}, {}, Sorgente::Controlli,
         {"S30840002" "07FF", "S39700004" "003C008C", "S39760004" "00010001", "S39820004" "00010001",
          "S39880004" "00010001", "S39940004" "00010001", "S40000004" "00010001"}},
        {"changeover entry switched: written as the entry's byte", 0, true,
         {7, 600, 2000, 40, 41, 2, 40, 800, 500, 5000, 8, 1}, {}, {{0, 0}, {11, 0}}, Sorgente::Controlli,
         {"S30820002" "00FF", "S30960002" "0258", "S31460002" "07D0", "S32060002" "0028", "S32000002" "0029",
          "S32040002" "0002", "S32640002" "0028", "S32140002" "0320", "S32780002" "01F4", "S31760002" "1388",
          "S31620002" "0008", "S32020002" "00FF"}},
        {"faults restored", 6, true, {0, 1, 1, 1, 1}, {}, {}, Sorgente::Connessione,
         {"S39360002FFFF", "S33220002" "1194", "S33200002" "07D0", "S37940002" "00F0", "S32760002" "0960"}},
    };
    for (const auto& c : casi) {
        ValoriPagina v = letta(c.pagina, c.letti, c.ris10);
        for (const auto& [r, testo] : c.caselle)
            v.Testo[std::size_t(r)] = QString::fromLatin1(testo);
        for (const auto& [r, indice] : c.liste)
            v.Indice[std::size_t(r)] = indice;
        EXPECT_EQ(corpi(TrameScrittura(m, v, c.sorgente, {c.ris10, true, false})), c.frame) << c.nome;
    }
}

TEST_F(Pagine, TheENEditionWritesBackTheChangeoverTimesItRead)
{
    // The two scaled times read other than their reference values (8 and 5, raw 800 and 500).
    ValoriPagina v = letta(0, {1, 600, 2000, 40, 41, 2, 40, 801, 502, 5000, 8, 0});
    for (int r = 4; r <= 8; ++r)
        v.Testo[std::size_t(r)] = QStringLiteral("9");
    const QStringList en = corpi(TrameScrittura(m, v, Sorgente::Controlli, {true, false, true}));
    EXPECT_EQ(en.mid(4, 5), QStringList({"S32000002" "0029", "S32040002" "0002", "S32640002" "0028",
                                         "S32140002" "0321", "S32780002" "01F6"}));
    const QStringList ripristino = corpi(TrameScrittura(m, v, Sorgente::Connessione, {true, false, true}));
    EXPECT_EQ(ripristino.mid(7, 2), QStringList({"S32140002" "0321", "S32780002" "01F6"}));
}

TEST_F(Pagine, AnAcknowledgedFrameRecordsAndShowsWhatItCarried)
{
    // The frequency box: 120 steps/s go out as a period of 8, which the unit reads as 122.
    ValoriPagina v = letta(0, {1, 600, 2000, 40, 41, 2, 40, 800, 500, 5000, 8, 0});
    v.Testo[10] = QStringLiteral("120");
    const auto t = TrameScrittura(m, v, Sorgente::Controlli, {true, true, false});
    RegistroScrittura(m, v, t[10], true);
    EXPECT_EQ(m.Commutazione[10].Dato[2], R8("122"));
    EXPECT_EQ(v.Testo[10], R8("122"));

    // Restoring the tank page on the 8-bit scale shows and records the default levels scaled.
    ValoriPagina serbatoio = letta(1, {1, 2, 3, 4, 5, 6, 7}, false);
    RegistroScrittura(m, serbatoio, TrameScrittura(m, serbatoio, Sorgente::Connessione, {false, true, false})[0],
                      false);
    const char* attesi[7] = {"31", "125", "36", "57", "79", "101", "132"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(serbatoio.Testo[std::size_t(i)], R8(attesi[i]));
        EXPECT_EQ(m.Serbatoio[i].Dato[2], R8(attesi[i]));
    }
    EXPECT_FALSE(PaginaModificata(m, serbatoio));

    // The changeover's TPS threshold restored on the 8-bit scale is recorded as shown.
    ValoriPagina c8 = letta(0, {1, 600, 2000, 40, 41, 2, 40, 800, 500, 5000, 8, 0}, false);
    RegistroScrittura(m, c8, TrameScrittura(m, c8, Sorgente::Connessione, {false, true, false})[1], false);
    EXPECT_EQ(c8.Testo[1], R8("37"));
    EXPECT_EQ(m.Commutazione[1].Dato[2], R8("37"));

    // The emulation pairs: each frame records its own pair; the duty box follows the last.
    ValoriPagina e = letta(2, {0, 100, 100, 1, 2, 3, 3, 50, 50, 0, 0, 99, 1});
    e.Testo[1] = QStringLiteral("25");
    e.Indice[0] = 0;
    const auto te = TrameScrittura(m, e, Sorgente::Controlli, {true, true, false});
    RegistroScrittura(m, e, te[1], true);
    EXPECT_EQ(e.Testo[1], QStringLiteral("25")); // a time of the pair is no duty cycle
    EXPECT_EQ(m.EmuLambda[1].Dato[2], R8("50"));
    EXPECT_EQ(m.EmuLambda[2].Dato[2], R8("150"));
    EXPECT_EQ(e.AppoggioEmu, R8("50"));
    for (std::size_t k = 2; k < te.size(); ++k)
        RegistroScrittura(m, e, te[k], true);
    EXPECT_EQ(e.Testo[1], R8("25"));
    EXPECT_EQ(e.AppoggioEmu, R8("25"));
    EXPECT_EQ(m.EmuLambda[12].Dato[2], R8("75"));
}

// Applying twice: the second write sends what the first left in the unit, not what was read
// when the page opened.
TEST_F(Pagine, ASecondWriteCarriesWhatTheFirstLeftInTheUnit)
{
    ValoriPagina v = letta(3, {4, 6});
    v.Testo[1] = QStringLiteral("5");
    const auto prima = TrameScrittura(m, v, Sorgente::Controlli, {true, false, false});
    EXPECT_EQ(corpi(prima), QStringList{"S318000040004000A"});
    RegistroScrittura(m, v, prima[0], true);
    EXPECT_EQ(corpi(TrameScrittura(m, v, Sorgente::Controlli, {true, false, false})), QStringList{"S318000040004000A"});
}

// An odd halved time shows rounded (raw 65535 shows 32768), which doubled no longer fits its
// two bytes. The offline editor's boxes know no raw value: such a box left as it shows must not
// be refused.
TEST_F(Pagine, ABoxLeftShowingTheValueReadPassesTheByteCheck)
{
    letta(PaginaInibiz, {0, 65535});
    ValoriPagina v(PaginaInibiz);
    for (int r : {0, 1})
        v.Testo[std::size_t(r)] = m.Inibiz[r].Dato[1];
    ASSERT_EQ(v.Testo[1], R8("32768"));
    EXPECT_TRUE(ControlloPagina(m, v, {true, false, false}).Valido);
}

TEST_F(Pagine, PageChecks)
{
    struct Caso {
        const char* nome;
        int pagina;
        Opzioni opzioni;
        std::vector<std::pair<int, const char*>> caselle;
        std::vector<std::pair<int, int>> liste;
        int fallito; // -1: valid
    };
    const Opzioni base{true, false, false}, vxa{true, true, false}, bit8{false, false, false},
        guidata8{false, false, false, true};
    const std::vector<std::pair<int, const char*>> commut = {{1, "150"}, {2, "2000"}, {3, "40"}, {4, "20"},
                                                            {5, "1"},   {6, "20"},   {7, "8"},  {8, "5"},
                                                            {9, "5000"}, {10, "120"}};
    auto con = [&](std::vector<std::pair<int, const char*>> v, int r, const char* t) {
        v[std::size_t(r - 1)].second = t;
        return v;
    };
    const std::vector<std::pair<int, int>> liste = {{0, 0}, {11, 1}};
    const Caso casi[] = {
        {"changeover valid", 0, base, commut, liste, -1},
        {"rpm at its minimum", 0, base, con(commut, 2, "1500"), liste, -1},
        {"rpm below its minimum", 0, base, con(commut, 2, "1499"), liste, 2},
        {"empty box counts as 0", 0, base, con(commut, 3, ""), liste, 3},
        {"hidden TPS row unchecked", 0, base, con(commut, 1, "5000"), {{0, 1}, {11, 1}}, -1},
        {"return rpm unchecked outside VXA", 0, base, con(commut, 9, "1"), liste, -1},
        {"return rpm checked in VXA", 0, vxa, con(commut, 9, "1"), liste, 9},
        {"8-bit TPS up to 255", 0, bit8, con(commut, 1, "255"), liste, -1},
        {"8-bit TPS above 255", 0, bit8, con(commut, 1, "256"), liste, 1},
        {"guided TPS in the unit's scale", 0, guidata8, con(commut, 1, "612"), liste, -1},
        {"guided TPS above the unit's scale", 0, guidata8, con(commut, 1, "1024"), liste, 1},
        {"frequency above its range", 0, base, con(commut, 10, "131"), liste, 10},
        {"hidden TPS row never sent negative", 0, base, con(commut, 1, "-5"), {{0, 1}, {11, 1}}, 1},
        {"oscillation list after a failed box", 0, base, con(commut, 2, "1"), {{0, 0}, {11, -1}}, 11},
        {"changeover type unset", 0, base, commut, {{0, -1}, {11, 0}}, 0},
        {"tank all empty", 1, base, {}, {}, -1},
        {"tank in order", 1, base, {{0, "100"}, {1, "500"}, {2, "120"}, {3, "215"}, {4, "310"}, {5, "405"}, {6, "524"}},
         {}, -1},
        {"tank level 3 above full", 1, base,
         {{0, "100"}, {1, "500"}, {2, "120"}, {3, "215"}, {4, "310"}, {5, "510"}, {6, "524"}}, {}, 1},
        {"tank extra-full above the 8-bit scale", 1, bit8, {{1, "250"}, {6, "265"}}, {}, 6},
        {"tank extra-full at the top of the 8-bit scale", 1, bit8, {{1, "250"}, {6, "255"}}, {}, -1},
        {"duty 100", 2, base, {{1, "100"}}, {{0, 0}}, -1},
        {"duty 100.5", 2, base, {{1, "100,5"}}, {{0, 1}}, 1},
        {"relay configuration unset", 2, base, {{1, "50"}}, {{0, -1}}, 0},
        {"inhibition valid", 3, base, {{0, "0"}, {1, "32767"}}, {}, -1},
        {"inhibition too long for two bytes", 3, base, {{0, "0"}, {1, "32768"}}, {}, 1},
        {"inhibition above", 3, base, {{0, "0"}, {1, "65536"}}, {}, 1},
        {"changeover time too long for two bytes", 0, base, con(commut, 4, "32768"), liste, 4},
        {"LED unset", 4, base, {}, {{0, -1}}, 0},
        {"LED past its two entries", 4, base, {}, {{0, 2}}, 0},
        {"flat map threshold below", 5, base, {{1, "499"}}, {{0, 1}}, 1},
        {"flat map valid", 5, base, {{1, "6200"}}, {{0, 0}}, -1},
        {"fault list unset", 6, base, {{1, "4500"}, {2, "2000"}, {3, "10"}, {4, "60"}}, {{0, -1}}, 0},
        {"fault time below", 6, base, {{1, "4500"}, {2, "2000"}, {3, "10"}, {4, "4"}}, {{0, 1}}, 4},
    };
    const char* chiavi[7] = {"CTRLCOMMUT", "CTRLSERBATOIO", "CTRLEMU", "CTRLINIBIZ",
                             "CTRLLED",    "CTRLMAPPA",     "CTRLANOMALIE"};
    for (const Caso& c : casi) {
        ValoriPagina v(c.pagina);
        for (const auto& [r, t] : c.caselle)
            v.Testo[std::size_t(r)] = QString::fromLatin1(t);
        for (const auto& [r, i] : c.liste)
            v.Indice[std::size_t(r)] = i;
        const EsitoControllo e = ControlloPagina(m, v, c.opzioni);
        EXPECT_EQ(e.Valido, c.fallito < 0) << c.nome;
        EXPECT_EQ(e.Record, c.fallito) << c.nome;
        if (!e.Valido) {
            EXPECT_EQ(e.Chiave, QString::fromLatin1(chiavi[c.pagina])) << c.nome;
        }
    }
}

TEST_F(Pagine, TheExitCheckComparesNumbersWithWhatIsInTheUnit)
{
    ValoriPagina v = letta(3, {24, 7});
    v.Testo[0] = QStringLiteral("12,0");
    EXPECT_FALSE(PaginaModificata(m, v));
    v.Testo[1] = QStringLiteral("5");
    EXPECT_TRUE(PaginaModificata(m, v));

    ValoriPagina e = letta(2, {0xFF, 30, 70, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    e.Testo[1] = QStringLiteral("90"); // hidden with the second relay configuration
    EXPECT_FALSE(PaginaModificata(m, e));

    // A read that timed out on page 0: the oscillation list has no selection, its record blanks.
    ValoriPagina c(0);
    PreparoLettura(m, c);
    EXPECT_TRUE(PaginaModificata(m, c));
}

TEST_F(Pagine, TheGuidedInstallationFillsItsPagesFromTheBaseMap)
{
    test::ImageBuilder mappa;
    mappa.byte(3082, 0x00).word(3096, 999).word(3146, 1800).word(3200, 41).word(3214, 800).word(3176, 1200)
        .word(3162, 8).word(3186, 1023).word(3970, 30).word(3972, 70).byte(3084, 0xFF);
    ValoriPagina c(0);
    ASSERT_TRUE(RiempioGuidata(m, c, mappa.image(), 612, false));
    EXPECT_EQ(c.Indice[0], 1);             // default value, not the map's 0
    EXPECT_EQ(c.Testo[1], R8("612"));      // the calibration value, never scaled
    EXPECT_EQ(c.Testo[2], R8("2000"));     // default value
    EXPECT_EQ(c.Testo[9], R8("5000"));     // default value
    EXPECT_EQ(c.Testo[4], R8("21"));       // from the map, as a read shows it
    EXPECT_EQ(c.Testo[7], R8("8"));
    EXPECT_EQ(c.Testo[10], R8("122"));
    EXPECT_EQ(m.Commutazione[10].Dato[2], R8("122"));

    ValoriPagina s(1);
    ASSERT_TRUE(RiempioGuidata(m, s, mappa.image(), 612, false));
    EXPECT_EQ(s.Testo[1], R8("255"));

    ValoriPagina e(2);
    ASSERT_TRUE(RiempioGuidata(m, e, mappa.image(), 612, false));
    EXPECT_EQ(e.Indice[0], 1);
    EXPECT_EQ(e.Testo[1], R8("30"));
    EXPECT_TRUE(e.AppoggioEmu.isEmpty());

    // A map that holds nothing reads 0: a blank duty cycle, no failure.
    ValoriPagina vuota(2);
    ASSERT_TRUE(RiempioGuidata(m, vuota, ImmagineEEPROM{}, 0, true));
    EXPECT_EQ(vuota.Testo[1], QString(8, QLatin1Char(' ')));
    ValoriPagina altra(3);
    EXPECT_FALSE(RiempioGuidata(m, altra, mappa.image(), 0, true));

    // A TPS threshold never calibrated shows the unit's -1, on 8-bit inputs as well: a number
    // typed over it is checked as typed, the -1 left standing is refused.
    const Opzioni guidata8{false, false, false, true};
    const struct {
        const char* digitato;
        int fallito;
    } soglie[] = {{"0", -1}, {"1", -1}, {"1023", -1}, {"-1", 1}, {"1024", 1}};
    for (const auto& c : soglie) {
        ValoriPagina t(0);
        ASSERT_TRUE(RiempioGuidata(m, t, mappa.image(), -1, false));
        ASSERT_EQ(t.Testo[1], R8("-1"));
        t.Indice[0] = 0;  // the changeover type that shows the threshold
        const char* altre[] = {"", "", "2000", "40", "20", "1", "20", "8", "5", "5000", "120"};
        for (int r = 2; r <= 10; ++r)
            t.Testo[std::size_t(r)] = QString::fromLatin1(altre[r]);
        t.Testo[1] = QString::fromLatin1(c.digitato);
        EXPECT_EQ(ControlloPagina(m, t, guidata8).Record, c.fallito) << c.digitato;
    }
}

TEST(Serbatoio, ThresholdsAreDerivedFromTheTwoCalibrationPoints)
{
    const struct {
        double vuoto, pieno, massimo;
        std::array<const char*, 5> mostrati; // reserve, level 1, 2, 3, extra-full
    } casi[] = {
        {100, 503, 1023, {"120", "216", "312", "408", "527"}},
        {100, 500, 1023, {"120", "215", "310", "405", "524"}},
        {0, 1010, 1023, {"51", "291", "531", "771", "1023"}},
        {0, 250, 1023, {"13", "72", "131", "190", "265"}},
        {0, 250, 255, {"13", "72", "131", "190", "255"}},
        // Each level rounded up: level 3 would be 101, past the full point.
        {98, 100, 1023, {"98", "99", "100", "100", "100"}},
    };
    for (const auto& c : casi) {
        const std::array<float, 5> s = DerivoSoglie(c.vuoto, c.pieno, c.massimo);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(TestoValore(s[std::size_t(k)], QStringLiteral("#0")), R8(c.mostrati[std::size_t(k)]))
                << c.vuoto << "/" << c.pieno << " " << k;
    }
}

// A tank threshold typed by hand must stay between the levels it sits between; the extra-full
// level sits above the full point, not above level 3.
TEST(Serbatoio, EachThresholdIsBoundedByItsNeighbours)
{
    ValoriPagina v(PaginaSerbatoio);
    const char* testi[7] = {"100", "500", "120", "215", "310", "405", "524"};
    for (int i = 0; i < 7; ++i)
        v.Testo[std::size_t(i)] = QString::fromLatin1(testi[i]);
    const std::pair<double, double> attesi[] = {{100, 215}, {120, 310}, {215, 405}, {310, 524}, {500, 1023}};
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ(LimitiSoglia(v, i, 1023), attesi[i - 2]) << i;
}

// What the tank rule says each box takes is what the page takes, for every figure from one below
// the floor to one past the top of the 8-bit scale. A calibration point typed derives the
// thresholds, and the page then passes exactly when the point lies in its range, for every pair
// of empty and full levels. A threshold typed is kept or put back by its neighbours, and the
// page then passes exactly when it lies in its range, on pages derived across the scale (level 3
// up to the full point: the check stops it there, not at the extra-full level). Caught: level 3
// rounded past the full point two above the reserve.
TEST_F(Pagine, EachTankBoxTakesExactlyItsRange)
{
    const Opzioni bit8{false};
    const std::span<const Parametro> g = Gruppo(m, PaginaSerbatoio);
    const double cima = CampoCasella(g, PaginaSerbatoio, 6, bit8).second;
    ASSERT_EQ(cima, 255);
    const auto derivata = [&](int vuoto, int pieno) {
        ValoriPagina v(PaginaSerbatoio);
        v.Testo[0] = TestoValore(vuoto, QStringLiteral("#0"));
        v.Testo[1] = TestoValore(pieno, QStringLiteral("#0"));
        const std::array<float, 5> s = DerivoSoglie(vuoto, pieno, cima);
        for (std::size_t k = 0; k < 5; ++k)
            v.Testo[k + 2] = TestoValore(s[k], QStringLiteral("#0"));
        return v;
    };
    const auto dentro = [&](const ValoriPagina& v, int i, double x) {
        const auto [basso, alto] = CampoSerbatoio(g, v, i, bit8);
        return x >= basso && x <= alto;
    };
    int sbagli = 0;
    for (int e = -1; e <= 256 && sbagli < 5; ++e)
        for (int f = -1; f <= 256 && sbagli < 5; ++f) {
            const ValoriPagina v = derivata(e, f);
            const bool passa = ControlloPagina(m, v, bit8).Valido;
            // Each calibration box's range follows the other one alone; while that one lies past
            // the floor or the top, the page refuses it first.
            const auto sullaScala = [&](int x) { return x >= 0 && x <= cima; };
            if ((sullaScala(f) && dentro(v, 0, e) != passa) || (sullaScala(e) && dentro(v, 1, f) != passa)) {
                ++sbagli;
                ADD_FAILURE() << "empty " << e << ", full " << f << ": the page " << (passa ? "passes" : "fails");
            }
        }
    for (int e = 0; e <= 255; e += 51)
        for (int f = e; f <= 255; f += 51) {
            const ValoriPagina pagina = derivata(e, f);
            for (int i = 2; i <= 6; ++i)
                for (int x = -1; x <= 256 && sbagli < 10; ++x) {
                    ValoriPagina v = pagina;
                    const auto [basso, alto] = LimitiSoglia(v, i, g[6].LimiteMax);
                    if (x >= basso && x <= alto)
                        v.Testo[std::size_t(i)] = QString::number(x);
                    const bool passa =
                        ConvertoNumero(v.Testo[std::size_t(i)]) == x && ControlloPagina(m, v, bit8).Valido;
                    if (dentro(pagina, i, x) != passa) {
                        ++sbagli;
                        ADD_FAILURE() << "empty " << e << ", full " << f << ", box " << i << " at " << x
                                      << ": the page " << (passa ? "passes" : "fails");
                    }
                }
        }
}

TEST(Indicatore, LevelsAndPositions)
{
    EXPECT_NEAR(PosizioneLivello(512, true), 2909.149, 0.001);
    EXPECT_NEAR(LivelloPosizione(2909.149f, true), 512.09, 0.01);
    EXPECT_NEAR(PosizioneLivello(128, false), 2906.588, 0.001);
    EXPECT_NEAR(LivelloPosizione(2906.588f, false), 127.94, 0.01);
    for (bool ris10 : {true, false}) {
        EXPECT_FLOAT_EQ(PosizioneLivello(0, ris10), 3780);
        EXPECT_NEAR(PosizioneLivello(ris10 ? 1023 : 255, ris10), 2040, 0.01);
    }
    EXPECT_NEAR(PosizioneLivello(1023, false), 3780 - 1740.0 / 255 * 1023, 0.1);
}

TEST(Indicatore, DraggingAMarkerKeepsItBetweenItsBounds)
{
    const std::array<float, 5> tops{3600, 3300, 3000, 2700, 2300};
    const float pe = 3700, pf = 2500;
    const struct {
        const char* nome;
        int marcatore;
        float x, y;
        int pulsanti;
        bool segna;
        std::optional<float> top;
    } casi[] = {
        {"reserve moves freely", 0, 5, -50, 1, true, 3550},
        {"reserve stops at empty", 0, 5, 500, 1, true, pe},
        {"reserve stops at level 1", 0, 5, -400, 1, true, 3300},
        {"extra-full stops at the bar's end", 4, 5, -1000, 1, true, 2040},
        {"extra-full stops at full", 4, 5, 300, 1, true, pf},
        {"level 3 stops at full", 3, 5, -300, 1, true, pf},
        {"level 3 stops on level 2", 3, 5, 400, 1, true, 3000},
        {"level 1 between its neighbours", 1, 5, 400, 1, true, 3600},
        {"right button", 2, 5, 10, 2, false, std::nullopt},
        {"both buttons", 2, 5, 10, 3, false, std::nullopt},
        {"pointer left of the marker", 2, -1, 10, 1, true, std::nullopt},
    };
    for (const auto& c : casi) {
        const PassoTrascinamento p = Trascino(c.marcatore, tops, c.x, c.y, c.pulsanti, pe, pf);
        EXPECT_EQ(p.Segna, c.segna) << c.nome;
        EXPECT_EQ(p.Top, c.top) << c.nome;
    }
}

} // namespace
} // namespace torvex
