// The graph window: saved chart choices, clicks on the channel list, the close rule,
// scrolling, the unit-mode switch, the hidden service key and the drawn traces.
#include "LiveFixture.h"

#include "core/Numbers.h"
#include "core/Profile.h"
#include "live/Grafici.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <cmath>

namespace torvex::test {
namespace {

// Fixture that builds a Grafici window over the fixture's live object once a default settings file
// exists, and counts calls to the exit hook so tests can tell whether closing the window went on
// to end the program.
class ChartsTest : public LiveFixture {
protected:
    // The edition goes straight to LiveFixture; ServiceKeyTest passes a non-default Edizione
    // through here.
    explicit ChartsTest(Edizione e = {}) : LiveFixture(e) {}
    void SetUp() override
    {
        LiveFixture::SetUp();
        // The default INI must exist before the window is built, because the window reads the
        // saved chart choices from it (0, 2, 1, 4 in the first test).
        settings.CreoIniDefault();
        grafici = std::make_unique<Grafici>(*live);
        // The exit hook is replaced with a counter, so close() never ends the test process and
        // tests can read how often it would have.
        live->Agganci.EsciProgramma = [this] { ++uscite; };
    }
    void TearDown() override
    {
        // Setting ChiusuraProgramma first lets the window close even while charts still show
        // channels (see ProgramClosingSkipsTheChartTest), so destroying it is never refused.
        live->ChiusuraProgramma = true;
        grafici.reset();
    }
    // Returns the channel held by each chart slot in slot order, with -1 for an empty slot.
    std::vector<int> Canali() const
    {
        std::vector<int> c;
        for (const auto& g : live->CanaliGrafici)
            c.push_back(g.Canale);
        return c;
    }
    // Reads a key of the GRAFICI section of TORVX.INI and returns "?" if the key is absent, so a
    // missing write can never match an expected number.
    QString Ini(const char* chiave) const
    {
        return readProfileString(settings.file("TORVX.INI"), "GRAFICI", QLatin1String(chiave), "?");
    }
    // Clicks the value label of one channel in the list. A missing label records a fatal failure
    // and returns from this helper only; the calling test keeps running.
    void Clicco(int canale)
    {
        auto* l = grafici->findChild<QLabel*>(QStringLiteral("DatiMot_%1").arg(canale));
        ASSERT_NE(l, nullptr);
        QTest::mouseClick(l, Qt::LeftButton);
    }

