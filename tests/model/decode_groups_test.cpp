// Values, texts and limits the decoding gives each group, per edition and input resolution.
#include "model/DecodificaEEPROM.h"

#include "core/Helpers.h"
#include "decode_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace torvex;
using torvex::test::DecodedModel;
using torvex::test::ImageBuilder;

namespace {

// The unit edition under test; Base sets neither the VXA flag nor the EN flag.
enum class Ed { Base, VXA, EN };

// One cell to write: a value of nByte bytes at an address, written through ImageBuilder::value,
// which throws when the cell falls outside the image.
struct Cell {
    int indirizzo;
    int nByte;
    int valore;
};

// Builds the decoding settings for an edition and an input resolution; this helper never sets both
// edition flags.
ImpostazioniDecodifica settings(Ed ed, bool tenBit)
{
    ImpostazioniDecodifica s;
    s.Versione.VersioneVXA = ed == Ed::VXA;
    s.Versione.VersioneEN = ed == Ed::EN;
    s.Risoluzione10Bit = tenBit;
    return s;
}

// A programmed unit with a 0-1 V lambda probe (kind 1) and a pressure sensor calibrated by
// two points (P1 = 2): raw 200 is 380 mbar, raw 700 is 1000 mbar, so raw 450 is 690 mbar.
// The cells that bound other records: TPS 100..900, probe 50..950, idle 800, cut-off 2500,
// over-revs 6500.
ImageBuilder knownUnit()
{
    ImageBuilder b = ImageBuilder::programmed();
    // 3074 is the cell that the Sonda_Lambda(0) entry reads and 3312 the one that P1 reads (see
    // DecodeCalibration); 3104 and 3106 hold the two calibration readings.
    b.byte(3074, 1).byte(3312, 2).word(3104, 200).word(3106, 700);
    b.word(3088, 100).word(3090, 900).word(3120, 50).word(3122, 950);
    b.word(3136, 800).word(3140, 2500).word(3150, 6500);
    return b;
}

// Writes the case's cells over the known unit, so a case lists only what it changes and can also
// override a known cell, such as the probe kind at 3074. A failed decoding is reported, but the
// model is still returned so the checks that follow still run.
std::unique_ptr<DecodedModel> decode(const std::vector<Cell>& cells, Ed ed = Ed::Base,
                                     bool tenBit = false)
{
    ImageBuilder b = knownUnit();
    for (const Cell& c : cells)
        b.value(c.indirizzo, c.nByte, c.valore);
    auto model = std::make_unique<DecodedModel>();
    EXPECT_TRUE(DecodificoImmagine(b.image(), settings(ed, tenBit), model->target()));
    return model;
}

// One expected record: the k-th record of a group after decoding the case's cells, with its value
// text and the exact LimiteMin and LimiteMax.
struct GroupCase {
    const char* gruppo;
    int k;
    std::vector<Cell> cells;
    const char* text; // the decoded value, without its alignment
    double min;
    double max;
    Ed ed = Ed::Base;
    bool tenBit = false;
    const char* riferimento = nullptr; // settings groups: the fixed Dato(0)
};

// Names the case in failure output; ed is printed as its enum number (Base 0, VXA 1, EN 2).
std::string caseName(const GroupCase& c)
{
    return std::string(c.gruppo) + "(" + std::to_string(c.k) + ") ed " +
           std::to_string(int(c.ed)) + (c.tenBit ? " 10-bit" : " 8-bit");
}

// Tuning records hold the value in Dato(0) and its copy in Dato(1); settings records in
// Dato(1) and its copy in Dato(2).
void check(const GroupCase& c, bool impostazione)
{
    SCOPED_TRACE(caseName(c));
    auto model = decode(c.cells, c.ed, c.tenBit);
    const Parametro& p = model->record(c.gruppo, c.k);
    // Settings records hold their value one slot later than tuning records, after the reference
    // text in Dato[0].
    const int i = impostazione ? 1 : 0;
    // Value texts are right-aligned to 8 characters, so the expected text is padded the same way
    // before comparing.
    EXPECT_EQ(p.Dato[i], QString::fromLatin1(c.text).rightJustified(8));
    // The copy slot must match the value just decoded.
    EXPECT_EQ(p.Dato[i + 1], p.Dato[i]);
    EXPECT_EQ(p.LimiteMin, c.min);
    EXPECT_EQ(p.LimiteMax, c.max);
    if (c.riferimento) {
        // The reference text is left-aligned instead.
        EXPECT_EQ(p.Dato[0], QString::fromLatin1(c.riferimento).leftJustified(8));
    }
}

} // namespace

