// The calibration run's plain rules: the clock test of the steps' waits, the set-up frames,
// the rpm dividers and the acquisition file read back.
#include "calibration/Acquisizione.h"
#include "calibration/FileAMP.h"
#include "model/Memoria.h"
#include "link/Link.h"
#include "support/FullDisk.h"
#include "support/ProgramFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>

namespace torvex {
namespace {

TEST(CalibrationClock, AWaitIsOverOnceItsSecondsHavePassedAlsoAcrossMidnight)
{
    struct Caso {
        double inizio, secondi, adesso;
        bool scaduto;
    };
    const Caso casi[] = {
        {100.0, 10, 109.99, false},
        {100.0, 10, 110.0, true},
        {100.009, 10, 110.0, true},        // the start counts to the hundredth below
        {86399.5, 1, 0.5, true},           // half a second each side of midnight
        {86399.5, 2, 0.5, false},
        {-1, 60, 59.0, true},              // not running: since midnight plus a second
        {-1, 60, 58.9, false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(TempoScaduto(c.inizio, c.secondi, c.adesso), c.scaduto) << c.inizio << " " << c.adesso;
}

// The steps' waits must not end early when the wall clock jumps (a daylight-saving change
// sets it back an hour, and a wait then looked 23 hours old): the clock they read follows
// the monotonic clock, here caught between two readings of it on the same 24-hour dial.
TEST(CalibrationClock, TheStepsClockFollowsTheMonotonicClockNotTheWallClock)
{
    const auto quadrante = [] {
        using namespace std::chrono;
        return double(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() % 86'400'000) /
               1000.0;
    };
    const double prima = quadrante();
    const double letto = SecondiOrologio();
    const double dopo = quadrante();
    if (prima <= dopo) {
        EXPECT_GE(letto, prima);
        EXPECT_LE(letto, dopo);
    } else { // the dial turned over between the two readings
        EXPECT_TRUE(letto >= prima || letto <= dopo) << letto;
    }
}

TabellaTarature celle()
{
    TabellaTarature t;
    auto cella = [](Taratura& e, int ram, int n) {
        e.IndirizzoRAM = qint16(ram);
        e.NByte = quint8(n);
        e.Formato = QStringLiteral("#0");
    };
    for (int i = 0; i < 3; ++i)
        cella(t.Sonda_Lambda[i], i, 1);
    cella(t.TPS[0], 4, 1);
    cella(t.TPS[5], 5, 1);
    cella(t.RuotaFonica, 77, 1);
    cella(t.P1, 122, 1);
    cella(t.DivGiri[0], 3, 1);
    cella(t.DivGiri[1], 66, 2);
    return t;
}

TEST(CalibrationSetUp, EachChoiceIsEncodedInItsFrame)
{
    struct Caso {
        ScelteImpostazione s;
        QStringList trame;
    };
    const Caso casi[] = {
        {{1, 0, 1, 1, 1, 2, 0}, {"W00000003010001", "W00040002FF01", "W00770001AA", "W0122000111"}},
        {{0, 1, 0, 0, 0, 0, 1}, {"W00000003000100", "W0004000200" "00", "W00770001FF", "W01220001FF"}},
        {{2, 1, 1, 1, 0, 1, 2}, {"W00000003020101", "W00040002FF00", "W00770001FE", "W01220001FF"}},
    };
    const TabellaTarature t = celle();
    for (const Caso& c : casi)
        EXPECT_EQ(TrameImpostazione(c.s, t), c.trame);
    EXPECT_EQ(ValoreP1(0), 1);
    EXPECT_EQ(ValoreP1(1), 2);
    EXPECT_EQ(CampoEsadecimale(0x1234, 1), "34");   // a wider value loses its high digits
    EXPECT_EQ(CampoEsadecimale(-1, 1), "FF");
}

TEST(CalibrationRpm, DividersComeFromTheReportedAndTheTypedSpeed)
{
    struct Caso {
        const char* letti;
        const char* digitati;
        bool programmata;
        double salvato;
        double dieci, mille;
    };
    const Caso casi[] = {
        {"0850", "1700", false, 0, 20, 2000},  // twice the reported speed
        {"850", "850", false, 0, 10, 1000},
        {"100", "3000", false, 0, 255, 30000}, // above 25.5 the 10-based divider stops at 255
        {"****", "1700", false, 0, 10, 1000},  // no reading
        {"", "1700", false, 0, 10, 1000},
        {"0", "1700", false, 0, 10, 1000},     // engine stopped
        {"1700", "1700", true, 2000, 20, 2000}, // the stored divider taken out first
        {"1700", "1700", true, 0, 10, 1000},    // a stored divider of 0 cannot be taken out
    };
    for (const Caso& c : casi) {
        const Divisori d = CalcoloDivisori(c.letti, c.digitati, c.programmata, c.salvato);
        EXPECT_EQ(d.Dieci, c.dieci) << c.letti << " " << c.digitati;
        EXPECT_EQ(d.Mille, c.mille) << c.letti << " " << c.digitati;
    }
}

TEST(CalibrationFile, TheResumeNameIsTheIdentifierOnlyWhenItIsAPlainName)
{
    EXPECT_EQ(NomeRipresa("1234567_3"), "1234567_3");
    for (const char* cattivo : {"", "../x", "a/b", "a\\b", ".", ".AMP", "12 3", "x:y"})
        EXPECT_FALSE(NomeRipresa(QString::fromLatin1(cattivo))) << cattivo;
    // Files of one unit only: never under the name every unit without an identifier shares.
    EXPECT_EQ(NomeFileUnita("1234567_3"), "1234567_3");
    EXPECT_FALSE(NomeFileUnita("000_0"));
    EXPECT_FALSE(NomeFileUnita("../x"));
}

struct FileAMPTest : ::testing::Test {
    test::TempProgramFolder folder;
    TabellaTarature tarature;
    BaseMapCells celle;
    MemoriaCentralina memoria;
    std::array<PuntoAcquisizione, 7> punti;
    QStringList propagati;
    DestinazioniAMP d{tarature, celle, memoria, punti,
                      [this](int r, int c) { propagati << QString("%1,%2").arg(r).arg(c); }};

    EsitoLetturaAMP leggo(const QStringList& righe)
    {
        QFile::remove(folder.file("APPACQ.AMP"));
        for (const QString& r : righe)
            ScrivoFileAMP(folder.path(), BaseFileAcquisizione, r, false);
        return LeggoFileAMP(folder.file("APPACQ.AMP"), d);
    }
};

TEST_F(FileAMPTest, AWrittenFileReadsBackIntoTheEntriesTheMapAndTheFrames)
{
    ScrivoFileAMP(folder.path(), BaseFileAcquisizione, "old line", false);
    ScrivoFileAMP(folder.path(), BaseFileAcquisizione, "*SogliaFG.Dato=6200", true);  // begun anew
    EXPECT_EQ(folder.read("APPACQ.AMP"), QByteArray("*SogliaFG.Dato=6200\r\n"));

    const EsitoLetturaAMP e = leggo({
        "*SogliaFG.Dato=6200",
        "W00000003010001",
        "*sonda_lambda(2).dato=1",                 // any case
        "*DIVGIRI_1000=2000",
        "*ZoneMAP(7)=900",
        "*Memoria.RPMZone(3).Dato(0)=1500",
        "*Altri_MAP(0).Dato=822",
        "*Altri_MAP(0).Dato=823",                  // the later line wins
        "*Sconosciuto=5",                          // outside the vocabulary: skipped
        "#MappaReset(2).Originale=0102030405060708A1A2A3A4A5A6A7A8",
        "#MappaReset(16).Originale=00",            // no such column pair: skipped
        "$3,2=120",
        "",
        "W0122000111",
    });
    EXPECT_TRUE(e.Riuscita);
    EXPECT_EQ(e.Conteggio, 8);
    EXPECT_EQ(e.Voci, 7) << "a key read twice is one key";
    EXPECT_EQ(e.CodaComandi, "\x02W00000003010001\x03\x02W0122000111\x03");
    EXPECT_EQ(tarature.SogliaFG.Dato, 6200);
    EXPECT_EQ(tarature.Sonda_Lambda[2].Dato, 1);
    EXPECT_EQ(tarature.DivGiri[1].Dato, 2000);
    EXPECT_EQ(tarature.Altri_MAP[0].Dato, 823);
    EXPECT_EQ(celle.ZoneMAP[7], 900);
    EXPECT_EQ(memoria.RPMZone[3].Dato[0], "1500    ");
    EXPECT_EQ(celle.MappaReset[0][2].Originale, 1);
    EXPECT_EQ(celle.MappaReset[7][2].Originale, 8);
    EXPECT_EQ(celle.MappaReset[0][3].Originale, 0xA1);
    EXPECT_EQ(celle.MappaReset[3][5].Acquisito, 120);
    EXPECT_EQ(propagati, QStringList{"3,2"});
    EXPECT_EQ(punti[2].Stato, 2);
    EXPECT_EQ(punti[2].Valore, 120);
}

// A line the disk took only in part is taken back, so the lines written once it has room again
// still read back (the next line joined to the remains would fail the whole file).
TEST_F(FileAMPTest, ALineTheDiskTakesOnlyInPartIsTakenBack)
{
    for (const bool nuovo : {false, true}) {
        SCOPED_TRACE(nuovo ? "first line of a new run" : "line appended");
        QFile::remove(folder.file("APPACQ.AMP"));
        ScrivoFileAMP(folder.path(), BaseFileAcquisizione, "*P1.Dato=1", false);
        const QByteArray prima = nuovo ? QByteArray() : folder.read("APPACQ.AMP");
        {
            test::FullDisk disco(rlim_t(prima.size() + 5));
            EXPECT_THROW(ScrivoFileAMP(folder.path(), BaseFileAcquisizione, "*SogliaFG.Dato=6200", nuovo),
                         ErroreEsecuzione);
        }
        EXPECT_EQ(folder.read("APPACQ.AMP"), prima);
        ScrivoFileAMP(folder.path(), BaseFileAcquisizione, "*SogliaFG.Dato=6300", false);
        tarature.SogliaFG.Dato = 0;
        EXPECT_TRUE(LeggoFileAMP(folder.file("APPACQ.AMP"), d).Riuscita);
        EXPECT_EQ(tarature.SogliaFG.Dato, 6300);
    }
}

// A resume file opened and saved again on the old PC, or cut short by a power loss: the same
// lines read back whatever the editor put around them.
TEST_F(FileAMPTest, AFileSavedByAnEditorReadsAsWritten)
{
    const struct {
        const char* nome;
        QByteArray testo;
    } casi[] = {
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF*P1.Dato=7\r\nW0122000111\r\n")},
        {"line feeds only", QByteArray("*P1.Dato=7\nW0122000111\n")},
        {"blanks at the line ends", QByteArray("*P1.Dato=7 \t\r\nW0122000111  \r\n")},
        {"NULs at the end", QByteArray("*P1.Dato=7\r\nW0122000111\r\n\0\0\0\0", 29)},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        folder.write("APPACQ.AMP", c.testo);
        tarature.P1.Dato = 0;
        const EsitoLetturaAMP e = LeggoFileAMP(folder.file("APPACQ.AMP"), d);
        EXPECT_TRUE(e.Riuscita) << e.RigaErrata;
        EXPECT_EQ(tarature.P1.Dato, 7);
        EXPECT_EQ(e.CodaComandi, "\x02W0122000111\x03");
    }
}

// A resume file brought over in other letter cases goes on growing: the lines written after it
// was read back are not left in a second file beside it.
TEST_F(FileAMPTest, LinesGoToTheFileWhateverItsLetterCase)
{
    folder.write("abcde12r345.amp", "*P1.Dato=1\r\n");
    ScrivoFileAMP(folder.path(), "ABCDE12R345", "*SogliaFG.Dato=6200", false);
    EXPECT_EQ(folder.read("abcde12r345.amp"), "*P1.Dato=1\r\n*SogliaFG.Dato=6200\r\n");
    EXPECT_FALSE(folder.exists("ABCDE12R345.AMP"));
}

// Every value goes to the unit in its bytes: a hand-edited value beyond them would reach the
// unit as its low bytes, another value than the one the file shows. Such a file is refused as
// a damaged one is; the ends of each range still read.
TEST_F(FileAMPTest, AValueBeyondTheBytesItGoesToTheUnitInFailsTheWholeReading)
{
    tarature.TPS[3].NByte = 1;
    tarature.SogliaFG.NByte = 2;
    const struct {
        const char* riga;
        bool letta;
    } casi[] = {
        {"$3,4=255", true},         {"$3,4=256", false},          {"$3,4=-1", false},
        {"$3,4=1E300", false},      {"*TPS(3).Dato=255", true},   {"*TPS(3).Dato=256", false},
        {"*TPS(3).Dato=-1", true},  {"*TPS(3).Dato=-2", false},   {"*SogliaFG.Dato=65535", true},
        {"*SogliaFG.Dato=65536", false}, {"*ZoneMAP(2)=65535", true}, {"*ZoneMAP(2)=65536", false},
        {"*ZoneMAP(2)=-1", false},  {"*Memoria.RPMZone(3).Dato(0)=70000", false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.riga);
        const EsitoLetturaAMP e = leggo({"*P1.Dato=1", c.riga});
        EXPECT_EQ(e.Riuscita, c.letta);
        EXPECT_EQ(e.RigaErrata, c.letta ? 0 : 2);
    }
}

TEST_F(FileAMPTest, AMalformedLineFailsTheWholeReading)
{
    const char* cattive[] = {
        "*SogliaFG.Dato",            // no "="
        "*SogliaFG.Dato=",           // no value
        "*SogliaFG.Dato=abc",
        "$3=120",                    // no column
        "$8,0=1",                    // outside the table
        "$0,7=1",
        "#MappaReset(0).Acquisito=12", // short map data
        "I00020002FFFF",             // an EEPROM write is never replayed
        "W0122000",                  // fields cut
        "W0122000211",               // data shorter than the count
        "W01220001GG",
    };
    for (const char* riga : cattive) {
        SCOPED_TRACE(riga);
        tarature.P1.Dato = 0;
        const EsitoLetturaAMP e = leggo({"*P1.Dato=1", riga, "*P1.Dato=2"});
        EXPECT_FALSE(e.Riuscita);
        EXPECT_EQ(e.RigaErrata, 2);
        EXPECT_EQ(tarature.P1.Dato, 1) << "values before the bad line stay, none after it";
    }
    EXPECT_FALSE(LeggoFileAMP(folder.file("MISSING.AMP"), d).Riuscita);
}

} // namespace
} // namespace torvex

namespace torvex {
namespace {

TEST(CalibrationResults, TheMapStepDerivesItsThresholdsZonesAndSensorKind)
{
    TabellaTarature t;
    struct Caso {
        double minimo, massimo, p1;
        double p1Dopo;
    };
    const Caso casi[] = {{300, 900, 0, 1}, {319, 419, 1, 0}, {320, 420, 0, 1}, {300, 900, 2, 2}};
    for (const Caso& c : casi)
        EXPECT_EQ(CalcoloMAP(c.minimo, c.massimo, c.p1, false, 0, 0, t).P1, c.p1Dopo) << c.massimo;

    const RisultatiMAP r = CalcoloMAP(300, 900, 0, false, 0, 0, t);
    EXPECT_DOUBLE_EQ(r.AltriMAP[0], 822);
    EXPECT_DOUBLE_EQ(r.AltriMAP[1], 797);
    const double zone[] = {300, 400, 500, 600, 700, 800, 900};
    for (int i = 1; i <= 7; ++i)
        EXPECT_DOUBLE_EQ(r.ZoneMAP[i], zone[i - 1]) << i;
    EXPECT_LT(r.ZoneMAP[0], 300);
    // The lowest zone is 100 mbar below idle: on the fixed sensor line, or on the two points
    // just acquired (not the ones the unit stored before).
    EXPECT_NEAR(r.ZoneMAP[0], 300 - 100.0 * 1023 / 3230, 1e-9);
    EXPECT_NEAR(CalcoloMAP(300, 900, 2, false, 0, 0, t).ZoneMAP[0], 300 - 100.0 * 600 / 620, 1e-9);
    EXPECT_FALSE(r.SoglieTPS);  // a blank unit takes these thresholds from the throttle

    const RisultatiMAP p = CalcoloMAP(300, 900, 0, true, 0, 1, t);
    EXPECT_TRUE(p.SoglieTPS);
    EXPECT_DOUBLE_EQ(p.AltriTPS[0], 316.2);
    EXPECT_DOUBLE_EQ(p.AltriTPS[1], 331.2);
    EXPECT_FALSE(p.SoglieMinimo);
}

TEST(CalibrationResults, TheThrottleAndProbeStepsDeriveTheirThresholds)
{
    const RisultatiTPS r = CalcoloTPS(100, 900, false, 0, 0);
    EXPECT_DOUBLE_EQ(r.AltriTPS[0], 121.6);
    EXPECT_DOUBLE_EQ(r.AltriTPS[1], 141.6);
    EXPECT_DOUBLE_EQ(r.AltriTPS[2], 146.6);
    EXPECT_DOUBLE_EQ(r.AltriMAP[0], 116);
    EXPECT_DOUBLE_EQ(r.AltriMAP[1], 131);
    const RisultatiTPS p = CalcoloTPS(100, 900, true, 0, 1);
    EXPECT_FALSE(p.SoglieTPS);
    EXPECT_TRUE(p.SoglieMinimo);
    const RisultatiTPS q = CalcoloTPS(100, 900, true, 1, 0);
    EXPECT_TRUE(q.SoglieTPS);
    EXPECT_FALSE(q.SoglieMinimo);

    struct Caso {
        int range;
        std::array<double, 6> atteso;
    };
    const Caso casi[] = {{0, {435, 425, 478.5, 467.5, 478.5, 467.5}},
                         {1, {435, 425, 478.5, 467.5, 478.5, 467.5}},
                         {2, {455, 405, 500.5, 445.5, 500.5, 445.5}}};
    for (const Caso& c : casi) {
        const std::array<double, 6> a = CalcoloLambda(100, 700, c.range);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(a[i], c.atteso[i], 1e-9) << c.range << " " << i;
    }
}

TEST(CalibrationResults, StoreFramesCarryTheEntriesFilledToWholeWords)
{
    Taratura p1{3312, 122, "#0", 1, 1, 0};
    EXPECT_EQ(CorpoMemorizzazione(p1.Indirizzo, {{CodiceP1(p1.Dato), p1.NByte}}), "S3312000211FF");
    Taratura a{3104, 0, "#0", 2, 300, 0}, b{3106, 0, "#0", 2, 900, 0};
    EXPECT_EQ(CorpoMemorizzazione({&a, &b}), "S31040004012C0384");
    EXPECT_EQ(CodiceP1(0), 0x00);
    EXPECT_EQ(CodiceP1(2), 0xFF);
}

} // namespace
} // namespace torvex