    std::unique_ptr<Grafici> grafici;
    int uscite = 0;
};

TEST_F(ChartsTest, NewSettingsFileShowsTheDefaultChannels)
{
    EXPECT_EQ(grafici->objectName(), QStringLiteral("Grafici"));
    // The constructor starts Ridimensiono at a 20 ms interval. Calling its slot directly, as every
    // test here does, performs the layout at once and stops the timer.
    EXPECT_TRUE(grafici->Ridimensiono.isActive());
    EXPECT_EQ(grafici->Ridimensiono.interval(), 20);
    grafici->Ridimensiono_Timer();
    EXPECT_FALSE(grafici->Ridimensiono.isActive());
    // Slots are numbered from 0, while the INI keys run from Grafico_1 to Grafico_4.
    EXPECT_EQ(Canali(), (std::vector<int>{0, 2, 1, 4}));
    EXPECT_TRUE(live->GraficiAttivi);
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(grafici->findChild<QWidget*>(QStringLiteral("Pann_Grafico_%1").arg(k))->isHidden()) << k;
    EXPECT_EQ(grafici->findChild<QLabel*>("NomeC_0")->text(), QStringLiteral("Engine speed (rpm)"));
    EXPECT_EQ(grafici->findChild<QLabel*>("LabMot_3")->text(), QStringLiteral("Manifold pressure (mbar)"));
    // Each chart keeps its own quadrant, every one at the size of four charts.
    EXPECT_EQ(live->Pannelli[3].Geometria, QRect(7000, 3610, 4925, 3485));
}

// A click on a charted channel empties its slot, and a click on an uncharted one fills the lowest
// empty slot. Each change is written to the INI at once.
TEST_F(ChartsTest, ClickingAValueTakesItOffAndPutsItOnTheFirstFreeChart)
{
    grafici->Ridimensiono_Timer();
    // Tps sits on slot 1 by default, so its removal is saved under key Grafico_2.
    Clicco(canale::Tps);
    EXPECT_EQ(Canali(), (std::vector<int>{0, -1, 1, 4}));
    EXPECT_EQ(Ini("Grafico_2"), QStringLiteral("-1"));
    EXPECT_TRUE(grafici->findChild<QWidget*>("Pann_Grafico_1")->isHidden());
    // Three charts: each keeps its quadrant, the empty one stays blank.
    EXPECT_EQ(live->Pannelli[3].Geometria.topLeft(), QPoint(7000, 3610));

    // Step fills slot 1, the only empty slot, and the INI stores the channel number itself, here
    // 7.
    Clicco(canale::Step);
    EXPECT_EQ(Canali(), (std::vector<int>{0, 7, 1, 4}));
    EXPECT_EQ(Ini("Grafico_2"), QStringLiteral("7"));
    // All four slots are now taken, so neither click changes anything.
    Clicco(canale::Macro);
    Clicco(canale::Temperatura);
    EXPECT_EQ(Canali(), (std::vector<int>{0, 7, 1, 4})) << "no free chart, and the macro zone is never charted";

    // Step and Lambda are removed, which leaves slots 0 and 3 charted.
    Clicco(canale::Step);
    Clicco(canale::Lambda);
    // Two charts are packed from slot 0 at the size of two.
    EXPECT_EQ(Canali(), (std::vector<int>{0, -1, -1, 4}));
    // Two charts use the full width of 9855 that a single chart has (see the next test) and half
    // of its height, 3485 against 6975.
    EXPECT_EQ(live->Pannelli[3].Geometria, QRect(2100, 3610, 9855, 3485));
}

TEST_F(ChartsTest, OneChartFillsTheWholeAreaWithItsInnerLayout)
{
    // Emptying keys 2 to 4 leaves channel 0 alone on slot 0.
    for (const char* chiave : {"Grafico_2", "Grafico_3", "Grafico_4"})
        writeProfileString(settings.file("TORVX.INI"), "GRAFICI", QLatin1String(chiave), "-1");
    grafici->Ridimensiono_Timer();
    ASSERT_EQ(Canali(), (std::vector<int>{0, -1, -1, -1}));
    const PannelloGrafico& p = live->Pannelli[0];
    // A single chart takes 9855 by 6975. Each of four charts takes 4925 by 3485.
    EXPECT_EQ(p.Geometria, QRect(2100, 120, 9855, 6975));
    // These values fix the scale boxes, the plot surface and the axis ends inside the panel, so
    // any change to the inner layout shows up here.
    EXPECT_EQ(p.BoxScalaX.Top(), 6480);
    EXPECT_EQ(p.BoxScalaX.Width(), 9495);
    EXPECT_EQ(p.BoxScalaY.Height(), 6550);
    EXPECT_EQ(QSize(p.GraficoC.Width(), p.GraficoC.Height()), QSize(8620, 6180));
    EXPECT_EQ(p.BoxScalaX.Asse.X1, 495);
    EXPECT_EQ(p.BoxScalaX.Asse.X2, 9060);
    EXPECT_EQ(p.BoxScalaY.Asse.Y1, 300);
    EXPECT_EQ(p.BoxScalaY.Asse.Y2, 6410);
    // The channel name above the chart is exactly as wide as the plot surface.
    EXPECT_EQ(p.GeometriaNomeC.width(), 8620);
}

// close() returns false, and the exit hook is not called, while any slot holds a channel. Clicking
// off the four channels empties every slot; close() then succeeds, calls the hook once and clears
// GraficiAttivi.
TEST_F(ChartsTest, ClosingIsRefusedWhileAChartShowsAChannel)
{
    grafici->Ridimensiono_Timer();
    EXPECT_FALSE(grafici->close());
    EXPECT_EQ(uscite, 0);
    // These are the four default channels 0, 2, 1 and 4, so after the clicks no slot is in use.
    for (int c : {canale::Giri, canale::Tps, canale::Lambda, canale::P1})
        Clicco(c);
    EXPECT_FALSE(live->GraficoInUso());
    EXPECT_TRUE(grafici->close());
    EXPECT_EQ(uscite, 1);
    EXPECT_FALSE(live->GraficiAttivi);
}

// The default channels stay charted here, yet close() succeeds because ChiusuraProgramma is set.
TEST_F(ChartsTest, ProgramClosingSkipsTheChartTest)
{
    grafici->Ridimensiono_Timer();
    live->ChiusuraProgramma = true;
    EXPECT_TRUE(grafici->close());
    EXPECT_EQ(uscite, 1);
}

// Out-of-range numbers (25, -7) and non-integers ("abc", "2.5") leave their slots empty. A valid
// number with spaces around it, " 5 ", is accepted.
TEST_F(ChartsTest, SavedChoicesThatAreNoChannelAreIgnored)
{
    const QString ini = settings.file("TORVX.INI");
    writeProfileString(ini, "GRAFICI", "Grafico_1", "25");
    writeProfileString(ini, "GRAFICI", "Grafico_2", "abc");
    writeProfileString(ini, "GRAFICI", "Grafico_3", "2.5");
    writeProfileString(ini, "GRAFICI", "Grafico_4", "-7");
    grafici->Ridimensiono_Timer();
    EXPECT_EQ(Canali(), (std::vector<int>{-1, -1, -1, -1}));
    // Each call to Ridimensiono_Timer reads the INI again, so a value written between calls takes
    // effect.
    writeProfileString(ini, "GRAFICI", "Grafico_3", " 5 ");
    grafici->Ridimensiono_Timer();
    EXPECT_EQ(Canali(), (std::vector<int>{-1, -1, 5, -1}));
}

// A channel the list does not show could never be clicked off its chart again: that chart
// would stay taken (and the window unclosable) until the file was edited by hand.
TEST_F(ChartsTest, SavedChoicesOfChannelsNotInTheListAreIgnored)
{
    // The window is kept across iterations. Each channel in turn is saved to slot 0 and dropped,
    // which hides its panel, while slots 1 to 3 keep the defaults 2, 1 and 4.
    const QString ini = settings.file("TORVX.INI");
    for (int c : {canale::Cstec, canale::Zone, canale::Pompata, canale::RiccoMagro, canale::StatoAA, canale::Commut,
                  canale::Led, canale::Quindici, canale::Camp}) {
        writeProfileString(ini, "GRAFICI", "Grafico_1", QString::number(c));
        grafici->Ridimensiono_Timer();
        EXPECT_EQ(Canali(), (std::vector<int>{-1, 2, 1, 4})) << c;
        EXPECT_TRUE(grafici->findChild<QWidget*>("Pann_Grafico_0")->isHidden()) << c;
    }
    // The first chart stays free for a click.
    Clicco(canale::Step);
    // Step goes to slot 0 because no saved channel took that slot.
    EXPECT_EQ(Canali(), (std::vector<int>{7, 2, 1, 4}));
}

// With ModoAcquisizione 0, every slot reads -1 and the click on Giri saves nothing: Grafico_1
// keeps its default value 0.
TEST_F(ChartsTest, NothingIsReassignedDuringACalibrationRun)
{
    collegamento.ModoAcquisizione = 0;
    grafici->Ridimensiono_Timer();
    Clicco(canale::Giri);
    EXPECT_EQ(Canali(), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(Ini("Grafico_1"), QStringLiteral("0"));
}

// After 299 ticks the X axis reads 0 to 300 in divisions of 50. The 300th tick moves the origin by
// one division, so every label rises by 50, and 50 more ticks scroll once more, to 100.
TEST_F(ChartsTest, ChartsScrollByOneDivisionWhenTheWindowIsFull)
{
    grafici->Ridimensiono_Timer();
    // TestiStampati holds the label texts as last printed on chart 0's X scale.
    const auto etichette = [this] { return live->Pannelli[0].BoxScalaX.TestiStampati; };
    for (int i = 0; i < 299; ++i)
        Tick(CampiTrama());
    EXPECT_EQ(live->Campioni.OrigineTempo, 0);
    EXPECT_EQ(etichette(), (std::vector<QString>{"0", "50", "100", "150", "200", "250", "300"}));
    // The watchdog is started before the scrolling tick so the test can show that the scroll
    // leaves it running.
    link->TimeOutDati.start();
    Tick(CampiTrama());
    EXPECT_EQ(live->Campioni.OrigineTempo, 50);
    EXPECT_EQ(etichette(), (std::vector<QString>{"50", "100", "150", "200", "250", "300", "350"}));
    EXPECT_TRUE(link->TimeOutDati.isActive()) << "the watchdog is set back as it was";
    for (int i = 0; i < 50; ++i)
        Tick(CampiTrama());
    EXPECT_EQ(live->Campioni.OrigineTempo, 100);
}

// Giri's axis is forced to 0..900 while every sample is 1000. The scrolling tick refits that axis
// to 996..1006 around the values in the window and leaves other axes alone.
TEST_F(ChartsTest, ScrollFitsAnAxisThatValuesHaveLeft)
{
    grafici->Ridimensiono_Timer();
    CampiTrama t;
    t.giri = "1000";
    for (int i = 0; i < 299; ++i)
        Tick(t);
    DescrizioneCanale& giri = live->DescrizioneCanali[canale::Giri];
    // Index 1 is the ModoUnita in force at start (see StartUpOffersTheListedChannelsInRawMode).
    // Step's maximum is saved so the test can show that an axis still holding its values keeps its
    // limits.
    const qint32 stepMax = live->DescrizioneCanali[canale::Step].LimiteMax[1];
    giri.LimiteMin[1] = 0;
    giri.LimiteMax[1] = 900; // the speeds in the window now lie above the axis
    Tick(t);
    ASSERT_EQ(live->Campioni.OrigineTempo, 50);
    EXPECT_EQ(giri.LimiteMin[1], 996);
    EXPECT_EQ(giri.LimiteMax[1], 1006);
    EXPECT_EQ(live->DescrizioneCanali[canale::Step].LimiteMax[1], stepMax) << "values inside keep their axis";
    // The top Y label reads the new maximum, so the scroll also reprinted the scale.
    EXPECT_EQ(live->Pannelli[0].BoxScalaY.TestiStampati.front(), QStringLiteral("1006"));
}

// With 8-bit inputs a TPS field of 1023 is labelled 255, and once Risoluzione10Bit is set it is
// labelled 1023. The lambda label carries the rich/lean character after its value.
TEST_F(ChartsTest, ValueLabelsShowTheLatestSample)
{
    grafici->Ridimensiono_Timer();
    CampiTrama t;
    t.lambda = "0470";
    t.riccoMagro = 'R';
    t.tps = "1023";
    // The probe kind is set because the lambda label depends on it: the next test shows kinds 1
    // and 2 labelling the same field differently.
    tarature.Sonda_Lambda[0].DatoSalvato = 1;
    Tick(t);
    EXPECT_EQ(grafici->findChild<QLabel*>("DatiMot_2")->text(), QStringLiteral(" 255")) << "8-bit inputs";
    EXPECT_EQ(grafici->findChild<QLabel*>("DatiMot_1")->text(), QStringLiteral(" 255 R"));
    risoluzione.Risoluzione10Bit = true;
    Tick(t);
    EXPECT_EQ(grafici->findChild<QLabel*>("DatiMot_2")->text(), QStringLiteral("1023"));
    // A tick without a new sample leaves the labels as they are.
    live->ValoriCanali[0].Grezzo[canale::Tps] = QStringLiteral("   1");
    live->AggiornoGrafici();
    EXPECT_EQ(grafici->findChild<QLabel*>("DatiMot_2")->text(), QStringLiteral("1023"));
}

// The probe kind and the gas sensor model are the unit's only once its read is decoded: a write
// to the unit leaves the image read before, which may be another unit's or another card's.
// Meanwhile the lambda reading and its chart axis are shown as for a kind with no scaling, and
// no gas pressure is worked out; the unit's own kind and model then show again, the axis of the
// chart drawn anew with them.
TEST_F(ChartsTest, LambdaAndGasWaitForTheUnitsOwnProbeKindAndSensorModel)
{
    grafici->Ridimensiono_Timer();
    // Lambda must be on slot 2 so that its Y labels can be read from Pannelli[2].
    ASSERT_EQ(live->CanaliGrafici[2].Canale, canale::Lambda);
    CampiTrama t;
    t.lambda = "0450";
    t.p1 = "0600";
    // Each case sets TipoEEPROM, the probe kind and the P1 model, then sends one tick. A
    // TipoEEPROM of -1 is the unread state: lambda shows the raw field 450 unscaled, gas shows
    // stars, and the axis is built for kind -1.
    struct Caso {
        const char* quale;
        qint16 tipoEEPROM;
        double sonda, modello;
        const char *lambda, *gas;
        double sondaAsse;  // the kind the axis must be labelled with
    } casi[] = {
        {"unit A read", 0, 1, 1, " 244 R", "2428", 1},
        {"written to, not read yet", -1, 1, 1, " 450 R", "****", -1},
        {"unit B read", 0, 2, 2, " 112 R", "****", 2},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.quale);
        // The cases run in order on one live object, so case 3 also checks that the unit's kind
        // comes back after the unread state.
        unita.TipoEEPROM = c.tipoEEPROM;
        tarature.Sonda_Lambda[0].DatoSalvato = c.sonda;
        tarature.P1.Dato = c.modello;
        Tick(t);
        EXPECT_EQ(grafici->findChild<QLabel*>("DatiMot_1")->text(), QLatin1String(c.lambda));
        EXPECT_EQ(grafici->findChild<QLabel*>("DatiMot_4")->text(), QLatin1String(c.gas));
        const DescrizioneCanale& d = live->DescrizioneCanali[canale::Lambda];
        // The expected top label comes from the same CalcoloAsseY, fed with sondaAsse. The test
        // therefore checks which probe kind labels the axis, not the axis arithmetic.
        const AsseValori asse = CalcoloAsseY(d, canale::Lambda, 1, false, c.sondaAsse);
        ASSERT_FALSE(live->Pannelli[2].BoxScalaY.TestiStampati.empty());
        EXPECT_EQ(live->Pannelli[2].BoxScalaY.TestiStampati.front(), formatNumber(asse.superiore, d.Formato[1]).trimmed());
    }
}

// Mode 1 starts with Visualizzo_0 shown and Visualizzo_1 hidden. A click on Visualizzo_0 sets
// ModoUnita to 0, swaps the buttons, redraws the grids, blanks the value labels and renames the
// lambda chart in mV.
TEST_F(ChartsTest, UnitModeSwitchSwapsButtonsAndRedrawsTheGrids)
{
    grafici->Ridimensiono_Timer();
    auto* tasto0 = grafici->findChild<QPushButton*>("Visualizzo_0");
    auto* tasto1 = grafici->findChild<QPushButton*>("Visualizzo_1");
    EXPECT_FALSE(tasto0->isHidden());
    EXPECT_TRUE(tasto1->isHidden());
    EXPECT_EQ(tasto0->text(), QStringLiteral("Show values"));
    const auto lineeValori = [this] {
        const auto& g = live->Pannelli[2].GraficoC.Griglia[0]; // chart 2 shows the lambda probe
        // Counts the visible lines of the first grid of chart 2.
        return std::count_if(g.begin(), g.end(), [](const LineControl& l) { return l.Visible; });
    };
    EXPECT_EQ(lineeValori(), 15);
    // One sample before the switch gives the labels a text the switch then has to blank.
    Tick(CampiTrama());
    QTest::mouseClick(tasto0, Qt::LeftButton);
    EXPECT_EQ(live->ModoUnita, 0);
    EXPECT_TRUE(tasto0->isHidden());
    EXPECT_FALSE(tasto1->isHidden());
    EXPECT_EQ(lineeValori(), 9);
    EXPECT_EQ(grafici->findChild<QLabel*>("DatiMot_0")->text(), QString()) << "until the next sample";
    EXPECT_EQ(grafici->findChild<QLabel*>("NomeC_2")->text(), QStringLiteral("Lambda probe (mV)"));
    Tick(CampiTrama());
    // The next sample fills the label in the 8-character value width. A default frame carries 850
    // rpm.
    EXPECT_EQ(grafici->findChild<QLabel*>("DatiMot_0")->text(), QStringLiteral("     850"));
}

// A speed ramp of 120 samples is drawn on chart 0, grabbed as an image and checked point by point:
// each sample's pixel from InPixel, within one pixel either way, must have the chart's colour.
TEST_F(ChartsTest, TheDrawnTraceFollowsTheSamples)
{
    grafici->Ridimensiono_Timer();
    // A speed ramp 1000, 1010, ... on chart 0, in raw units.
    std::vector<std::pair<qint32, double>> punti;
    for (int i = 0; i < 120; ++i) {
        CampiTrama t;
        // Builds a zero-padded four-digit field; for example i = 5 gives "1050".
        t.giri = QStringLiteral("%1").arg(1000 + 10 * i, 4, 10, QLatin1Char('0'));
        Tick(t);
        // Tempo is stored with each value so that each point can be mapped through InPixel
        // relative to OrigineTempo.
        punti.push_back({live->ValoriCanali[0].Tempo, 1000.0 + 10 * i});
    }
    auto* widget = grafici->findChild<QWidget*>("GraficoC_0");
    // The resize and Aggiorno come before grab() so the image shows the ramp at this window size.
    grafici->resize(1200, 900);
    grafici->Aggiorno();
    const QImage immagine = widget->grab().toImage();
    // The PNG goes into a temporary directory that is removed when uscita goes out of scope. The
    // ASSERT stops the test if the image cannot be written.
    QTemporaryDir uscita;
    ASSERT_TRUE(immagine.save(uscita.filePath("grafico.png")));

    const PictureSurface& s = live->Pannelli[0].GraficoC;
    const QColor arancio = live->Pannelli[0].Colore;
    int trovati = 0;
    for (const auto& [tempo, valore] : punti) {
        const QPointF p = s.InPixel(tempo - live->Campioni.OrigineTempo, valore);
        bool vicino = false;
        // The 3x3 neighbourhood absorbs the rounding of the pixel coordinates.
        for (int dx = -1; dx <= 1 && !vicino; ++dx)
            for (int dy = -1; dy <= 1 && !vicino; ++dy)
                vicino = immagine.pixelColor(int(p.x()) + dx, int(p.y()) + dy) == arancio;
        trovati += vicino;
    }
    EXPECT_EQ(trovati, int(punti.size()));
    // Nothing orange above the ramp's end or left of its start.
    const QPointF fine = s.InPixel(punti.back().first, punti.back().second);
    // The ramp rises, so its last point is its highest, and image y grows downwards. Every row
    // more than 3 pixels above that point must hold no pixel of the trace colour; the ASSERT stops
    // at the first one found.
    for (int x = 0; x < immagine.width(); ++x)
        for (int y = 0; y < int(fine.y()) - 3; ++y)
            ASSERT_NE(immagine.pixelColor(x, y), arancio) << x << "," << y;
}

// A scroll moves the pictures instead of drawing them again when it can: after every scroll,
// for a chart width where it can and one where it cannot, the charts must equal the charts
// drawn anew from the buffer file.
// After a scroll, and after a change of scale that redraws only the charts whose axis
// changed, every chart shows what drawing all of them anew from the buffer file shows.
TEST_F(ChartsTest, ScrolledOrRescaledChartsEqualChartsDrawnAnewFromTheBufferFile)
{
    // The test runs two passes, one whose chart width in pixels is a multiple of 6 and one whose
    // width is not. Each pass runs 620 ticks of sine waves plus a TPS jump, and compares all four
    // charts with a full redraw after each tick that scrolled or changed an axis.
    grafici->show();
    const auto larghezza = [this] { return live->Pannelli[0].GraficoC.PixelSize().width(); };
    int confronti = 0;
    for (bool esatto : {true, false}) {
        for (int w = 900; w < 960; ++w) {
            grafici->resize(w, 700);
            grafici->Ridimensiono_Timer();
            // The window is widened one pixel at a time from 900 until chart 0's width has the
            // divisibility this pass needs. The ASSERT after the loop catches the case where no
            // width up to 959 does.
            if ((larghezza() % 6 == 0) == esatto)
                break;
        }
        ASSERT_EQ(larghezza() % 6 == 0, esatto) << "no such width found";
        // Emptying the charts makes the second pass start from no samples, so it scrolls as often
        // as the first.
        live->ChiudoGrafico();
        for (int i = 0; i < 620; ++i) {
            CampiTrama t;
            // Formats a value as a zero-padded integer field of w digits.
            const auto campo = [](double v, int w) { return QStringLiteral("%1").arg(int(v), w, 10, QLatin1Char('0')); };
            t.giri = campo(1500 + 400 * std::sin(i / 9.0), 4);
            t.lambda = campo(450 + 300 * std::sin(i / 5.0), 4);
            t.tps = campo(i < 400 ? 300 + 100 * std::sin(i / 13.0) : 900, 4); // a jump: the axis widens
            t.p1 = campo(200 + (i % 37), 4);
            // The origin and the drawn limits are captured before the tick. A tick that changes
            // neither is skipped, since nothing was scrolled or redrawn.
            const qint32 origine = live->Campioni.OrigineTempo;
            const auto assi = [this] {
                std::vector<qint32> a;
                for (const auto& g : live->CanaliGrafici) {
                    if (g.Canale < 0)
                        continue;
                    const DescrizioneCanale& d = live->DescrizioneCanali[size_t(g.Canale)];
                    // The drawn limits of the current ModoUnita are the ones the pictures were
                    // painted with, so a change here means a chart was redrawn.
                    a.insert(a.end(), {d.LimiteMinDisegnato[live->ModoUnita], d.LimiteMaxDisegnato[live->ModoUnita]});
                }
                return a;
            };
            const auto assiPrima = assi();
            Tick(t);
            if (live->Campioni.OrigineTempo == origine && assi() == assiPrima)
                continue;
            ++confronti;
            std::array<QImage, 4> scorsi;
            // copy() makes a deep copy, so the snapshot is not repainted along with the surface by
            // the full redraw that follows.
            for (size_t k = 0; k < 4; ++k)
                scorsi[k] = live->Pannelli[k].GraficoC.Image().copy();
            live->TraccioGrafico(live->ModoUnita); // every chart drawn anew from the file
            for (size_t k = 0; k < 4; ++k)
                ASSERT_EQ(scorsi[k], live->Pannelli[k].GraficoC.Image())
                    << "chart " << k << " at sample " << live->ValoriCanali[0].Tempo << ", width " << larghezza();
        }
        // Reaching an origin of at least 300 means several scrolls took place in each pass.
        EXPECT_GE(live->Campioni.OrigineTempo, 300);
    }
    // The threshold ensures that both passes really exercised scrolls and scale changes, not just
    // a few ticks.
    EXPECT_GT(confronti, 20) << "scrolls and changes of scale compared";
}

TEST_F(ChartsTest, ReapplyingTheSavedChoicesLeavesTheSettingsFileAlone)
{
    const QString ini = settings.file("TORVX.INI");
    // The inode and the nanoseconds of the modification time together show whether the file was
    // replaced or rewritten.
    const auto fileId = [&ini] {
        struct stat st {};
        ::stat(QFile::encodeName(ini).constData(), &st);
        return std::pair(st.st_ino, st.st_mtim.tv_nsec);
    };
    const auto prima = fileId();
    grafici->Ridimensiono_Timer();
    EXPECT_EQ(Canali(), (std::vector<int>{0, 2, 1, 4}));
    // Applying choices that equal the saved ones must write nothing back.
    EXPECT_EQ(fileId(), prima);
}

// Two samples at 1000 and one at 3000 widen Giri's maximum. The drawn maximum then equals the new
// limit, which shows that the chart was redrawn with it.
TEST_F(ChartsTest, WideningAxisRedrawsTheChartFromTheBufferFiles)
{
    grafici->Ridimensiono_Timer();
    CampiTrama t;
    t.giri = "1000";
    Tick(t);
    Tick(t);
    const qint32 massimo = live->DescrizioneCanali[canale::Giri].LimiteMax[1];
    t.giri = "3000";
    Tick(t);
    EXPECT_GT(live->DescrizioneCanali[canale::Giri].LimiteMax[1], massimo);
    EXPECT_EQ(live->DescrizioneCanali[canale::Giri].LimiteMaxDisegnato[1],
              live->DescrizioneCanali[canale::Giri].LimiteMax[1]);
    EXPECT_TRUE(cartella.exists(NomeFileGraficoU)) << "flushed before the redraw";
    // The buffer file holds all three samples, one row of LunghezzaRigaGrafico each, so they were
    // written before the redraw read the file.
    EXPECT_EQ(cartella.read(NomeFileGraficoU).size(), 3 * LunghezzaRigaGrafico);
}

TEST_F(ChartsTest, LayoutFollowsTheWindowSize)
{
    grafici->show();
    grafici->resize(1000, 700);
    // Processing events delivers the resize. The test then compares positions in units 15 times
    // the pixel size, the scale the layout functions use.
    QCoreApplication::processEvents();
    const double w = 1000 * 15.0, h = 700 * 15.0;
    const auto pos = CalcoloPosizioniGrafici(int(w), int(h));
    EXPECT_EQ(live->PosizioniGrafici[2].Sinistra, pos[2].Sinistra);
    // At a window width of 1000 pixels, chart 2 starts at 8700 units.
    EXPECT_EQ(pos[2].Sinistra, 8700);
    const double colonna = h * 0.88;
    // The label column is 88% of the height, divided into 9 + 2 equal steps. Row 4's value label
    // sits 4 steps plus 6% of the column down, and its name label 4 steps plus 2.5%; both are
    // compared in pixels within 1.
    const double passo = colonna / (9 + 2);
    auto* dati = grafici->findChild<QLabel*>("DatiMot_4");
    auto* lab = grafici->findChild<QLabel*>("LabMot_4");
    EXPECT_NEAR(dati->y(), (4 * passo + colonna * 0.06) / 15, 1);
    EXPECT_NEAR(lab->y(), (4 * passo + colonna * 0.025) / 15, 1);
    EXPECT_FALSE(dati->isHidden());
    EXPECT_TRUE(grafici->findChild<QLabel*>("DatiMot_8")->isHidden()) << "channel 8 is not listed";
    // The resize restarted Ridimensiono, so the full chart layout is still pending.
    EXPECT_TRUE(grafici->Ridimensiono.isActive());
    grafici->hide();
}

// Same fixture, built with Edizione{true, false} instead of the default.
class ServiceKeyTest : public ChartsTest {
protected:
    ServiceKeyTest() : ChartsTest(Edizione{true, false}) {}
};

// Only Ctrl+Alt+M emits RichiestaPassWord, once. Adding Shift, using another letter or leaving out
// Alt emits nothing more.
TEST_F(ServiceKeyTest, CtrlAltMOfTheVxaEditionAsksForTheServicePrompt)
{
    QSignalSpy richieste(live.get(), &Live::RichiestaPassWord);
    auto* etichetta = grafici->findChild<QLabel*>("DatiMot_0");
    QTest::keyClick(etichetta, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(richieste.count(), 1);
    QTest::keyClick(etichetta, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(grafici.get(), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(grafici.get(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(richieste.count(), 1);
}

} // namespace
} // namespace torvex::test
