// The live-data frame: channel texts, wrong lengths, the connection start, pending
// operations, the calibration hand-over and the graph buffer.
#include "LiveFixture.h"

#include "live/Testi.h"

#include <QFile>

namespace torvex::test {
namespace {

using FrameTest = LiveFixture;

// One table row: a setter that changes the default frame fields, the channel to check, and its
// expected display text (Valore) and raw text (Grezzo).
struct CasoCanale {
    const char* nome;
    std::function<void(CampiTrama&)> imposto;
    int canale;
    const char* valore; // display text, 8 characters
    const char* grezzo; // raw text, 4 characters
};

// Each case sends one default frame plus its change. For TPS, MAP and P1 the display text is the
// reading times 4.88, rounded: 512 gives 2499, 500 gives 2440 and 41 gives 200.
TEST_F(FrameTest, ChannelTextsOfKnownReadings)
{
    const CasoCanale casi[] = {
        {"engine speed 0850", [](CampiTrama& t) { t.giri = "0850"; }, canale::Giri, "     850", " 850"},
        {"engine speed not a number", [](CampiTrama& t) { t.giri = "AB12"; }, canale::Giri, "       0", "   0"},
        {"TPS 512", [](CampiTrama& t) { t.tps = "0512"; }, canale::Tps, "    2499", " 512"},
        {"TPS not a number", [](CampiTrama& t) { t.tps = "05X2"; }, canale::Tps, "********", "****"},
        {"lambda 1023", [](CampiTrama& t) { t.lambda = "1023"; }, canale::Lambda, "    5000", "1023"},
        {"lambda 205", [](CampiTrama& t) { t.lambda = "0205"; }, canale::Lambda, "    1002", " 205"},
        {"temperature 216", [](CampiTrama& t) { t.temperatura = "0216"; }, canale::Temperatura, "     -40", " -40"},
        {"temperature 215", [](CampiTrama& t) { t.temperatura = "0215"; }, canale::Temperatura, "     215", " 215"},
        // Long frame: the fixed sensor formula of kind 1 ((500 - 182) x 3230 / 1023).
        {"MAP long frame", [](CampiTrama& t) { t.map = "0500"; }, canale::Map, "    2440", "1004"},
        // Short frame: the unit's two calibration points 100 and 400 (380 + 400 x 620 / 300).
        {"MAP short frame", [](CampiTrama& t) { t.map = "0500"; t.lunga = false; }, canale::Map, "    2440", "1207"},
        {"MAP not a number", [](CampiTrama& t) { t.map = "----"; }, canale::Map, "********", "****"},
        {"P1 sensor model 1", [](CampiTrama& t) { t.p1 = "0041"; }, canale::P1, "     200", "   0"},
        {"P1 in a short frame", [](CampiTrama& t) { t.lunga = false; }, canale::P1, "********", "****"},
        {"stepper", [](CampiTrama& t) { t.step = "045"; }, canale::Step, "      45", "  45"},
        {"CSTEC 200 is signed", [](CampiTrama& t) { t.cstec = "200"; }, canale::Cstec, " -56    ", " -56"},
        {"CSTEC 127", [](CampiTrama& t) { t.cstec = "127"; }, canale::Cstec, " 127    ", " 127"},
        {"state character code", [](CampiTrama& t) { t.statoAA = 'A'; }, canale::StatoAA, "  65    ", "  65"},
        {"status characters in order", [](CampiTrama& t) { t.stato = "ABCD"; }, canale::Commut, "        ", "ABCD"},
        {"macro zone 3", [](CampiTrama& t) { t.macro = '3'; }, canale::Macro, "Accel.  ", "   3"},
        {"macro zone 7", [](CampiTrama& t) { t.macro = '7'; }, canale::Macro, "--------", "   7"},
        {"zone", [](CampiTrama& t) { t.zone = "012"; }, canale::Zone, " 012    ", " 012"},
        {"pumping has no reading", [](CampiTrama&) {}, canale::Pompata, "--------", "    "},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // Emptying the charts before each case keeps the cases from sharing observed ranges.
        live->ChiudoGrafico();
        CampiTrama t;
        caso.imposto(t);
        Frame(t);
        EXPECT_EQ(Ultimo().Valore[size_t(caso.canale)], QLatin1String(caso.valore));
        EXPECT_EQ(Ultimo().Grezzo[size_t(caso.canale)], QLatin1String(caso.grezzo));
    }
}

// Fields that still pass the numeric test though no unit sends them: an exponent makes a
// four-character field a huge number. Every text keeps its width, the axes stay usable.
TEST_F(FrameTest, GarbledNumbersKeepTheTextsAndTheAxesSound)
{
    // Charting lambda makes axes get computed, so they can be checked below.
    live->DisegnoGrafici(canale::Lambda, false);
    // Five numeric forms are each sent in mode -1 and in mode 1. Every display text must keep
    // LarghezzaValore characters and every raw text LarghezzaGrezzo, and every axis up to Step
    // must keep min <= max on both indices.
    for (const char* campo : {"9E99", "-9E9", "9D99", "&HFF", "1,5"}) {
        for (int modo : {-1, 1}) {
            SCOPED_TRACE(testing::Message() << campo << " mode " << modo);
            collegamento.ModoAcquisizione = modo;
            CampiTrama t;
            const QString f = QLatin1String(campo);
            t.giri = t.lambda = t.tps = t.map = t.temperatura = t.livello = t.p1 = f;
            // The step and CSTEC fields are three characters wide ("045", "200"), so only the
            // first three characters are used.
            t.step = t.cstec = f.left(3);
            Tick(t);
            for (int c = 0; c < NumeroCanali; ++c) {
                EXPECT_EQ(Ultimo().Valore[size_t(c)].size(), LarghezzaValore) << c;
                EXPECT_EQ(Ultimo().Grezzo[size_t(c)].size(), LarghezzaGrezzo) << c;
            }
            for (int c = 0; c <= canale::Step; ++c)
                for (int k = 0; k < 2; ++k)
                    EXPECT_LE(live->DescrizioneCanali[size_t(c)].LimiteMin[k],
                              live->DescrizioneCanali[size_t(c)].LimiteMax[k]) << c;
        }
    }
    // A voltage that cannot be written is stars, not a word.
    collegamento.ModoAcquisizione = -1;
    CampiTrama t;
    t.lambda = QStringLiteral("9E99");
    Frame(t);
    EXPECT_EQ(Ultimo().Valore[canale::Lambda], QLatin1String("********"));
}

// A frame that comes while an operation waits leaves its fields as they came, and the next
// processing tick labels the charts from them: a garbled field there is past the input's end,
// and an eight-bit unit shows that end rather than failing the tick.
TEST_F(FrameTest, AGarbledFieldLeftByAFrameDuringAnOperationLabelsTheChartsAtTheInputsEnd)
{
    // TPS is charted, so AggiornoGrafici labels it.
    tarature.Sonda_Lambda[0].DatoSalvato = 2;  // a probe whose readings go up to 1023
    live->DisegnoGrafici(canale::Tps, false);
    for (const char* campo : {"9E99", "-9E9"}) {
        SCOPED_TRACE(campo);
        // OperazioneInCorso -1 lets this frame become a sample. With 100, the next frame only
        // stores raw texts (see PendingOperationRefreshesOnlyTheRawTexts).
        link->OperazioneInCorso = -1;
        Frame(CampiTrama{});  // a sample for the tick to label
        link->OperazioneInCorso = 100;
        CampiTrama t;
        t.tps = t.livello = t.lambda = QLatin1String(campo);
        Frame(t);
        ASSERT_NO_THROW(live->AggiornoGrafici());
        // A negative garbled field shows the input's low end 0, and a positive one the 8-bit top
        // 255.
        const char* estremo = campo[0] == '-' ? "0" : "255";
        EXPECT_EQ(live->TestoDatiMot[canale::Tps].trimmed(), estremo);
        EXPECT_EQ(live->TestoDatiMot[canale::Livello].trimmed(), estremo);
        // The lambda label only has to start with that end, since it carries more text after the
        // value.
        EXPECT_TRUE(live->TestoDatiMot[canale::Lambda].trimmed().startsWith(QLatin1String(estremo)));
    }
}

// After emptying, the first sample of 850 sets min = max = 850 on both indices, and the axis
// equals CalcoloScala(850, 850, 2, 10). A sample of 900 widens it, and 870, inside the seen range,
// moves nothing.
TEST_F(FrameTest, ObservedRangeStartsAfreshAndWidensTheAxis)
{
    live->ChiudoGrafico();
    CampiTrama t;
    Frame(t); // first sample after the emptying: 850 rpm
    const DescrizioneCanale& giri = live->DescrizioneCanali[canale::Giri];
    qint32 basso = 0, alto = 0;
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(giri.MinimoVisto[k], 850);
        EXPECT_EQ(giri.MassimoVisto[k], 850);
        CalcoloScala(850, 850, 2, 10, basso, alto);
        EXPECT_EQ(giri.LimiteMin[k], basso);
        EXPECT_EQ(giri.LimiteMax[k], alto);
    }
    t.giri = QStringLiteral("0900"); // above the axis: it widens
    Frame(t);
    CalcoloScala(850, 900, 2, 10, basso, alto);
    EXPECT_EQ(giri.MassimoVisto[1], 900);
    EXPECT_EQ(giri.LimiteMax[1], alto);
    t.giri = QStringLiteral("0870"); // inside the range: nothing moves
    Frame(t);
    EXPECT_EQ(giri.MinimoVisto[1], 850);
    EXPECT_EQ(giri.MassimoVisto[1], 900);
    EXPECT_EQ(giri.LimiteMax[1], alto);
}

TEST_F(FrameTest, FrameLengthSetsTheFrameKind)
{
    CampiTrama t;
    Frame(t);
    // A default frame is long; the short form gives 0.
    EXPECT_EQ(live->TramaLunga, 1);
    t.lunga = false;
    Frame(t);
    EXPECT_EQ(live->TramaLunga, 0);
}

TEST_F(FrameTest, GasPressureOfOtherSensorModelsIsNotANumberButTheVoltageStays)
{
    // With sensor model 2 the gas pressure is stars, while the voltage of the reading 41 still
    // shows 200.
    tarature.P1.Dato = 2;
    CampiTrama t;
    t.p1 = "0041";
    Frame(t);
    EXPECT_EQ(Ultimo().Grezzo[canale::P1], QLatin1String("****"));
    EXPECT_EQ(Ultimo().Valore[canale::P1], QLatin1String("     200"));
}

TEST_F(FrameTest, NoPressureWithoutTheUnitsCalibrationPoints)
{
    // Both MAP calibration points are -1, so a short frame cannot convert the reading.
    tarature.MAP[0].DatoSalvato = tarature.MAP[1].DatoSalvato = -1;
    CampiTrama t;
    t.lunga = false;
    Frame(t);
    EXPECT_EQ(Ultimo().Grezzo[canale::Map], QLatin1String("****"));
    // The sensor's voltage needs no calibration: it is still shown, charted and recorded.
    EXPECT_EQ(Ultimo().Valore[canale::Map], QLatin1String("    2440"));
    EXPECT_EQ(live->DescrizioneCanali[canale::Map].MassimoVisto[0], 500 * 4.88);
    t.lunga = true; // the long frame's fixed formula needs no calibration
    Frame(t);
    EXPECT_EQ(Ultimo().Grezzo[canale::Map], QLatin1String("1004"));
}

TEST_F(FrameTest, CalibrationStepsSeeTheMapReadingNotThePressure)
{
    // In calibration mode 1 the MAP raw text is the reading " 500" itself, not the 1004 that the
    // long frame gives in mode -1.
    collegamento.ModoAcquisizione = 1;
    CampiTrama t;
    t.map = "0500";
    Frame(t);
    EXPECT_EQ(Ultimo().Grezzo[canale::Map], QLatin1String(" 500"));
}

// A correct frame has 51 characters, so one extra character gives 52. Frames of 52 or 48
// characters leave the last sample untouched and turn RxKO red; the watchdog is neither started
// nor stopped by them.
TEST_F(FrameTest, FrameOfWrongLengthOnlyTellsTheLinkLamps)
{
    CampiTrama t;
    Frame(t);
    const Campione prima = Ultimo();
    link->TimeOutDati.stop();
    live->ElaboroDatiMotore(t.Trama().insert(5, QLatin1Char('9'))); // 52 characters
    live->ElaboroDatiMotore(t.Trama().left(48));
    EXPECT_EQ(Ultimo().Grezzo, prima.Grezzo);
    EXPECT_EQ(Ultimo().Tempo, prima.Tempo);
    EXPECT_FALSE(link->TimeOutDati.isActive());
    EXPECT_EQ(live->Lampade.RxKO, colore::Rosso);

    link->TimeOutDati.start();
    live->ElaboroDatiMotore(t.Trama().left(30));
    EXPECT_TRUE(link->TimeOutDati.isActive());
}

// A frame that arrives while AttesaRiconnessione is set calls AvvioConnessione once. It stores the
// raw texts only: no value, no sample, no NuovoCampione, and no watchdog restart.
TEST_F(FrameTest, AwaitedConnectionStartsInsteadOfShowingTheFrame)
{
    int avvii = 0;
    live->Agganci.AvvioConnessione = [&] {
        ++avvii;
        // The flag must already be cleared when the hook runs.
        EXPECT_FALSE(collegamento.AttesaRiconnessione);
    };
    collegamento.AttesaRiconnessione = true;
    link->TimeOutDati.stop();
    CampiTrama t;
    t.giri = "1234";
    Frame(t);
    EXPECT_EQ(avvii, 1);
    EXPECT_EQ(Ultimo().Grezzo[canale::Giri], QLatin1String("1234"));
    EXPECT_EQ(Ultimo().Valore[canale::Giri], QLatin1String("        "));
    EXPECT_EQ(live->Campioni.NumCampioni, -1);
    EXPECT_FALSE(live->NuovoCampione);
    EXPECT_FALSE(link->TimeOutDati.isActive());
}

// While an operation is pending, a frame fills the raw texts but gives no value and no sample, and
// leaves the watchdog stopped.
TEST_F(FrameTest, PendingOperationRefreshesOnlyTheRawTexts)
{
    link->OperazioneInCorso = 100;
    link->TimeOutDati.stop();
    CampiTrama t;
    t.tps = "0512";
    Frame(t);
    EXPECT_EQ(Ultimo().Grezzo[canale::Tps], QLatin1String("0512"));
    EXPECT_EQ(Ultimo().Valore[canale::Tps], QLatin1String("        "));
    EXPECT_EQ(live->Campioni.NumCampioni, -1);
    EXPECT_FALSE(link->TimeOutDati.isActive());
}

// Only mode -1 yields a chart sample (NumCampioni 0, NuovoCampione true). Modes 1, 2, 3 and 5 pass
// the frame to PassoCalibrazione with their mode; mode 0 does so only with VersioneEN; modes 4 and
// 6 call nothing. Every mode formats the frame and restarts the watchdog.
TEST_F(FrameTest, SamplesGoToTheChartsOrToTheCalibrationByMode)
{
    struct Caso {
        int modo;
        bool en;
        bool passo;
    };
    const Caso casi[] = {{-1, false, false}, {0, false, false}, {0, true, true}, {1, false, true},
                         {2, false, true},   {3, false, true},  {4, false, false}, {5, false, true},
                         {6, false, false}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(testing::Message() << "mode " << caso.modo << (caso.en ? " EN" : ""));
        Edizione e;
        e.VersioneEN = caso.en;
        // A fresh Live for each case, so that counts and sample times start from zero.
        Live l(settings, e, *link, collegamento, unita, tarature, risoluzione);
        l.CaricoNomiCanali();
        // CaricoNomiCanali sets AttesaRiconnessione (see StartUpOffersTheListedChannelsInRawMode),
        // so it is cleared here or the frame would start a connection instead.
        collegamento.AttesaRiconnessione = false;
        collegamento.ModoAcquisizione = caso.modo;
        std::vector<int> passi;
        l.Agganci.PassoCalibrazione = [&](int m) { passi.push_back(m); };
        link->TimeOutDati.stop();
        l.ElaboroDatiMotore(CampiTrama().Trama());
        EXPECT_EQ(passi, caso.passo ? std::vector<int>{caso.modo} : std::vector<int>{});
        EXPECT_EQ(l.NuovoCampione, caso.modo < 0);
        EXPECT_EQ(l.Campioni.NumCampioni, caso.modo < 0 ? 0 : -1);
        EXPECT_EQ(l.ValoriCanali[0].Tempo, 1) << "formatted in every mode";
        EXPECT_TRUE(link->TimeOutDati.isActive());
    }
}

// For an unprogrammed unit, status "1000" after "0000" calls GestiscoAutoTar(0) once, while
// ModoAcquisizione is still -1, and mode 0 follows. Repeating "1000" calls nothing. "0000" then
// calls it with -1 and restores mode -1.
TEST_F(FrameTest, StatusCharacterOneStartsAndEndsTheRunOfAnUnprogrammedUnit)
{
    // The previous character is the copy the lamp update keeps, so a chart is in use.
    live->DisegnoGrafici(canale::Giri, false);
    unita.EEPROMProgrammata = false;
    std::vector<int> chiamate;
    live->Agganci.GestiscoAutoTar = [&](int modo) {
        chiamate.push_back(modo);
        EXPECT_EQ(collegamento.ModoAcquisizione, -1);
    };
    CampiTrama t;
    for (const char* s : {"0000", "1000", "1000"}) {
        t.stato = QLatin1String(s);
        Tick(t);
    }
    EXPECT_EQ(chiamate, std::vector<int>{0});
    EXPECT_EQ(collegamento.ModoAcquisizione, 0);
    t.stato = "0000";
    Tick(t);
    EXPECT_EQ(chiamate, (std::vector<int>{0, -1}));
    EXPECT_EQ(collegamento.ModoAcquisizione, -1);
}

// None of these cases may start a run: failed decoding (TipoEEPROM -1), an unread unit, a
// programmed unit, or no hook.
TEST_F(FrameTest, StatusChangesStartNoRunUnlessTheUnitWasDecodedAsUnprogrammed)
{
    live->DisegnoGrafici(canale::Giri, false);
    struct Caso {
        const char* quale;
        qint16 tipo;
        bool programmata;
        bool calibrazione = true;  // a calibration module is there to carry a run
    } casi[] = {
        {"decoding failed", -1, false},  // the unit may be programmed: never write to it
        {"no unit read yet", -1, true},
        {"programmed unit", 0, true},
        {"no calibration module", 0, false, false},  // no run that no window could end
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.quale);
        unita.TipoEEPROM = c.tipo;
        unita.EEPROMProgrammata = c.programmata;
        // The mode is reset in each case so that a run started by an earlier case cannot hide a
        // failure.
        collegamento.ModoAcquisizione = -1;
        int chiamate = 0;
        live->Agganci.GestiscoAutoTar = [&](int) { ++chiamate; };
        if (!c.calibrazione)
            live->Agganci.GestiscoAutoTar = nullptr;
        CampiTrama t;
        for (const char* s : {"0000", "1000", "1000", "0000"}) {
            t.stato = QLatin1String(s);
            Tick(t);
        }
        EXPECT_EQ(chiamate, 0);
        EXPECT_EQ(collegamento.ModoAcquisizione, -1);
    }
}

