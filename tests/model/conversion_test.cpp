// Conversions between the unit's raw values and engineering units, and the input
// resolution setting.
#include "model/Conversioni.h"
#include "model/Tarature.h"

#include "core/ProgramSettings.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace torvex;

TEST(Conversion, CalcoloProporzione)
{
    struct Caso {
        double value, scale, full;
        bool limit;
        double atteso;
    };
    const Caso casi[] = {
        {300, 255, 1023, true, 1023},          // clamped to full
        {300, 255, 1023, false, 300.0 * 1023 / 255}, // 1203.5294..., unrounded
        {-5, 255, 1023, true, 0},
        {127.5, 255, 1023, true, 512},         // 511.5: halves to even
        {1023, 1023, 255, true, 255},          // 10-bit full scale shown on 8 bits
        {511, 1023, 255, true, 127},           // 127.375
        {1022, 1023, 255, true, 255},          // 254.75
        {2, 1023, 255, true, 0},               // 0.4985...
        {255, 255, 1023, true, 1023},          // 8-bit full scale shown on 10 bits
        {-0.25, 255, 1023, true, 0},           // -1.003 rounds to -1, still clamped
    };
    for (const Caso& c : casi)
        EXPECT_DOUBLE_EQ(CalcoloProporzione(c.value, c.scale, c.full, c.limit), c.atteso)
            << c.value << " " << c.scale << " " << c.full << " " << c.limit;

    EXPECT_NEAR(CalcoloProporzione(300, 255, 1023, false), 1203.5294, 1e-4);
    // A zero scale, or a quotient too large for the rounding, fails even without limit.
    EXPECT_THROW(CalcoloProporzione(1, 0, 1023, true), ErroreCalcolo);
    EXPECT_THROW(CalcoloProporzione(0, 0, 1023, false), ErroreCalcolo);
    EXPECT_THROW(CalcoloProporzione(3e9, 1, 1, false), ErroreCalcolo);
    EXPECT_THROW(CalcoloProporzione(-3e9, 1, 1, true), ErroreCalcolo);
    EXPECT_THROW(CalcoloProporzione(2147483647.5, 1, 1, false), ErroreCalcolo); // rounds to 2^31
}

// The 8-bit view of a live reading: the limited proportion wherever that one has an answer,
// the input's ends for readings no rounding can take.
TEST(Conversion, LetturaOttoBitIsTheLimitedProportionAndNeverFails)
{
    for (double fondo : {1023.0, 470.0})
        for (double v : {-0.25, 0.0, 2.0, 235.0, 511.0, 1022.0, 1023.0, 5000.0, -5000.0})
            EXPECT_DOUBLE_EQ(LetturaOttoBit(v, fondo), CalcoloProporzione(v, fondo, 255, true)) << v << " " << fondo;
    EXPECT_EQ(LetturaOttoBit(9e99, 1023), 255);
    EXPECT_EQ(LetturaOttoBit(-9e9, 470), 0);
}

TEST(Conversion, FrequencyAndScales)
{
    EXPECT_EQ(ConvertoFrequenza(0), 1);
    EXPECT_DOUBLE_EQ(ConvertoFrequenza(50), 19.53125);
    EXPECT_DOUBLE_EQ(ConvertoFrequenza(19.53125), 50);
    for (double x : {1.0, 64.0, 250.0, 1000.0})
        EXPECT_DOUBLE_EQ(ConvertoFrequenza(ConvertoFrequenza(x)), x);

    EXPECT_DOUBLE_EQ(ConvertoScala1024(1000), 10.24);
    EXPECT_DOUBLE_EQ(ConvertoScala1024Inv(10.24), 1000);
    for (double x : {0.0, 1.0, 488.0, 65535.0})
        EXPECT_NEAR(ConvertoScala1024Inv(ConvertoScala1024(x)), x, 1e-9);
    EXPECT_THROW(ConvertoScala1024Inv(1e308), ErroreCalcolo); // overflow, not infinity
}