// Worked values: on 8-bit input Commutazione(1) shows 512 as 128, which is 512 * 255 / 1023 =
// 127.6 rounded, and an erased 0xFFFF clamps to full scale 255. Commutazione(10) shows 50 as 20,
// matching ConvertoFrequenza(50) = 19.53 rounded, and shows 0 as 1. Anomalie(2) goes through the
// two-point pressure line, 450 to 690 mbar. Each tank threshold is bounded by its neighbours in
// the rising order, so Serbatoio(2) at 20 lies between threshold 0 at 10 and threshold 3 at 30.
TEST(DecodeSettingsGroups, ValuesLimitsAndReferenceTexts)
{
    // The seven tank thresholds, with distinct values so that each one's neighbours give it
    // distinct bounds.
    const std::vector<Cell> tank = {{3184, 2, 10}, {3186, 2, 70}, {3188, 2, 20}, {3190, 2, 30},
                                    {3192, 2, 40}, {3194, 2, 50}, {3196, 2, 80}};
    const GroupCase cases[] = {
        {"Commutazione", 4, {{3200, 2, 0x64}}, "50", 0, 65535, Ed::Base, false, "20"},
        {"Commutazione", 1, {{3096, 2, 0x3FF}}, "255", 0, 1023, Ed::Base, false, "150"},
        {"Commutazione", 1, {{3096, 2, 0x3FF}}, "1023", 0, 1023, Ed::Base, true},
        {"Commutazione", 1, {{3096, 2, 512}}, "128", 0, 1023},
        {"Commutazione", 1, {{3096, 2, 0xFFFF}}, "255", 0, 1023},      // erased: full scale, not 16335
        {"Commutazione", 0, {{3082, 1, 0}}, "0", 0, 1, Ed::Base, false, "1"},
        {"Commutazione", 0, {{3082, 1, 7}}, "1", 0, 1},
        {"Commutazione", 11, {{3202, 1, 0x80}}, "1", 0, 1, Ed::Base, false, "1"},
        {"Commutazione", 5, {{3204, 2, 101}}, "51", 0, 65535, Ed::Base, false, "1"}, // 50.5
        {"Commutazione", 6, {{3264, 2, 3}}, "2", 1, 65535, Ed::Base, false, "20"},
        {"Commutazione", 7, {{3214, 2, 1000}}, "10", 0, 30, Ed::Base, false, "8"},
        {"Commutazione", 8, {{3278, 2, 2000}}, "20", 0, 30, Ed::Base, false, "5"},
        {"Commutazione", 10, {{3162, 2, 50}}, "20", 1, 130, Ed::Base, false, "120"},
        {"Commutazione", 10, {{3162, 2, 0}}, "1", 1, 130},
        {"Commutazione", 2, {{3146, 2, 2000}}, "2000", 1500, 3000, Ed::Base, false, "2000"},
        {"Commutazione", 3, {{3206, 2, 40}}, "40", 1, 240, Ed::Base, false, "40"},
        {"Commutazione", 9, {{3176, 2, 4000}}, "4000", 1000, 5000, Ed::Base, false, "5000"},
        // Tank thresholds rise in the order 0, 2, 3, 4, 5, 1, 6.
        {"Serbatoio", 0, tank, "10", 0, 20, Ed::Base, false, "125"},
        {"Serbatoio", 2, tank, "20", 10, 30, Ed::Base, false, "143"},
        {"Serbatoio", 5, tank, "50", 40, 70, Ed::Base, false, "405"},
        {"Serbatoio", 1, tank, "70", 50, 80, Ed::Base, false, "500"},
        {"Serbatoio", 6, tank, "80", 70, 1023, Ed::Base, false, "528"},
        {"EmuLambda", 0, {{3084, 1, 0xFF}}, "1", 0, 1, Ed::Base, false, "0"},
        {"EmuLambda", 0, {{3084, 1, 0x01}}, "0", 0, 1},
        {"EmuLambda", 1, {{3970, 2, 300}}, "300", 0, 32767, Ed::Base, false, "225"},
        {"EmuLambda", 11, {{4000, 2, 99}}, "99", 0, 32767, Ed::Base, false, "112"},
        {"EmuLambda", 12, {{4002, 2, 98}}, "98", 0, 32767, Ed::Base, false, "133"},
        {"MappaBase", 0, {{3290, 1, 5}}, "1", 0, 1, Ed::Base, false, "1"},
        {"MappaBase", 1, {{3292, 2, 2100}}, "2100", 500, 6200, Ed::Base, false, "2000"},
        {"Inibiz", 0, {{3180, 2, 7}}, "4", 0, 65535, Ed::Base, false, "2"},
        {"Inibiz", 1, {{3182, 2, 6}}, "3", 0, 65535, Ed::Base, false, "3"},
        {"Anomalie", 0, {{3936, 1, 0xFF}}, "1", 0, 1, Ed::Base, false, "1"},
        {"Anomalie", 0, {{3936, 1, 0x00}}, "0", 0, 1},
        {"Anomalie", 0, {{3936, 1, 0xFE}}, "0", 0, 1},
        {"Anomalie", 1, {{3322, 2, 4500}}, "4500", 2000, 6000, Ed::Base, false, "4500"},
        {"Anomalie", 2, {{3320, 2, 450}}, "690", 1000, 3500, Ed::Base, false, "2000"},
        {"Anomalie", 3, {{3794, 2, 240}}, "120", 0, 32767, Ed::Base, false, "120"},
        {"Anomalie", 4, {{3276, 2, 400}}, "10", 5, 1620, Ed::Base, false, "60"},
        {"Led", 0, {{3324, 1, 2}}, "1", 0, 1, Ed::Base, false, "1"},
    };
    for (const GroupCase& c : cases)
        check(c, true);
}