// After 241 frames NumCampioni reads 240 and no file exists yet. The 242nd frame first writes all
// 241 rows to both files, then starts the buffer again with sample 242 at index 0.
TEST_F(FrameTest, FullGraphBufferGoesToTheFilesBeforeTheNextSample)
{
    for (int i = 0; i < 241; ++i)
        Frame(CampiTrama());
    EXPECT_EQ(live->Campioni.NumCampioni, 240);
    EXPECT_FALSE(cartella.exists(NomeFileGrafico));
    Frame(CampiTrama());
    EXPECT_EQ(live->Campioni.NumCampioni, 0);
    EXPECT_EQ(live->Campioni.CampioniGrafico[0].Tempo, 242);
    for (const char* nome : {NomeFileGrafico, NomeFileGraficoU}) {
        const QByteArray dati = cartella.read(nome);
        EXPECT_EQ(dati.size(), 241 * LunghezzaRigaGrafico) << nome;
        EXPECT_EQ(dati.count("\r\n"), 241) << nome;
        // Each row starts with the sample time, right-aligned in 8 characters, and ends with CRLF.
        EXPECT_TRUE(dati.startsWith("       1")) << nome;
    }
}

// After 622 frames the ring's last index is 0 and holds time 622, so the window holds 621 samples
// before wrapping.
TEST_F(FrameTest, RingWrapsAfter621Samples)
{
    for (int i = 0; i < 622; ++i)
        Frame(CampiTrama());
    EXPECT_EQ(live->Campioni.UltimoCampioneFinestra, 0);
    EXPECT_EQ(live->Campioni.FinestraGrafico[0].Tempo, 622);
}