TEST(Conversion, HalfSecondTimes)
{
    const std::pair<double, bool> casi[] = {{0, true}, {1.5, true}, {2, true}, {3276.5, true},
                                            {0.25, false}, {1.3, false}, {2.75, false}};
    for (const auto& [secondi, atteso] : casi)
        EXPECT_EQ(MezziSecondiInteri(secondi), atteso) << secondi;
}

TEST(Conversion, ScaloValore)
{
    struct Caso {
        double scale, value;
        qint16 kind;
        qint16 atteso;
    };
    const Caso casi[] = {
        {2, 25, 10, 125},          // 250 / 2
        {3, 1.25, 10, 4},          // t = 12.5 -> 12 (even), 12 / 3 = 4
        {4, 1.0, 10, 2},           // 10 / 4 = 2.5 -> 2 (even)
        {4, 1.4, 10, 4},           // 14 / 4 = 3.5 -> 4 (even)
        {1000, 1, 10, 1},          // below 1 becomes 1
        {-5, 10, 10, 1},           // negative becomes 1
        {1, 100, 10, 255},         // kind 10 at most 255
        {1, 100, 1000, 1000},      // 100000: above 32767, the nominal divider
        {2.5, 100, 1000, 1000},    // a quotient of 40000
        {1, 30, 1000, 30000},      // kind 1000 is not capped at 255
        {0, 25, 10, 10},           // zero scale: the kind itself
        {0, 25, 1000, 1000},
        {0, 0, 1000, 1000},        // 0 / 0
        {1, 1.25, 10, 12},         // t = 12.5 is rounded before the division
        {1, 25.6, 10, 255},        // 256 for kind 10
        {1, 32.767, 1000, 32767},  // the largest divider kept
    };
    for (const Caso& c : casi)
        EXPECT_EQ(ScaloValore(c.scale, c.value, c.kind), c.atteso) << c.scale << " " << c.value << " " << c.kind;
}

namespace {

// Calibration points: Dato 200 / 700, DatoSalvato as given.
TabellaTarature taratureMAP(double p380, double p1000, double salvato380, double salvato1000, double p1 = 2)
{
    TabellaTarature t;
    t.MAP[0].Dato = p380;
    t.MAP[1].Dato = p1000;
    t.MAP[0].DatoSalvato = salvato380;
    t.MAP[1].DatoSalvato = salvato1000;
    t.P1.Dato = p1;
    return t;
}

} // namespace