// The reference in Dato[0] is padded on the right, and the value and its copy on the left, all to
// 8 characters.
TEST(DecodeSettingsGroups, ValueAndReferenceTextsAreAlignedOppositeWays)
{
    auto model = decode({{3200, 2, 0x64}});
    const Parametro& p = model->record("Commutazione", 4);
    EXPECT_EQ(p.Dato[0], "20      ");
    EXPECT_EQ(p.Dato[1], "      50");
    EXPECT_EQ(p.Dato[2], "      50");
}

// With kind 1 on 8-bit input, Lambda values scale against 470: 470 gives 255, and 235 gives 127.5,
// which rounds half to even to 128. Kind 2 scales against 1023, so 1023 gives 255; a stored kind 5
// reads as 2 and gives 470 * 255 / 1023 = 117.2, shown as 117. Kind 0 or a 10-bit input keeps the
// raw value. LamSup(39) shows 94 as 94 * 255 / 470 = 51. Pressures use the known unit's line, 450
// to 690 mbar, within the points' 380..1000.
TEST(DecodeTuningGroups, LambdaCutOffIdleFullLoadAndZones)
{
    // The byte at 3100 picks how CutOff(3) and CutOff(4) read, as CutOff(2) shows: 0x80 gives
    // throttle positions that bound each other, 0x7F gives pressures.
    const std::vector<Cell> throttleCO = {{3100, 1, 0x80}, {3092, 2, 300}, {3094, 2, 600}};
    const std::vector<Cell> pressureCO = {{3100, 1, 0x7F}, {3092, 2, 450}, {3094, 2, 450}};
    // Likewise, 3102 decides for Minimo(3) and Minimo(4): 0xFF gives throttle positions, 0 gives
    // pressures.
    const std::vector<Cell> throttleMin = {{3102, 1, 0xFF}, {3112, 2, 200}, {3114, 2, 700}};
    // Minimo(5) and Minimo(6) bound each other: 300 tops out at 600, and 600 starts at 300 and
    // tops out at the probe's 950.
    const std::vector<Cell> lambdaMin = {{3130, 2, 300}, {3128, 2, 600}};
    const GroupCase cases[] = {
        // Lambda rescale: 8-bit inputs scale the probe's range to 255.
        {"Lambda", 1, {{3126, 2, 470}}, "255", 50, 950},
        {"Lambda", 1, {{3126, 2, 235}}, "128", 50, 950},
        {"Lambda", 1, {{3126, 2, 1023}, {3074, 1, 2}}, "255", 50, 950},
        {"Lambda", 1, {{3126, 2, 470}, {3074, 1, 0}}, "470", 50, 950},
        {"Lambda", 1, {{3126, 2, 470}}, "470", 50, 950, Ed::Base, true},
        {"Lambda", 2, {{3124, 2, 470}, {3074, 1, 5}}, "117", 50, 950}, // kind 5 reads as 2
        {"Lambda", 0, {{3352, 1, 1}}, "1", 0, 1},
        {"Lambda", 3, {{3167, 1, 50}}, "50", 3, 100},
        {"Lambda", 4, {{3166, 1, 60}}, "60", 1, 100},
        {"Lambda", 5, {{3154, 2, 0}}, "1", 1, 130},
        {"LamInf", 0, {{3362, 2, 470}}, "255", 50, 950},
        {"LamSup", 39, {{3516, 2, 94}}, "51", 50, 950},
        {"LamSup", 39, {{3516, 2, 94}}, "94", 50, 950, Ed::VXA, true},
        {"ZoneGiri", 3, {{3334, 2, 3000}}, "3000", 0, 6500},
        {"ZoneTPS", 0, {{3344, 2, 450}}, "690", 380, 1000},
        // Cut-off thresholds: throttle positions bounded by each other, or pressures.
        {"CutOff", 2, throttleCO, "1", 0, 1},
        // As throttle positions within the whole reading, as the pages take them.
        {"CutOff", 3, throttleCO, "300", 0, 600},
        {"CutOff", 4, throttleCO, "600", 300, 1023},
        {"CutOff", 2, pressureCO, "0", 0, 1},
        {"CutOff", 3, pressureCO, "690", 0, 1000},
        {"CutOff", 4, pressureCO, "690", 0, 1000},
        // Cut-off speeds from the idle exit speed.
        {"CutOff", 0, {{3138, 2, 1800}, {3116, 2, 900}}, "1800", 900, 6500},
        {"CutOff", 1, {{3116, 2, 900}}, "2500", 900, 6500},
        {"CutOff", 5, {{3252, 2, 50}}, "20", 1, 130},
        {"CutOff", 7, {{3169, 1, 200}}, "1", 0, 1},
        {"CutOff", 7, {{3169, 1, 255}}, "1", 0, 1}, // the whole fraction
        {"CutOff", 9, {{3178, 2, 500}}, "500", 1, 1000},
        {"CutOff", 10, {{3168, 1, 0}}, "1", 0, 3},
        {"CutOff", 10, {{3168, 1, 5}}, "0", 0, 3},
        {"CutOff", 11, {{3268, 1, 10}}, "10", 1, 100},
        {"CutOff", 12, {{3210, 2, 9}}, "4.5", 0, 32767.5}, // half units in two bytes
        {"GiriResCO", 5, {{181, 1, 150}}, "150", 0, 200},
        // Idle: only the VXA edition lets the idle speed reach the cut-off speed.
        {"Minimo", 0, {}, "800", 500, 2400},
        {"Minimo", 0, {}, "800", 500, 2500, Ed::VXA},
        {"Minimo", 0, {}, "800", 500, 2400, Ed::EN},
        {"Minimo", 1, {{3116, 2, 900}}, "900", 500, 2500},
        {"Minimo", 2, throttleMin, "1", 0, 1},
        {"Minimo", 3, throttleMin, "200", 0, 700},
        {"Minimo", 4, throttleMin, "700", 200, 1023},
        {"Minimo", 3, {{3102, 1, 0}, {3112, 2, 450}}, "690", 400, 1000},
        {"Minimo", 4, {{3102, 1, 0}, {3114, 2, 450}}, "690", 400, 1000},
        {"Minimo", 5, lambdaMin, "300", 0, 600},
        {"Minimo", 6, lambdaMin, "600", 300, 950},
        {"Minimo", 7, {{3260, 2, 0}}, "1", 1, 130},
        {"Minimo", 9, {{3164, 1, 10}}, "10", 1, 50},
        {"Minimo", 10, {{3118, 1, 0xFF}}, "1", 0, 1},
        {"Minimo", 11, {{3160, 2, 20}}, "10.0", 1, 32767.5}, // half units in two bytes
        {"MinimoExtra", 0, {{3116, 2, 900}}, "2500", 900, 6500},
        {"MinimoExtra", 1, {{3290, 1, 5}}, "5", 0, 255},
        // Full load: the VXA edition has a third inhibition mode.
        {"PienoCarico", 4, {{3171, 1, 0xFF}}, "1", 0, 1},
        {"PienoCarico", 4, {{3171, 1, 0xFF}}, "2", 0, 2, Ed::VXA},
        {"PienoCarico", 4, {{3171, 1, 0xFF}}, "1", 0, 1, Ed::EN},
        {"PienoCarico", 4, {{3171, 1, 5}}, "0", 0, 1},
        {"PienoCarico", 4, {{3171, 1, 5}}, "-1", 0, 2, Ed::VXA},
        {"PienoCarico", 4, {{3171, 1, 1}}, "1", 0, 2, Ed::VXA},
        {"PienoCarico", 9, {{3170, 1, 1}}, "1", 0, 1},
        {"PienoCarico", 9, {{3170, 1, 1}}, "1", 0, 3, Ed::VXA},
        {"PienoCarico", 9, {{3170, 1, 1}}, "1", 0, 3, Ed::EN},
        {"PienoCarico", 0, {{3142, 2, 5000}}, "5000", 0, 6500},
        {"PienoCarico", 2, {{3108, 2, 450}}, "690", 0, 1500},
        {"PienoCarico", 5, {{3256, 2, 50}}, "20", 1, 130},
        {"PienoCarico", 6, {{3244, 1, 7}}, "7", 0, 50},
        {"PienoCarico", 7, {{3240, 2, 300}}, "300", 1, 65535},
        {"PienoCarico", 8, {{3242, 2, 400}}, "400", 1, 1000},
        {"PienoCarico", 10, {{3354, 1, 1}}, "1", 0, 1},
        {"PienoCarico", 12, {{3132, 2, 100}}, "100", 50, 950},
        {"GiriResPC", 0, {{192, 1, 200}}, "200", 0, 255},
        {"TabPC", 2 + 8, {{3528, 2, 512}}, "512", 0, 1023},  // row 2, column 1
        {"TabPC", 7 + 16, {{3550, 2, 77}}, "77", 0, 1023},   // row 7, column 2
        {"RPMZone", 0, {{0, 2, 800}}, "800", 0, 6500},
        {"RPMZone", 1, {{2, 2, 1500}}, "1500", 0, 6500},
        {"RPMZone", 15, {}, "6500", 0, 6500},
    };
    for (const GroupCase& c : cases)
        check(c, false);
}