// Channels 0 to 7 and 16 have a list position. Loading the names sets EEPROMProgrammata and
// AttesaRiconnessione, pads each name to 20 characters and pads units to 6.
TEST_F(FrameTest, StartUpOffersTheListedChannelsInRawMode)
{
    std::vector<int> elencati;
    for (int c = 0; c < NumeroDescrizioni; ++c)
        if (live->DescrizioneCanali[size_t(c)].PosizioneGrafico != -1)
            elencati.push_back(c);
    EXPECT_EQ(elencati, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 16}));
    EXPECT_EQ(live->ModoUnita, 1);
    live->CaricoNomiCanali();
    EXPECT_TRUE(unita.EEPROMProgrammata);
    EXPECT_TRUE(collegamento.AttesaRiconnessione);
    EXPECT_EQ(live->DescrizioneCanali[canale::Giri].Nome, QStringLiteral("Engine speed        "));
    EXPECT_EQ(live->DescrizioneCanali[canale::Map].Unita[1], QStringLiteral("mbar  "));
}

// Fixture built with Edizione{false, true}.
class FrameTestEN : public LiveFixture {
protected:
    FrameTestEN() : LiveFixture(Edizione{false, true}) {}
};

// This edition gives the MAP and TPS channels other names and units, and calls macro zone 3
// "Cruise" where the default frame test shows "Accel.".
TEST_F(FrameTestEN, EditionNamesAndZones)
{
    EXPECT_EQ(live->DescrizioneCanali[canale::Map].Nome.trimmed(), QStringLiteral("Throttle (TPS)"));
    EXPECT_EQ(live->DescrizioneCanali[canale::Map].Unita[1].trimmed(), QStringLiteral("ADC"));
    EXPECT_EQ(live->DescrizioneCanali[canale::Tps].Nome.trimmed(), QStringLiteral("Throttle (input 2)"));
    CampiTrama t;
    t.macro = '3';
    Frame(t);
    EXPECT_EQ(Ultimo().Valore[canale::Macro], QStringLiteral("Cruise  "));
}

