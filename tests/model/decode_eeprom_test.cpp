// The frame of the EEPROM image decoding: work files, unit-wide flags, failure.
#include "model/DecodificaEEPROM.h"

#include "decode_fixture.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

using namespace torvex;
using torvex::test::DecodedModel;
using torvex::test::ImageBuilder;
using torvex::test::TempProgramFolder;

namespace {

// Default-built decoding settings, used wherever a test does not choose an edition or an input
// resolution.
const ImpostazioniDecodifica kBase{};

// Each test gets its own temporary program folder, where DecodificoEEPROM looks for the half
// files, and a fresh model, so nothing one test writes reaches the next.
class DecodeFiles : public ::testing::Test {
protected:
    TempProgramFolder folder{false};
    std::unique_ptr<DecodedModel> model = std::make_unique<DecodedModel>();

    // Returns DecodificoEEPROM's success flag; target() hands over references to the model's four
    // parts, so the decoding writes straight into this fixture's model.
    bool decode(const ImpostazioniDecodifica& impostazioni = kBase)
    {
        return DecodificoEEPROM(folder.path(), impostazioni, model->target());
    }

    // Marks the model so a test can see what a decoding left alone.
    void markModel()
    {
        // Each mark is a value that a successful decoding would replace, so expectModelUntouched
        // can tell whether a failed one wrote anything.
        model->Stato.TipoEEPROM = -1;
        model->Stato.EEPROMProgrammata = true;
        model->Stato.IdentificativoEEPROM = QStringLiteral("before");
        model->record("CutOff", 1).Dato[0] = QStringLiteral("    1234");
        // Indirizzo 0 is not what the decoded layout gives this record, so seeing it again shows
        // the record table was not rebuilt.
        model->record("CutOff", 1).Indirizzo = 0;
        model->Tarature.P1.Dato = 7;
    }

    void expectModelUntouched()
    {
        EXPECT_EQ(model->Stato.TipoEEPROM, -1);
        // This is the one mark expected to change: after a failed decoding EEPROMProgrammata reads
        // false, although markModel set it true.
        EXPECT_FALSE(model->Stato.EEPROMProgrammata);
        EXPECT_EQ(model->Stato.IdentificativoEEPROM, "before");
        EXPECT_EQ(model->record("CutOff", 1).Dato[0], "    1234");
        EXPECT_EQ(model->record("CutOff", 1).Indirizzo, 0); // structure not rebuilt
        EXPECT_EQ(model->Tarature.P1.Dato, 7);
    }
};

} // namespace

TEST_F(DecodeFiles, ProgrammedImageDecodesAndLeavesTheHalvesInPlace)
{
    // Sets the CutOff(1) cell, the installation date and both identifier fields, so one decoding
    // checks the value, the date flag and the "number_digit" identifier together.
    ImageBuilder::programmed().word(3140, 2500).chars(4074, "311205").chars(4016, "1234567")
        .chars(4062, "3").writeHalves(folder.path());
    // A whole-image file left over from earlier; the decoding must delete it and keep the two half
    // files it read.
    folder.write("FILEEEPROM.DAT", "old viewer image");

    ASSERT_TRUE(decode());
    const StatoUnita& s = model->Stato;
    EXPECT_EQ(s.TipoEEPROM, 0);
    EXPECT_TRUE(s.EEPROMProgrammata);
    EXPECT_FALSE(s.DataValida);
    EXPECT_EQ(s.IdentificativoEEPROM, "1234567_3");
    EXPECT_EQ(s.IndirizzoAcqLambda0, 123);
    EXPECT_EQ(s.IndirizzoAcqLambda1, 125);
    EXPECT_EQ(model->record("CutOff", 1).Dato[0], "    2500");
    EXPECT_FALSE(folder.exists("FILEEEPROM.DAT"));
    EXPECT_TRUE(folder.exists("FILEEEINT.APP"));
    EXPECT_TRUE(folder.exists("FILEEEEXT.APP"));
}