// FreqCtrl(8) and PienoCarico(5) read the same cell, so both show 50 as 20. AutoA(2) holds half
// seconds: 301 gives 150.5, under a top of 32767.5, which is 65535 / 2. Table records are numbered
// as 6 times one index plus another.
TEST(DecodeTuningGroups, OtherPages)
{
    // These cells together give speed level 2 for AutoA(1) and AutoAE(1); the cases after this
    // change one of them at a time.
    const std::vector<Cell> speed2 = {{3842, 1, 1}, {3798, 2, 200}, {3800, 2, 200}, {3804, 1, 6}};
    const GroupCase cases[] = {
        {"Stechiometria", 0, {{3172, 1, 147}}, "147", 0, 255},
        {"FreqCtrl", 3, {{3248, 2, 0}}, "1", 1, 130},
        {"FreqCtrl", 8, {{3256, 2, 50}}, "20", 1, 130}, // the cell of PienoCarico(5)
        {"FuoriGiri", 0, {}, "6500", 4500, 10000},
        {"FuoriGiri", 1, {{3148, 2, 2000}}, "2000", 1500, 6500},
        {"Transitori", 0, {{3598, 1, 3}}, "1", 0, 1},
        // The pump speed starts at 1 like every control speed: 0 has no period to send.
        {"Transitori", 2, {{3262, 2, 50}}, "20", 1, 130},
        {"Transitori", 5, {{3652, 1, 0}}, "0", 0, 1},
        {"Transitori", 6, {{3660, 2, 0x3FF}}, "255", 0, 1023},
        {"Transitori", 6, {{3660, 2, 0x3FF}}, "1023", 0, 1023, Ed::Base, true},
        {"TabTransitori", 6 * 0 + 0, {{3584, 2, 900}}, "900", 0, 10000},
        {"TabTransitori", 6 * 2 + 2, {{3604, 2, 100}}, "100", 5, 9999},
        {"TabTransitori", 6 * 1 + 3, {{3618, 2, 700}}, "700", 0, 65535},
        {"TabTransitori", 6 * 3 + 5, {{3643, 1, 200}}, "200", 0, 255},
        {"Rilasci", 0, {{3726, 1, 9}}, "1", 0, 1},
        {"Rilasci", 1, {{3724, 2, 300}}, "300", 0, 65535},
        // The releases' speed column is a control speed too.
        {"TabRilasci", 6 * 1 + 3, {{3754, 2, 70}}, "70", 1, 130},
        {"TabRilasci", 6 * 2 + 5, {{3770, 1, 100}}, "100", 0, 125},
        {"TabRilasci", 6 * 3 + 1, {{3720, 2, 4000}}, "4000", 0, 10000},
        {"AutoA", 0, {{3842, 1, 9}}, "1", 0, 1},
        {"AutoA", 2, {{3796, 2, 301}}, "150.5", 0, 32767.5}, // half seconds in two bytes
        {"AutoA", 9, {{3806, 1, 17}}, "17", 0, 255},
        // Speed levels, from the values decoded in the same pass.
        {"AutoA", 1, speed2, "2", 0, 5},
        {"AutoA", 1, {{3842, 1, 1}, {3798, 2, 200}, {3800, 2, 200}, {3804, 1, 8}}, "6", 0, 5},
        {"AutoA", 1, {{3842, 1, 0}, {3798, 2, 200}, {3800, 2, 200}, {3804, 1, 6}}, "5", 0, 5},
        {"AutoAE", 1, speed2, "2", 0, 0},
        {"AutoAE", 2, {{3825, 1, 33}}, "33", 0, 255},
        {"AutoAE", 11, speed2, "200", 0, 65535},
        {"AutoAE", 13, speed2, "6", 0, 255},
        {"AutoAE", 14, {{3805, 1, 9}}, "9", 0, 255},
        {"AutoAM", 1, {{3840, 1, 1}, {3836, 1, 4}}, "2", 0, 5},
        {"AutoAM", 1, {{3840, 1, 1}, {3836, 1, 7}}, "6", 0, 5},
        {"AutoAM", 1, {{3840, 1, 0}, {3836, 1, 4}}, "5", 0, 5},
        {"AutoAM", 3, {{3837, 1, 12}}, "12", 0, 255},
    };
    for (const GroupCase& c : cases)
        check(c, false);
}