TEST(Conversion, ManifoldPressure)
{
    const TabellaTarature t = taratureMAP(200, 700, 100, 600);
    const TabellaTarature nonAcquisite = taratureMAP(-1, -1, -1, -1);
    struct Caso {
        const char* nome;
        std::function<double()> calcolo;
        double atteso;
    };
    const Caso casi[] = {
        // Two-point calibration: bank 0 uses Dato, bank 1 DatoSalvato.
        {"450 bank 0", [&] { return ConvertoMAP(450, 0, 0, t); }, 690},
        {"0 bank 0", [&] { return ConvertoMAP(0, 0, 0, t); }, 132},
        {"-200 bank 0: floor", [&] { return ConvertoMAP(-200, 0, 0, t); }, 100},
        {"99.76 mbar: floor", [&] { return ConvertoMAP(0, 0, 0, taratureMAP(226, 726, 0, 0)); }, 100},
        {"350 bank 1", [&] { return ConvertoMAP(350, 1, 0, t); }, 690},
        {"bank 2", [&] { return ConvertoMAP(450, 2, 0, t); }, 1000},
        {"equal points", [&] { return ConvertoMAP(450, 0, 0, nonAcquisite); }, 1000},
        // The reverse way: bank 1 uses Dato, bank 0 DatoSalvato.
        {"690 grezzo bank 1", [&] { return ConvertoMAPGrezzo(690, 1, 0, t); }, 450},
        {"690 grezzo bank 0", [&] { return ConvertoMAPGrezzo(690, 0, 0, t); }, 350},
        {"690 grezzo bank 7", [&] { return ConvertoMAPGrezzo(690, 7, 0, t); }, 450},
        {"grezzo not acquired", [&] { return ConvertoMAPGrezzo(690, 1, 0, nonAcquisite); }, 0},
        {"grezzo above range", [&] { return ConvertoMAPGrezzo(5000, 1, 0, t); }, 1023},
        // kind 1 with sensor 0 or 1: the fixed formulas; sensor 2 the calibration.
        {"kind 1 sensor 0", [&] { return ConvertoMAP(100, 1, 1, taratureMAP(200, 700, 100, 600, 0)); }, 335},
        {"kind 1 sensor 1", [&] { return ConvertoMAP(1205, 1, 1, taratureMAP(200, 700, 100, 600, 1)); }, 3230},
        {"kind 1 sensor 2", [&] { return ConvertoMAP(350, 1, 1, t); }, 690},
        {"kind 0 sensor 0", [&] { return ConvertoMAP(350, 1, 0, taratureMAP(200, 700, 100, 600, 0)); }, 690},
        {"grezzo kind 1 sensor 0", [&] { return ConvertoMAPGrezzo(335, 0, 1, taratureMAP(0, 0, 0, 0, 0)); }, 100},
        {"grezzo kind 1 sensor 1", [&] { return ConvertoMAPGrezzo(3230, 0, 1, taratureMAP(0, 0, 0, 0, 1)); }, 1023},
        {"grezzo kind 1 sensor 2", [&] { return ConvertoMAPGrezzo(690, 1, 1, t); }, 450},
        {"grezzo kind 0 sensor 1", [&] { return ConvertoMAPGrezzo(690, 1, 0, taratureMAP(200, 700, 100, 600, 1)); }, 450},
        {"tipo0 below range", [&] { return ConvertoMAPGrezzoTipo0(50); }, 0},
        {"tipo1 above range", [&] { return ConvertoMAPGrezzoTipo1(4000); }, 1023},
        {"tipo0", [&] { return ConvertoMAPTipo0(50); }, 214},
        {"tipo1", [&] { return ConvertoMAPTipo1(182); }, 0},
        // Gas pressure.
        {"P1 sensor 0", [&] { return ConvertoP1Sensore0(100, 1000); }, 918},
        {"P1 sensor 1", [&] { return ConvertoP1Sensore1(1064); }, 4444},
    };
    for (const Caso& c : casi)
        EXPECT_NEAR(c.calcolo(), c.atteso, 1e-9) << c.nome;
}