TEST_F(DecodeFiles, BadHalfFilesFailWithoutTouchingTheModel)
{
    // Text of one valid half with all 64 records; each broken variant is built from it, so each
    // case differs from a good file in just one way.
    const QByteArray good = ImageBuilder::halfText(ImageBuilder::programmed().image().BloccoInterno, 64);
    QByteArray nonHex = good;
    nonHex[40] = 'x';
    // The good text followed by its own first 34 bytes, which is longer than a whole region.
    const QByteArray overLong = good + good.left(34);
    struct Case {
        const char* name;
        const char* file; // the half that is broken
        bool missing;
        QByteArray text;
    } cases[] = {
        {"missing external half", "FILEEEEXT.APP", true, {}},
        {"missing internal half", "FILEEEINT.APP", true, {}},
        {"non-hex digit", "FILEEEINT.APP", false, nonHex},
        {"over-long half", "FILEEEEXT.APP", false, overLong},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Good halves are written fresh first, so only this case's one half is broken and earlier
        // cases leave no trace.
        ImageBuilder::programmed().writeHalves(folder.path());
        folder.write("FILEEEPROM.DAT", "old");
        if (c.missing)
            QFile::remove(folder.file(c.file));
        else
            folder.write(c.file, c.text);
        markModel();
        EXPECT_FALSE(decode());
        expectModelUntouched();
        // The stale whole-image file is gone even when the decoding fails.
        EXPECT_FALSE(folder.exists("FILEEEPROM.DAT"));
    }
}

TEST_F(DecodeFiles, ShortHalvesReadMissingBytesAsZero)
{
    // Only the first 10 internal records and no external ones reach the files. Bytes past what a
    // file holds read as zero, so cells beyond the cut decode as 0 and the decoding does not fail.
    ImageBuilder::programmed()
        .word(3140, 2500)       // internal record 5: kept
        .word(3970, 300)        // internal record 57: cut off
        .word(2, 1500)          // external record 1: cut off
        .writeHalves(folder.path(), 10, 0);
    ASSERT_TRUE(decode());
    EXPECT_TRUE(model->Stato.EEPROMProgrammata);
    EXPECT_EQ(model->record("CutOff", 1).Dato[0].trimmed(), "2500");
    EXPECT_EQ(model->record("EmuLambda", 1).Dato[1].trimmed(), "0");
    EXPECT_EQ(model->record("RPMZone", 1).Dato[0].trimmed(), "0");
    EXPECT_EQ(model->Celle.MappaReset[7][15].Originale, 0);
}

// Only FF in byte 3072 or 3073 marks the unit as not programmed; 0x00, 0x12 or 0xFE all count as
// programmed.
TEST(DecodeUnitFlags, ProgrammedOnlyWhenNeitherFirstInternalByteIsFF)
{
    struct Case {
        int b3072, b3073;
        bool programmed;
    } cases[] = {{0x00, 0x12, true}, {0xFF, 0x12, false}, {0x12, 0xFF, false},
                 {0xFF, 0xFF, false}, {0xFE, 0x00, true}};
    for (const Case& c : cases) {
        const ImageBuilder b = ImageBuilder(0x00).byte(3072, c.b3072).byte(3073, c.b3073);
        EXPECT_EQ(ImmagineProgrammata(b.image()), c.programmed) << c.b3072 << " " << c.b3073;
    }
}

// The six stored characters are shown unchanged as dd/mm/yy. Validity is a separate calendar
// check: 29/02/00 passes as a leap day, while 29/02/01, 31 April, day 00, month 13, a blank or a
// letter fail.
TEST(DecodeUnitFlags, InstallationDate)
{
    struct Case {
        const char* stored; // six characters at 4074
        const char* text;
        bool valid;
    } cases[] = {
        {"311205", "31/12/05", true},  {"050407", "05/04/07", true},
        {"290200", "29/02/00", true},  {"290201", "29/02/01", false},
        {"310405", "31/04/05", false}, {"000105", "00/01/05", false},
        {"011305", "01/13/05", false}, {" 50407", " 5/04/07", false},
        {"29029A", "29/02/9A", false},
    };
    for (const Case& c : cases) {
        const ImageBuilder b = ImageBuilder::programmed().chars(4074, c.stored);
        const QString text = TestoDataInstallazione(b.image());
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(DataValidaCalendario(text), c.valid) << c.stored;
    }
    // The date cells of an erased image give a text that fails the calendar check.
    const ImageBuilder erased(0xFF);
    EXPECT_FALSE(DataValidaCalendario(TestoDataInstallazione(erased.image())));
}