// A record keeps what the model held wherever the decoding does not fill it. TabPC(3) takes
// ZoneGiri(3)'s value but keeps its own limits, AutoAE(1) keeps its maximum, and a tuning record's
// third text stays as edited.
TEST(DecodeTuningGroups, RecordsTheDecodingDoesNotOwnKeepTheirState)
{
    auto model = std::make_unique<DecodedModel>();
    Parametro& breakpoint = model->record("TabPC", 3);
    breakpoint.LimiteMin = -5;
    breakpoint.LimiteMax = 77;
    model->record("AutoAE", 1).LimiteMax = 9;
    model->record("GiriResCO", 4).Dato[2] = QStringLiteral("edit");
    model->record("Lambda", 1).Dato[2] = QStringLiteral("edit");
    // 3334 is ZoneGiri(3)'s cell, so TabPC(3) reads 3000 from it too; the settings here are
    // default-built.
    ASSERT_TRUE(DecodificoImmagine(knownUnit().word(3334, 3000).image(), {}, model->target()));

    EXPECT_EQ(breakpoint.Dato[0].trimmed(), "3000"); // shares the cell of ZoneGiri(3)
    EXPECT_EQ(breakpoint.LimiteMin, -5);
    EXPECT_EQ(breakpoint.LimiteMax, 77);
    EXPECT_EQ(model->record("AutoAE", 1).LimiteMax, 9);
    EXPECT_EQ(model->record("GiriResCO", 4).Dato[2], "edit");
    EXPECT_EQ(model->record("Lambda", 1).Dato[2], "edit");
}