// A typed pressure has a reading only where the sensor reads it: past its span, or on a flat
// calibration, there is none, where ConvertoMAPGrezzo clips to an end of the reading and the unit
// would work with another pressure than the one typed.
TEST(Conversion, MapReadingForAPressureOnlyWhereTheSensorReadsIt)
{
    const TabellaTarature sana = taratureMAP(0, 0, 339, 907);
    const TabellaTarature ripida = taratureMAP(0, 0, 0xECF3, 0xFA01); // readings past the sensor's
    const TabellaTarature corta = taratureMAP(0, 0, 600, 1000);       // reads up to 1036 mbar
    const TabellaTarature inversa = taratureMAP(0, 0, 907, 339);
    const TabellaTarature piatta = taratureMAP(0, 0, 500, 500);
    const TabellaTarature nonAcquisite = taratureMAP(-1, -1, -1, -1);
    const struct {
        const char* nome;
        double mbar;
        quint8 banco, tipo;
        const TabellaTarature& t;
        std::optional<double> lettura;
    } casi[] = {
        {"sane, 380", 380, 0, 0, sana, 339},
        {"sane, 1000", 1000, 0, 0, sana, 907},
        {"sane, 500", 500, 0, 0, sana, 339 + 120 * 568 / 620.0},
        {"sane, 0: below the span", 0, 0, 0, sana, std::nullopt},
        {"sane, 1200: above it", 1200, 0, 0, sana, std::nullopt},
        {"steep, 500", 500, 0, 0, ripida, std::nullopt},
        {"steep, 600", 600, 0, 0, ripida, std::nullopt},
        {"short, 1036", 1036, 0, 0, corta, 600 + 656 * 400 / 620.0},
        {"short, 1037", 1037, 0, 0, corta, std::nullopt},
        {"short, 0", 0, 0, 0, corta, 600 - 380 * 400 / 620.0},
        {"inverted, 500", 500, 0, 0, inversa, 907 - 120 * 568 / 620.0},
        {"inverted, 100: above the reading", 100, 0, 0, inversa, std::nullopt},
        {"inverted, 1300", 1300, 0, 0, inversa, 907 - 920 * 568 / 620.0},
        {"flat", 500, 0, 0, piatta, std::nullopt},
        {"flat at the point", 380, 0, 0, piatta, std::nullopt},
        {"not acquired", 500, 0, 0, nonAcquisite, std::nullopt},
        {"bank 1 takes Dato", 500, 1, 0, taratureMAP(339, 907, 0, 0), 339 + 120 * 568 / 620.0},
        {"sensor 0, 93", 93, 0, 1, taratureMAP(0, 0, 0, 0, 0), 0},
        // The lower edge: 92 reads -0.41, which goes out as 0; 91 reads -0.83, which would go out
        // as -1 (FFFF).
        {"sensor 0, 92", 92, 0, 1, taratureMAP(0, 0, 0, 0, 0), -50 / 121.0},
        {"sensor 0, 91", 91, 0, 1, taratureMAP(0, 0, 0, 0, 0), std::nullopt},
        {"sensor 0, 80", 80, 0, 1, taratureMAP(0, 0, 0, 0, 0), std::nullopt},
        {"sensor 0, 2570", 2570, 0, 1, taratureMAP(0, 0, 0, 0, 0), std::nullopt},
        {"sensor 1, 0", 0, 0, 1, taratureMAP(0, 0, 0, 0, 1), 182},
        {"sensor 1, 2700", 2700, 0, 1, taratureMAP(0, 0, 0, 0, 1), std::nullopt},
    };
    for (const auto& c : casi) {
        const std::optional<double> lettura = MapReadingFor(c.mbar, c.banco, c.tipo, c.t);
        ASSERT_EQ(lettura.has_value(), c.lettura.has_value()) << c.nome;
        if (lettura) {
            EXPECT_NEAR(*lettura, *c.lettura, 1e-9) << c.nome;
        }
    }
    // Wherever there is a reading the unit gets ConvertoMAPGrezzo's; wherever there is none,
    // that conversion could only clip.
    for (const TabellaTarature* t : {&sana, &ripida, &corta, &inversa}) {
        for (double mbar = 0; mbar <= 3000; mbar += 7) {
            const double grezzo = ConvertoMAPGrezzo(mbar, 0, 0, *t);
            if (const auto lettura = MapReadingFor(mbar, 0, 0, *t)) {
                EXPECT_EQ(std::nearbyint(*lettura), std::nearbyint(grezzo)) << mbar;
            } else {
                EXPECT_TRUE(grezzo == 0 || grezzo == 1023) << mbar << " " << grezzo;
            }
        }
    }
}

