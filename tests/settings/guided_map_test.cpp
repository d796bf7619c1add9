// The working base map written by the last page of a first installation: what wins where two
// steps write the same bytes, entries never acquired, the date, and the emulation times.
#include "model/decode_fixture.h"
#include "settings/Guidata.h"

#include "core/Helpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace torvex {
namespace {

using namespace impostazioni;

struct MappaGuidata : ::testing::Test {
    std::unique_ptr<test::DecodedModel> model = std::make_unique<test::DecodedModel>();
    MemoriaCentralina& m = model->Memoria;
    TabellaTarature& t = model->Tarature;
    ImmagineEEPROM mappa = test::ImageBuilder::programmed().image();
    void SetUp() override
    {
        ASSERT_TRUE(DecodificoImmagine(mappa, {{}, true}, model->target()));
        for (int i = 0; i < 12; ++i)
            m.Commutazione[i].ImpostoValore(2, i == 0 || i == 11 ? 0 : 10 * i);
        for (int i = 0; i < 7; ++i)
            m.Serbatoio[i].ImpostoValore(2, 100 + i);
        for (int i = 0; i < 13; ++i)
            m.EmuLambda[i].ImpostoValore(2, i);
    }
};

TEST_F(MappaGuidata, LaterStepsWinAndEntriesNeverAcquiredAreAllF)
{
    t.Altri_TPS[2].Dato = 77;   // written at 3096, then replaced by the changeover threshold
    t.MAP[0].Dato = -1;         // never acquired
    t.TPS[3].Dato = -1;
    const ImmagineEEPROM prima = mappa;
    ScrivoMappaGuidata(mappa, m, t, model->Celle, true, std::nullopt);
    EXPECT_EQ(mappa.cifre(3096, 2), "000A") << "the changeover TPS threshold of page 0";
    EXPECT_EQ(mappa.cifre(3104, 2), "FFFF");
    EXPECT_EQ(mappa.cifre(3098, 1), "FF");
    EXPECT_EQ(mappa.cifre(3072, 2), "0000");
    EXPECT_EQ(mappa.cifre(4074, 6), prima.cifre(4074, 6)) << "no valid date: the date cells untouched";
    EXPECT_EQ(mappa.cifre(3184, 14), "0064006500660067006800690" "06A");
    // Records 20, 21, 31 and 32 repeat records 1, 2, 12 and 13.
    for (const auto& [da, a] : {std::pair{0, 304}, {16, 320}, {176, 480}, {192, 496}})
        EXPECT_EQ(mappa.cifre(a, 16), mappa.cifre(da, 16)) << a;

    ScrivoMappaGuidata(mappa, m, t, model->Celle, true, QDate(2026, 3, 7));
    EXPECT_EQ(mappa.cifre(4074, 6), "303730333236");
}

// Each step of the writer puts its values at their own bytes, in their own order.
TEST_F(MappaGuidata, EachStepWritesItsValuesAtItsBytes)
{
    for (int k = 0; k < 16; ++k)
        m.RPMZone[k].Dato[0] = QString::number(1000 + 100 * k).rightJustified(8);
    for (int i = 0; i < 8; ++i)
        model->Celle.ZoneMAP[i] = 100 * i;
    t.TPS[4].Dato = 850;
    t.DivGiri[1].Dato = 2000;
    t.P1.Dato = 1;
    for (int i = 0; i < 6; ++i)
        t.Altri_Lambda[i].Dato = 10 * (i + 1);
    ScrivoMappaGuidata(mappa, m, t, model->Celle, true, std::nullopt);
    const struct {
        const char* cosa;
        int indirizzo, byte;
        const char* cifre;
    } casi[] = {
        {"rpm zones 1, 3 ... 13", 3328, 14, "044C051405DC06A4076C083408FC"},
        {"MAP zones 2, 3, 4, 6", 3344, 8, "00C8012C01900258"},
        {"lowest idle speed", 3152, 2, "0352"},
        {"1000-based divider", 3208, 2, "07D0"},
        {"pressure sensor code", 3312, 1, "11"},
        {"lambda thresholds 0 and 1, four times", 3360, 8, "000A0014000A0014"},
        {"lambda thresholds 4 and 5, four times", 3520, 8, "0032003C0032003C"},
        {"lambda thresholds 2 and 3, four times", 3552, 8, "001E0028001E0028"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(mappa.cifre(c.indirizzo, c.byte), QLatin1String(c.cifre)) << c.cosa;
}

TEST_F(MappaGuidata, EmulationPairsAreSplitByTheDutyCycleOnlyWithTheFirstRelayConfiguration)
{
    struct Caso {
        int configurazione;
        double ciclo;
        const char* primaCoppia;   // EmuLambda 1 and 2 after the split
        const char* rele;
    };
    for (const Caso& c : {Caso{0, 50, "00020001", "00"}, Caso{0, 0, "00000003", "00"}, Caso{1, 50, "00010002", "FF"}}) {
        SetUp();
        PreparoEmuLambda(m, c.configurazione, c.ciclo);
        ScrivoMappaGuidata(mappa, m, t, model->Celle, true, std::nullopt);
        EXPECT_EQ(mappa.cifre(3970, 4), QLatin1String(c.primaCoppia)) << c.configurazione << " " << c.ciclo;
        EXPECT_EQ(mappa.cifre(3084, 1), QLatin1String(c.rele));
    }
}

// A pair whose own duty cycle shows as the page does goes in as it came: 103 + 100 shows 51 and was
// split again into 104 + 99; the pair 3 + 4 (43) still takes the page's duty cycle.
TEST_F(MappaGuidata, AnEmulationPairOfTheShownDutyCycleKeepsItsTimes)
{
    m.EmuLambda[1].ImpostoValore(2, 103);
    m.EmuLambda[2].ImpostoValore(2, 100);
    PreparoEmuLambda(m, 0, 51);
    ScrivoMappaGuidata(mappa, m, t, model->Celle, true, std::nullopt);
    EXPECT_EQ(mappa.cifre(3970, 4), "00670064");
    EXPECT_EQ(mappa.cifre(3976, 4), "00040003");
}

} // namespace
} // namespace torvex