namespace {

// Finds a calibration entry among Voci() by its NomeVoce name; an unknown name throws, so the test
// fails instead of reading the wrong entry.
Taratura& entry(TabellaTarature& t, const char* name)
{
    const auto voci = t.Voci();
    for (int i = 0; i < TabellaTarature::NumeroVoci; ++i) {
        if (TabellaTarature::NomeVoce(i) == QLatin1String(name))
            return *voci[i];
    }
    throw std::out_of_range(name);
}

} // namespace

// Each entry keeps a code decoded from its cell, the same in Dato and DatoSalvato. Several cell
// values map to one code, and the edition decides whether some codes are accepted, as
// Sonda_Lambda(2) shows with 2.
TEST(DecodeCalibration, EntriesHoldOnlyTheirCodes)
{
    struct Case {
        const char* entry;
        Cell cell;
        double expected;
        Ed ed = Ed::Base;
    } cases[] = {
        {"Sonda_Lambda(0)", {3074, 1, 5}, 2},      {"Sonda_Lambda(0)", {3074, 1, 2}, 2},
        {"Sonda_Lambda(1)", {3075, 1, 2}, 0},      {"Sonda_Lambda(1)", {3075, 1, 1}, 1},
        {"Sonda_Lambda(2)", {3076, 1, 2}, 0},      {"Sonda_Lambda(2)", {3076, 1, 2}, 2, Ed::VXA},
        {"Sonda_Lambda(2)", {3076, 1, 2}, 2, Ed::EN}, {"Sonda_Lambda(2)", {3076, 1, 3}, 0, Ed::VXA},
        {"Sonda_Lambda(2)", {3076, 1, 1}, 1},      {"TPS(0)", {3077, 1, 255}, 1},
        {"TPS(0)", {3077, 1, 0}, 0},               {"TPS(5)", {3078, 1, 2}, 0},
        {"TPS(5)", {3078, 1, 1}, 1},               {"RuotaFonica", {3080, 1, 0xFE}, 1},
        {"RuotaFonica", {3080, 1, 0xAA}, 2},       {"RuotaFonica", {3080, 1, 0}, 2},
        {"RuotaFonica", {3080, 1, 0xFF}, 0},       {"P1", {3312, 1, 0x11}, 1},
        {"P1", {3312, 1, 2}, 2},                   {"P1", {3312, 1, 0}, 0},
        {"P1", {3312, 1, 0x55}, 2},                {"DivGiri(1)", {3208, 2, 1000}, 1000},
        {"Altri_MAP(2)", {3112, 2, 0x1234}, 0x1234}, {"SogliaFG", {}, 6500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.cell.valore));
        // A case with no cell (nByte 0) decodes the known unit unchanged, as SogliaFG does.
        auto model = decode(c.cell.nByte ? std::vector<Cell>{c.cell} : std::vector<Cell>{}, c.ed);
        const Taratura& t = entry(model->Tarature, c.entry);
        EXPECT_EQ(t.Dato, c.expected);
        EXPECT_EQ(t.DatoSalvato, c.expected);
    }
}