// A typed pressure is taken only where the sensor reads it and the page can show it back: a
// calibrated line shows nothing below 100 mbar, so 50 mbar stored would reopen as 100. A box's
// range tip is the whole pressures taken, within the page's own range.
TEST(Conversion, APressureIsTakenOnlyWhereItIsReadAndShownAndTheRangeSaysWhere)
{
    const TabellaTarature sana = taratureMAP(0, 0, 339, 907); // reads about 10 to 1127 mbar
    const TabellaTarature inversa = taratureMAP(0, 0, 907, 339);
    const TabellaTarature sensore0 = taratureMAP(0, 0, 0, 0, 0);
    const TabellaTarature sensore1 = taratureMAP(0, 0, 0, 0, 1);
    const TabellaTarature ripida = taratureMAP(0, 0, 0xECF3, 0xFA01);
    const TabellaTarature piatta = taratureMAP(0, 0, 500, 500);
    const double infinito = std::numeric_limits<double>::infinity();
    const struct {
        const char* nome;
        const TabellaTarature& t;
        quint8 tipo;
        std::vector<std::pair<double, bool>> pressioni; // typed, taken
        double minimo, massimo;                         // the page's range
        std::optional<std::pair<double, double>> campo; // the range tip
    } casi[] = {
        {"sane", sana, 0, {{100, true}, {99, false}, {50, false}, {1127, true}, {1128, false}}, 0, 1500,
         std::pair{100.0, 1127.0}},
        {"sane, within the page's range", sana, 0, {}, 380, 1000, std::pair{380.0, 1000.0}},
        {"sane, unbounded", sana, 0, {}, -infinito, infinito, std::pair{100.0, 1127.0}},
        {"sane, below the floor", sana, 0, {}, 0, 99, std::nullopt},
        {"inverted", inversa, 0, {{253, true}, {252, false}, {1370, true}, {1371, false}}, 0, 1500,
         std::pair{253.0, 1370.0}},
        {"sensor 0: no floor", sensore0, 1, {{92, true}, {91, false}, {2569, true}, {2570, false}}, -infinito,
         infinito, std::pair{92.0, 2569.0}},
        {"sensor 1: no floor", sensore1, 1, {{0, true}, {50, true}, {2656, true}, {2657, false}}, 0, 3000,
         std::pair{0.0, 2656.0}},
        {"sensor 1, unbounded", sensore1, 1, {{-576, true}, {-577, false}}, -infinito, infinito,
         std::pair{-576.0, 2656.0}},
        {"steep", ripida, 0, {{500, false}}, 0, 1500, std::nullopt},
        {"flat", piatta, 0, {{500, false}}, 0, 1500, std::nullopt},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const auto& [mbar, preso] : c.pressioni) {
            const auto lettura = MapEntryReading(mbar, 0, c.tipo, c.t);
            EXPECT_EQ(lettura.has_value(), preso) << mbar;
            if (lettura) {
                EXPECT_EQ(*lettura, *MapReadingFor(mbar, 0, c.tipo, c.t)) << mbar;
            }
        }
        EXPECT_EQ(MapEntryRange(c.minimo, c.massimo, 0, c.tipo, c.t), c.campo);
    }
}

TEST(Conversion, InputResolutionFromSettingsFile)
{
    struct Caso {
        std::optional<const char*> valore; // nullopt: no key
        bool vxa;
        bool atteso10Bit;
    };
    const Caso casi[] = {
        {std::nullopt, false, false}, // default "1": 8-bit
        {std::nullopt, true, false},
        {"0", false, true},
        {"0", true, true},
        {"2", true, false},
        {" 0 ", false, true},
        {"abc", false, false},        // not a number: the edition's default
        {"abc", true, true},
        {"", true, true},
        {"1x", true, true},
    };
    for (const Caso& c : casi) {
        test::TempProgramFolder folder(false);
        if (c.valore)
            folder.write("TORVX.INI", QByteArray("[RISOLUZIONE]\r\nRisoluzione=") + *c.valore + "\r\n");
        InputResolution r;
        r.Risoluzione10Bit = !c.atteso10Bit;
        r.LeggoRisoluzione(ProgramSettings(folder.path()), c.vxa);
        EXPECT_EQ(r.Risoluzione10Bit, c.atteso10Bit) << (c.valore ? *c.valore : "(none)") << " vxa " << c.vxa;
        EXPECT_EQ(r.FondoScala(), c.atteso10Bit ? 1023 : 255);
    }
}