// The identifier is the seven-character number with only blanks trimmed, an underscore and the
// single digit. Any other character in either field gives "000_0".
TEST(DecodeUnitFlags, IdentifierAcceptsOnlyDigits)
{
    struct Case {
        const char* number; // seven characters at 4016
        const char* digit;  // one character at 4062
        const char* expected;
    } cases[] = {
        {"1234567", "3", "1234567_3"},
        {"0012345", "7", "0012345_7"},
        {"  12345", "4", "12345_4"},
        {"123    ", "0", "123_0"},
        {"1234567", "x", "000_0"},
        {"       ", "1", "000_0"},
        {"-123.45", "1", "000_0"}, // a number, but not a plain run of digits
        {"../../x", "1", "000_0"},
        {"12 34 5", "1", "000_0"},
        // Only blanks are trimmed: other white space is not part of a number.
        {"\t123456", "1", "000_0"},
        {"123456\n", "1", "000_0"},
        {"\xA0" "123456", "1", "000_0"},
    };
    for (const Case& c : cases) {
        const ImageBuilder b = ImageBuilder::programmed().chars(4016, c.number).chars(4062, c.digit);
        EXPECT_EQ(LeggoIdentificativo(b.image()), c.expected) << c.number;
    }
    // An erased image and an all-zero image both give the fallback identifier.
    EXPECT_EQ(LeggoIdentificativo(ImageBuilder(0xFF).image()), "000_0");
    EXPECT_EQ(LeggoIdentificativo(ImageBuilder(0x00).image()), "000_0");
}

TEST(DecodeErasedUnit, EveryRecordDecodedButNoCalibrationAcquired)
{
    // SoglieLam(2) is marked before decoding to show that the decoding leaves the lambda-zone
    // thresholds alone.
    auto model = std::make_unique<DecodedModel>();
    model->record("SoglieLam", 2).Dato[0] = QStringLiteral("keep");
    model->record("SoglieLam", 2).LimiteMax = 42;
    // An erased image still decodes successfully; the calibration is withheld because the unit is
    // not programmed.
    ASSERT_TRUE(DecodificoImmagine(ImageBuilder(0xFF).image(), kBase, model->target()));

    EXPECT_FALSE(model->Stato.EEPROMProgrammata);
    EXPECT_TRUE(model->Stato.DataValida);
    EXPECT_EQ(model->Stato.IdentificativoEEPROM, "000_0");
    // Each calibration entry keeps -1 in both its live value and its saved value, the mark of a
    // point that was not acquired.
    for (const Taratura* t : model->Tarature.Voci()) {
        EXPECT_EQ(t->Dato, -1);
        EXPECT_EQ(t->DatoSalvato, -1);
    }
    // The base-map cells still come from the image.
    EXPECT_EQ(model->Celle.ZoneMAP[0], 0xFFFF);
    EXPECT_EQ(model->Celle.ZoneMAP[7], 0xFFFF);
    EXPECT_EQ(model->Celle.MappaReset[3][9].Originale, 0xFF);
    EXPECT_EQ(model->Celle.MappaReset[3][9].Acquisito, 0xFF);
    EXPECT_EQ(model->Celle.CelleMappaBase[8].Dato, 0xFFFF);
    EXPECT_EQ(model->Celle.CelleFunzioniMappa[0].Dato, 0xFF);
    // Pressure limits of an erased unit: no calibration points, so the nominal 1000 mbar.
    EXPECT_EQ(model->record("ZoneTPS", 0).LimiteMax, 1000);

    // Every record but the lambda-zone thresholds gets value texts of 8 characters.
    const auto& gruppi = GruppiMemoria();
    for (const GruppoMemoria& g : gruppi) {
        if (qstrcmp(g.Nome, "SoglieLam") == 0)
            continue;
        // Records from PrimoRecordImpostazioni on are settings records with three texts
        // (reference, value, copy); the records before them are tuning records with two.
        const bool impostazione = g.Primo >= MemoriaCentralina::PrimoRecordImpostazioni;
        for (int k = 0; k < g.Conta; ++k) {
            const Parametro& p = model->Memoria.Record(g.Primo + k);
            for (int i = 0; i < (impostazione ? 3 : 2); ++i)
                EXPECT_EQ(p.Dato[i].size(), 8) << g.Nome << "(" << k << ") Dato " << i;
        }
    }
    EXPECT_EQ(model->record("SoglieLam", 2).Dato[0], "keep");
    EXPECT_EQ(model->record("SoglieLam", 2).LimiteMax, 42);
}