TEST(DecodeCalibration, PressureKindFollowsTheSensorEntry)
{
    // The same raw pressure threshold through each kind of sensor.
    struct Case {
        int p1;
        std::vector<Cell> extra;
        const char* mbar;
    } cases[] = {
        {2, {}, "690"},              // two calibration points (k = 0)
        {0, {}, "1182"},             // fixed sensor 0: 450 * 121 / 50 + 93
        {0x11, {}, "846"},           // fixed sensor 1: (450 - 182) * 3230 / 1023
        {2, {{3072, 1, 0xFF}}, "1000"}, // not programmed: no calibration, nominal 1000
    };
    // Each case writes its P1 code to 3312 and the raw threshold 450 to 3320, the cell that
    // Anomalie(2) reads.
    for (const Case& c : cases) {
        std::vector<Cell> cells = c.extra;
        cells.push_back({3312, 1, c.p1});
        cells.push_back({3320, 2, 450});
        auto model = decode(cells);
        // A settings record, so the value is in Dato[1].
        EXPECT_EQ(model->record("Anomalie", 2).Dato[1].trimmed(), c.mbar) << c.p1;
    }
}

TEST(DecodeCalibration, NotProgrammedUnitStillDecodesEveryRecord)
{
    // FF at 3072 makes the unit not programmed; the probe kind and a lambda value are still
    // written, to show that the value stays raw when there is no calibration.
    auto model = decode({{3072, 1, 0xFF}, {3074, 1, 1}, {3126, 2, 470}, {3140, 2, 2500}});
    EXPECT_FALSE(model->Stato.EEPROMProgrammata);
    EXPECT_EQ(model->Tarature.Sonda_Lambda[0].DatoSalvato, -1);
    EXPECT_EQ(model->Tarature.P1.Dato, -1);
    // No probe kind: the lambda values stay raw.
    EXPECT_EQ(model->record("Lambda", 1).Dato[0].trimmed(), "470");
    EXPECT_EQ(model->record("CutOff", 1).Dato[0].trimmed(), "2500");
}