TEST(SensorTexts, CodesAndRanges)
{
    // The stub returns section/key, so each expectation shows which text was requested.
    const LookupTesto testo = [](const QString& s, const QString& k) { return s + QLatin1Char('/') + k; };
    // " 1 " is accepted after trimming, while "2" is out of range and gives eight dashes.
    EXPECT_EQ(NomeTipoTPS1(QStringLiteral(" 1 "), testo), QStringLiteral("TIPOTPS1/TIPO.1"));
    EXPECT_EQ(NomeTipoTPS1(QStringLiteral("2"), testo), QStringLiteral("--------"));
    EXPECT_EQ(NomeTipoTPS(0, testo), QStringLiteral("TIPOTPS/TIPO.0"));
    // Kind 2 has no name in NomeTipoLambda but has one in NomeTipoLambda1.
    EXPECT_EQ(NomeTipoLambda(2, testo), QStringLiteral("----"));
    EXPECT_EQ(NomeTipoLambda1(2, testo), QStringLiteral("TIPOLAMBDA1/TIPO.2"));
    EXPECT_EQ(NomeRangeLambda(1), QStringLiteral("0.7-1.6V"));
    EXPECT_EQ(NomeRangeLambda(-1), QStringLiteral("----"));
    EXPECT_EQ(NomeRangeLambda(3), QStringLiteral("----"));
}

TEST(LevelGauge, ReadingToPositionAndBack)
{
    // With 1480 and 255 the reading 0 maps to 1255 and 1023 maps to 255, a span of 1000. The
    // inverse maps the midpoint 755 back to 1023 / 2 = 511.5.
    EXPECT_DOUBLE_EQ(ConvertoScalaADC(0, 1480, 255, true), 1255);
    EXPECT_NEAR(ConvertoScalaADC(1023, 1480, 255, true), 255, 1e-3);
    EXPECT_DOUBLE_EQ(ConvertoScalaADCInv(755, QStringLiteral("#0"), 1480, 255, true), 511.5);
    EXPECT_DOUBLE_EQ(ConvertoScalaADCInv(755, QStringLiteral("#0"), 480, 255, true), 0) << "gauge of no length";
}

} // namespace
} // namespace torvex::test