// The reset map is laid out column by column from address 48, eight rows per column: row r of
// column c is at 48 + 8 * c + r. So 56 is row 0 of column 1, and 175 = 48 + 8 * 15 + 7.
TEST(DecodeCalibration, BaseMapCells)
{
    std::vector<Cell> cells = {{32, 2, 0x0123}, {44, 2, 0x0456}, {2, 2, 1500}, {3154, 2, 77}};
    // Addresses 48..56 get 1..9, so column 0 holds 1..8 and column 1 starts with 9; address 57
    // keeps the fill 0.
    for (int i = 0; i < 9; ++i)
        cells.push_back({48 + i, 1, i + 1}); // column 0 rows 0-7, then column 1 row 0
    cells.push_back({175, 1, 0xEE});          // row 7 of the last column
    auto model = decode(cells);
    const BaseMapCells& c = model->Celle;
    EXPECT_EQ(c.ZoneMAP[0], 0x0123);
    EXPECT_EQ(c.ZoneMAP[6], 0x0456);
    // ZoneMAP[7] is not written here; it reads the known unit's 700 at 3106.
    EXPECT_EQ(c.ZoneMAP[7], 700); // the cell of MAP(1)
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(c.MappaReset[r][0].Originale, r + 1) << r;
    EXPECT_EQ(c.MappaReset[0][1].Originale, 9);
    EXPECT_EQ(c.MappaReset[1][1].Originale, 0);
    EXPECT_EQ(c.MappaReset[7][15].Originale, 0xEE);
    // A fresh decoding gives each reset cell an acquired value equal to its original value.
    for (int r = 0; r < 8; ++r) {
        for (int col = 0; col < 16; ++col)
            EXPECT_EQ(c.MappaReset[r][col].Acquisito, c.MappaReset[r][col].Originale);
    }
    // CelleMappaBase[0] and [2] take the known unit's idle 800 and cut-off 2500; [8] takes the
    // RPMZone(1) cell at external address 2.
    EXPECT_EQ(c.CelleMappaBase[0].Dato, 800);
    EXPECT_EQ(c.CelleMappaBase[2].Dato, 2500);
    EXPECT_EQ(c.CelleMappaBase[8].Dato, 1500); // external EEPROM
    // 3154 is also the cell of Lambda(5).
    EXPECT_EQ(c.CelleFunzioniMappa[3].Dato, 77);
}
