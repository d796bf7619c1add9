// The base-map window end to end through the simulated unit: the opening read, the live
// operating point from the unit's live frames, the periodic re-read, editing, interpolation
// and the store with its acknowledgements, refusals and time-outs.
#include "tuning/TuningFixture.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "live/Live.h"
#include "model/StatoUnita.h"
#include "support/Palettes.h"
#include "tuning/MessaL1.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>

namespace torvex {
namespace {

using test::TuningFixture;

constexpr int GiriUnita[16] = {800, 1000, 1500, 2000, 2500, 3000, 3500, 4000,
                               4500, 5000, 5500, 6000, 6500, 7000, 7500, 8000};
constexpr int MapGrezzo[8] = {40, 80, 120, 160, 200, 240, 280, 320};

class BaseMapWindow : public TuningFixture {
protected:
    void SetUp() override
    {
        TuningFixture::SetUp();
        // Long live frames with the first fixed sensor: raw * 2.42 + 93 mbar.
        tarature.P1.Dato = 0;
        live = std::make_unique<Live>(settings, edizione, link, stato, unita, tarature, risoluzione);
        live->CaricoNomiCanali();
        // A unit read and decoded: its live pressure goes through its own calibration.
        unita.TipoEEPROM = 0;
        unita.EEPROMProgrammata = true;
        stato.AttesaRiconnessione = false;
        for (int k = 0; k < 15; ++k)
            metto(unit.eeprom, 2 * k, 2, GiriUnita[k]);
        metto(unit.eeprom, 30, 2, 9999);  // the external copy of the last one is not read
        metto(unit.eeprom, 3150, 2, GiriUnita[15]);
        for (int r = 0; r < 8; ++r)
            metto(unit.eeprom, 32 + 2 * r, 2, MapGrezzo[r]);
        for (int i = 0; i < 128; ++i)
            metto(unit.liveMemory, 1064 + i, 1, 20 + i);
        for (const Taratura& t : celle.CelleMappaBase)
            metto(unit.liveMemory, t.IndirizzoRAM, t.NByte, 7);
        for (const Taratura& t : celle.CelleFunzioniMappa)
            metto(unit.liveMemory, t.IndirizzoRAM, t.NByte, 9);
        autoAttiva(238);
        unit.sendLiveFrame();
        ASSERT_TRUE(runUntil([this] { return live->TramaLunga == 1; }));
    }

    void autoAttiva(int v) { metto(unit.liveMemory, memoria.AutoA[0].IndirizzoRAM, memoria.AutoA[0].NByte, v); }

    void apriMappa()
    {
        mappa.reset();
        mappa = std::make_unique<MessaL1>(
            ServiziMessaL1{settings, link, memoria, tarature, celle, edizione, risoluzione,
                           [this](int c) { return live->ValoriCanali[0].Grezzo[size_t(c)]; },
                           [this] { return live->DescrizioneCanali[canale::Lambda].Formato[1]; },
                           [this] { return live->TramaLunga; }});
        ASSERT_TRUE(mappa->Form_Load());
        ASSERT_TRUE(fine());
    }

    // Types into a box and leaves it, as the installer does.
    static void digito(CasellaMappa* c, const QString& valore)
    {
        c->Entro();
        c->clear();
        for (QChar ch : valore)
            if (c->Carattere(ch))
                c->insert(QString(ch));
        c->Lascio();
    }

    static QString cella(const MessaL1& m, int i) { return m.LambdaRicco(i)->text().trimmed(); }
    static bool gialla(const QWidget* w) { return w->palette().color(QPalette::Base) == QColor(255, 255, 0); }
    static bool magenta(const QWidget* w) { return w->palette().color(QPalette::Text) == QColor(255, 0, 255); }

    Edizione edizione;
    StatoUnita unita;
    std::unique_ptr<Live> live;
    std::unique_ptr<MessaL1> mappa;
};

TEST_F(BaseMapWindow, OpeningReadFetchesTheMapAndItsCompanionCellsInOrder)
{
    const int prima = int(unit.received().size());
    apriMappa();
    QStringList attese;
    auto r = [](int a, int n) { return QStringLiteral("R%1%2").arg(a, 4, 10, QChar(u'0')).arg(n, 4, 10, QChar(u'0')); };
    for (const Taratura& t : celle.CelleMappaBase)
        attese << r(t.IndirizzoRAM, t.NByte);
    attese << "L00320016" << "O31500002" << "L00000016" << "L00160014";
    for (int b = 0; b < 8; ++b)
        attese << r(1064 + 16 * b, 16);
    for (const Taratura& t : celle.CelleFunzioniMappa)
        attese << r(t.IndirizzoRAM, t.NByte);
    attese << r(memoria.AutoA[0].IndirizzoRAM, memoria.AutoA[0].NByte);
    EXPECT_EQ(ricevute(prima), attese);

    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(mappa->Giri(k)->text(), QString::number(GiriUnita[k])) << k;
    for (int r0 = 0; r0 < 8; ++r0)
        EXPECT_EQ(mappa->MAPV(r0)->text(), formatNumber(MapGrezzo[r0] * 2.42 + 93, "#0")) << r0;
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(cella(*mappa, i), QString::number(20 + i)) << i;
    EXPECT_EQ(celle.CelleMappaBase[3].Dato, 7);
    EXPECT_EQ(celle.CelleFunzioniMappa[6].Dato, 9);
    EXPECT_TRUE(mappa->isEnabled());
    EXPECT_TRUE(mappa->TVis.isActive());
    EXPECT_TRUE(mappa->RileggoReset.isActive());
    EXPECT_TRUE(mappa->Modifica(0)->isEnabled());
    EXPECT_FALSE(mappa->Memorizza()->isEnabled());

    // Only 255 and 238 mean the unit adapts the map by itself.
    for (const auto& [valore, rilegge] : std::vector<std::pair<int, bool>>{{255, true}, {237, false}, {0, false}}) {
        autoAttiva(valore);
        apriMappa();
        EXPECT_EQ(mappa->RileggoReset.isActive(), rilegge) << valore;
    }
}

TEST_F(BaseMapWindow, LiveFramesMarkTheOperatingPointAndTheLiveValues)
{
    apriMappa();
    // rpm 1250 is the top of column 1's band (1000..1250); raw MAP 120 is row 2's breakpoint.
    unit.live.giri = 1250;
    unit.live.map = 120;
    unit.live.step = 42;
    unit.sendLiveFrame();
    ASSERT_TRUE(runUntil([this] { return live->ValoriCanali[0].Grezzo[0].trimmed() == "1250"; }));
    mappa->TVis_Timer();
    EXPECT_EQ(mappa->CellaEvidenziata(), 1 * 8 + 2);
    EXPECT_TRUE(gialla(mappa->LambdaRicco(10)));
    EXPECT_EQ(mappa->DatiAuto(0)->text(), "1250");
    EXPECT_EQ(mappa->DatiAuto(1)->text(), formatNumber(120 * 2.42 + 93, "#0"));
    EXPECT_EQ(mappa->DatiAuto(2)->text(), "42");

    // The marker leaves an edited cell red; above the last breakpoint no cell is marked.
    ImpostoRosso(mappa->LambdaRicco(10), true);
    unit.live.giri = 9000;
    unit.sendLiveFrame();
    ASSERT_TRUE(runUntil([this] { return live->ValoriCanali[0].Grezzo[0].trimmed() == "9000"; }));
    mappa->TVis_Timer();
    EXPECT_EQ(mappa->CellaEvidenziata(), -1);
    EXPECT_FALSE(gialla(mappa->LambdaRicco(10)));
    EXPECT_TRUE(Rosso(mappa->LambdaRicco(10)));
}

TEST(BaseMapBands, ColumnsAndRowsOfTheOperatingPoint)
{
    std::array<double, 16> g{};
    for (int k = 0; k < 16; ++k)
        g[size_t(k)] = 1000 + 500 * k;
    const std::array<double, 8> m{300, 400, 500, 600, 700, 800, 1000, 1100};
    struct {
        double rpm, map;
        int colonna, riga;
    } casi[] = {
        {1250, 300, 0, 0},   // a shared band edge: the first column wins
        {1251, 200, 1, 0},   // below the first MAP breakpoint: row 0
        {8500, 1500, 15, 7}, // the last breakpoint itself; above the last MAP one: row 7
        {8501, 450, -1, 1},  // above the last rpm breakpoint: no column
        {0, 1030, 0, 6},     // bands in mbar go past 1023
        {0, 1050, 0, 6},
        {0, 1051, 0, 7},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(ColonnaGiri(c.rpm, g), c.colonna) << c.rpm;
        EXPECT_EQ(RigaMAP(c.map, m), c.riga) << c.map;
    }
}

TEST_F(BaseMapWindow, ReReadCyclesTheBlocksInViewStateOnly)
{
    apriMappa();
    for (int i = 0; i < 32; ++i)
        metto(unit.liveMemory, 1064 + i, 1, 100 + i);
    // Cell 3 is edited and not stored: the unit's value must not overwrite it.
    digito(mappa->LambdaRicco(3), "77");
    const int prima = int(unit.received().size());
    mappa->RileggoReset_Timer();
    EXPECT_FALSE(mappa->isEnabled());
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima), QStringList{"R10640016"});
    EXPECT_EQ(cella(*mappa, 0), "100");
    EXPECT_TRUE(magenta(mappa->LambdaRicco(15)));
    EXPECT_EQ(cella(*mappa, 3), "77");
    EXPECT_FALSE(magenta(mappa->LambdaRicco(3)));
    EXPECT_EQ(cella(*mappa, 16), "36");
    EXPECT_EQ(mappa->NumeroFrame(), 1);

    mappa->RileggoReset_Timer();
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima).last(), "R10800016");
    EXPECT_EQ(cella(*mappa, 16), "116");
    EXPECT_FALSE(magenta(mappa->LambdaRicco(15)));
    EXPECT_TRUE(magenta(mappa->LambdaRicco(16)));

    // On through the eight blocks, the last one included, and back to the first.
    for (const int blocco : {2, 3, 4, 5, 6, 7, 0}) {
        mappa->RileggoReset_Timer();
        ASSERT_TRUE(fine());
        EXPECT_EQ(ricevute(prima).last(), QStringLiteral("R%1").arg(1064 + 16 * blocco, 4, 10, QChar(u'0')) + "0016");
    }
    EXPECT_TRUE(magenta(mappa->LambdaRicco(15)));
    EXPECT_FALSE(magenta(mappa->LambdaRicco(127)));

    // Edit state: nothing is sent and the last block keeps its colour.
    mappa->Modifica_Click(0);
    mappa->RileggoReset_Timer();
    settle();
    EXPECT_EQ(int(unit.received().size()), prima + 9);
    EXPECT_TRUE(magenta(mappa->LambdaRicco(15)));
}

TEST_F(BaseMapWindow, TypingAndInterpolatingFollowTheCellRules)
{
    apriMappa();
    mappa->Modifica_Click(0);
    EXPECT_TRUE(mappa->Distribuisci()->isEnabled());
    EXPECT_TRUE(mappa->Memorizza()->isEnabled());
    EXPECT_TRUE(mappa->Modifica(0)->isHidden());

    struct {
        int cella;
        const char* digitato;
        const char* mostrato;
    } casi[] = {{40, "255", "255"}, {41, "3", "3"}, {42, "", "0"}, {43, "150", "150"}};
    for (const auto& c : casi) {
        digito(mappa->LambdaRicco(c.cella), c.digitato);
        EXPECT_EQ(mappa->LambdaRicco(c.cella)->text(), QString::fromLatin1(c.mostrato).rightJustified(3)) << c.cella;
        EXPECT_TRUE(Rosso(mappa->LambdaRicco(c.cella)));
        EXPECT_EQ(celle.StatoCelleLambdaRicco[c.cella], 2);
        EXPECT_TRUE(mappa->LambdaRicco(c.cella)->Bloccata());
    }
    // Cell 0 follows cell 9, without a mark of its own.
    digito(mappa->LambdaRicco(9), "12");
    EXPECT_EQ(cella(*mappa, 0), "5");
    digito(mappa->LambdaRicco(9), "100");
    EXPECT_EQ(cella(*mappa, 0), "90");
    EXPECT_FALSE(Rosso(mappa->LambdaRicco(0)));
    // Leaving a box unchanged marks nothing.
    digito(mappa->LambdaRicco(50), "70");
    EXPECT_FALSE(Rosso(mappa->LambdaRicco(50)));

    digito(mappa->LambdaRicco(1), "10");
    digito(mappa->LambdaRicco(7), "13");
    digito(mappa->LambdaRicco(9 + 8), "10");
    digito(mappa->LambdaRicco(15 + 8), "70");
    mappa->Form_KeyDown(Qt::Key_F3, Qt::NoModifier);
    const QStringList col0{"11", "11", "12", "12", "13"};
    const QStringList col2{"20", "30", "40", "50", "60"};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(cella(*mappa, 2 + j), col0[j]);
        EXPECT_EQ(cella(*mappa, 18 + j), col2[j]);
        EXPECT_TRUE(Rosso(mappa->LambdaRicco(2 + j)));
    }
    EXPECT_EQ(cella(*mappa, 0), "90");  // rows 0, 1 and 7 are kept
    EXPECT_EQ(cella(*mappa, 1), "10");
}

TEST_F(BaseMapWindow, StoreWritesEveryCopyAndWhitensWhatTheUnitAcknowledged)
{
    apriMappa();
    mappa->Modifica_Click(0);
    digito(mappa->Giri(3), "1600");
    digito(mappa->LambdaRicco(1), "10");
    digito(mappa->LambdaRicco(7), "210");
    mappa->Distribuisci_Click();
    const int prima = int(unit.received().size());
    mappa->Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
    EXPECT_FALSE(mappa->isEnabled());
    ASSERT_TRUE(fine());
    const QStringList inviate = ricevute(prima);
    ASSERT_EQ(inviate.size(), 62);
    EXPECT_EQ(inviate[4], "S315000021F40");
    EXPECT_EQ(inviate[7], "S38080016" + QString(32, u'0'));
    EXPECT_EQ(inviate[13], "W01910001" + QStringLiteral("%1").arg(20, 2, 16, QChar(u'0')).toUpper());
    EXPECT_EQ(inviate[14].left(9), "W10640008");
    EXPECT_TRUE(mappa->isEnabled());
    EXPECT_TRUE(mappa->Segnalazione()->text().isEmpty());

    // Both external copies, the working memory and the internal word equal the grid.
    for (int k = 0; k < 16; ++k) {
        const int v = int(ConvertoNumero(mappa->Giri(k)->text()));
        EXPECT_EQ(leggo(unit.eeprom, 2 * k, 2), v) << k;
        EXPECT_EQ(leggo(unit.eeprom, 304 + 2 * k, 2), v) << k;
        const int ram = k == 0 ? 217 : k == 15 ? 39 : 1024 + 2 * (k - 1);
        EXPECT_EQ(leggo(unit.liveMemory, ram, 2), v) << k;
        EXPECT_FALSE(Rosso(mappa->Giri(k)));
    }
    EXPECT_EQ(leggo(unit.eeprom, 3150, 2), 8000);
    EXPECT_EQ(memoria.RPMZone[3].Dato[0], " 1600   ");
    // Pressures go back as raw readings, the unit the model keeps them in.
    for (int r = 0; r < 8; ++r) {
        const int ram = r == 0 ? 219 : r == 7 ? 221 : 1052 + 2 * (r - 1);
        EXPECT_EQ(leggo(unit.eeprom, 32 + 2 * r, 2), MapGrezzo[r]) << r;
        EXPECT_EQ(leggo(unit.eeprom, 336 + 2 * r, 2), MapGrezzo[r]) << r;
        EXPECT_EQ(leggo(unit.liveMemory, ram, 2), MapGrezzo[r]) << r;
        EXPECT_EQ(celle.ZoneMAP[r], MapGrezzo[r]) << r;
    }
    for (int i = 0; i < 128; ++i) {
        const int v = int(ConvertoNumero(mappa->LambdaRicco(i)->text()));
        ASSERT_EQ(leggo(unit.eeprom, 48 + i, 1), v) << i;
        ASSERT_EQ(leggo(unit.eeprom, 352 + i, 1), v) << i;
        ASSERT_EQ(leggo(unit.liveMemory, 1064 + i, 1), v) << i;
        ASSERT_EQ(celle.MappaReset[i % 8][i / 8].Acquisito, v) << i;
        ASSERT_FALSE(Rosso(mappa->LambdaRicco(i))) << i;
        ASSERT_EQ(celle.StatoCelleLambdaRicco[i], 0) << i;
    }
    EXPECT_EQ(leggo(unit.liveMemory, 191, 1), leggo(unit.liveMemory, 1064, 1));
    EXPECT_EQ(cella(*mappa, 4), "110");
}

// With the two-point sensor the shown pressure floors at 100 mbar and reads 1000 for every
// breakpoint while the points are not acquired: an untouched breakpoint must go back as it came.
TEST_F(BaseMapWindow, UntouchedMapBreakpointsGoBackAsTheyCame)
{
    struct Caso {
        double punto380, punto1000;
        QString digitato;  // typed into the top breakpoint, with the raw it stands for
        int grezzo;
    };
    for (const Caso& caso : {Caso{300, 600, "1000", 600}, Caso{-1, -1, "", 0}}) {
        tarature.P1.Dato = 2;
        tarature.MAP[0].DatoSalvato = caso.punto380;
        tarature.MAP[1].DatoSalvato = caso.punto1000;
        for (int r = 0; r < 8; ++r)
            metto(unit.eeprom, 32 + 2 * r, 2, MapGrezzo[r]);
        apriMappa();
        mappa->Modifica_Click(0);
        digito(mappa->LambdaRicco(20), "99");
        // Its own figure typed again, on a row that shows its reading (or no pressure at all).
        digito(mappa->MAPV(4), mappa->MAPV(4)->text().trimmed());
        if (!caso.digitato.isEmpty())
            digito(mappa->MAPV(7), caso.digitato);
        mappa->Memorizza_Click();
        ASSERT_TRUE(fine());
        for (int r = 0; r < 8; ++r) {
            const int atteso = r == 7 && !caso.digitato.isEmpty() ? caso.grezzo : MapGrezzo[r];
            EXPECT_EQ(leggo(unit.eeprom, 32 + 2 * r, 2), atteso) << caso.punto380 << " row " << r;
            EXPECT_EQ(leggo(unit.liveMemory, r == 0 ? 219 : r == 7 ? 221 : 1052 + 2 * (r - 1), 2), atteso) << r;
        }
    }
}

// A load row is stored as the sensor's reading of its pressure: one the sensor cannot read, on
// the fixed sensor or a calibration, is refused with nothing sent. It was stored as the end of
// the reading (0 or 1023) while the row showed the figure typed. A row read below the window's
// floor shows 100; typed over with that same 100 it means 100 mbar: it kept its old reading.
TEST_F(BaseMapWindow, ALoadRowTheSensorCannotReadIsRefusedNeverClipped)
{
    struct Caso {
        const char* nome;
        double p1, punto380, punto1000;
        const char* digitato;
        int grezzo; // -1: refused
        int letto = MapGrezzo[3];
    } casi[] = {
        {"fixed sensor", 0, 0, 0, "500", 168},          {"fixed sensor, below it", 0, 0, 0, "50", -1},
        {"fixed sensor, above it", 0, 0, 0, "2600", -1}, {"calibrated", 2, 339, 907, "500", 449},
        {"steep calibration", 2, 0xECF3, 0xFA01, "500", -1},
        // The sensor reads it (from about 10 mbar), but the window shows nothing below 100.
        {"calibrated, below what the window shows", 2, 339, 907, "50", -1},
        {"calibrated, retyped over a row read below the floor", 2, 339, 907, "100", 82, 37},
        {"steep calibration, retyped over a row read below the floor", 2, 0xECF3, 0xFA01, "100", -1, 37},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        tarature.P1.Dato = c.p1;
        tarature.MAP[0].DatoSalvato = c.punto380;
        tarature.MAP[1].DatoSalvato = c.punto1000;
        for (int r = 0; r < 8; ++r)
            metto(unit.eeprom, 32 + 2 * r, 2, r == 3 ? c.letto : MapGrezzo[r]);
        apriMappa();
        mappa->Modifica_Click(0);
        digito(mappa->MAPV(3), QString::fromLatin1(c.digitato));
        const int prima = int(unit.received().size());
        mappa->Memorizza_Click();
        ASSERT_TRUE(fine());
        if (c.grezzo < 0) {
            EXPECT_EQ(mappa->Segnalazione()->text(), settings.LeggoTesto("MessaL1", "CTRLMAPV"));
            EXPECT_EQ(mappa->focusWidget(), mappa->MAPV(3));
            EXPECT_EQ(ricevute(prima), QStringList());
            EXPECT_EQ(leggo(unit.eeprom, 38, 2), c.letto);
            continue;
        }
        EXPECT_EQ(mappa->Segnalazione()->text(), "");
        EXPECT_EQ(leggo(unit.eeprom, 38, 2), c.grezzo);
        EXPECT_EQ(leggo(unit.eeprom, 336 + 6, 2), c.grezzo);
    }
}

// The last breakpoint is the over-rev threshold, up to 10000 rpm: a box cut to four digits
// showed "1000", and any store of the map then set the threshold to 1000 rpm.
TEST_F(BaseMapWindow, FiveDigitBreakpointsShowWholeAndAStoreKeepsThem)
{
    metto(unit.eeprom, 2 * 14, 2, 10000);
    metto(unit.eeprom, 3150, 2, 10000);
    apriMappa();
    EXPECT_EQ(mappa->Giri(14)->text(), "10000");
    EXPECT_EQ(mappa->Giri(15)->text(), "10000");

    mappa->Modifica_Click(0);
    digito(mappa->LambdaRicco(1), "10");
    // Entering and leaving a five-digit box changes nothing; typing keeps to five digits.
    mappa->Giri(15)->Entro();
    mappa->Giri(15)->Lascio();
    digito(mappa->Giri(3), "123456");
    EXPECT_EQ(mappa->Giri(15)->text(), "10000");
    EXPECT_FALSE(Rosso(mappa->Giri(15)));
    EXPECT_EQ(mappa->Giri(3)->text(), "12345");
    digito(mappa->Giri(3), "1234");
    mappa->Memorizza_Click();
    ASSERT_TRUE(fine());
    for (int ee : {28, 30, 304 + 28, 304 + 30, 3150})
        EXPECT_EQ(leggo(unit.eeprom, ee, 2), 10000) << ee;
    EXPECT_EQ(leggo(unit.liveMemory, 39, 2), 10000);
    EXPECT_EQ(tarature.SogliaFG.Dato, 10000);
}

// A figure a box cannot hold is refused by the store with the reason and nothing sent, never
// changed in the box: a cell typed 255 was stored as 210, a breakpoint above the last one (the
// over-rev threshold, 8000 here) was stored as typed, and so was a threshold the over-rev page
// refuses. The ends of each box's tip are stored.
TEST_F(BaseMapWindow, AFigureABoxCannotHoldIsRefusedWithNothingSent)
{
    enum Tipo { Cella, Giri };
    const struct {
        Tipo tipo;
        int indice;
        const char* digitato;
        const char* rifiuto; // the text's key; none: stored
    } casi[] = {
        {Cella, 40, "211", "CTRLCELLA"}, {Cella, 41, "4", "CTRLCELLA"},  {Cella, 42, "210", nullptr},
        {Cella, 43, "5", nullptr},       {Giri, 3, "8001", "CTRLGIRI"},   {Giri, 3, "8000", nullptr},
        {Giri, 15, "4499", "CTRLGIRI"},  {Giri, 15, "10001", "CTRLGIRI"}, {Giri, 15, "10000", nullptr},
        // Not below another breakpoint (7500 beside it).
        {Giri, 15, "7499", "CTRLGIRI"},  {Giri, 15, "7500", nullptr},
    };
    const QByteArray eeprom = unit.eeprom, lavoro = unit.liveMemory;
    for (const auto& c : casi) {
        SCOPED_TRACE(testing::Message() << c.indice << " := " << c.digitato);
        unit.eeprom = eeprom;
        unit.liveMemory = lavoro;
        apriMappa();
        mappa->Modifica_Click(0);
        CasellaMappa* b = c.tipo == Cella ? mappa->LambdaRicco(c.indice) : mappa->Giri(c.indice);
        EXPECT_EQ(b->toolTip(), c.tipo == Cella ? "5 - 210" : c.indice == 15 ? "7500 - 10000" : "0 - 8000");
        digito(b, QString::fromLatin1(c.digitato));
        EXPECT_EQ(b->text().trimmed(), c.digitato);
        const int prima = int(unit.received().size());
        mappa->Memorizza_Click();
        ASSERT_TRUE(fine());
        if (c.rifiuto) {
            EXPECT_EQ(mappa->Segnalazione()->text(), settings.LeggoTesto("MessaL1", c.rifiuto));
            EXPECT_EQ(mappa->focusWidget(), b);
            EXPECT_EQ(ricevute(prima), QStringList());
            continue;
        }
        EXPECT_EQ(mappa->Segnalazione()->text(), "");
        const int v = QString::fromLatin1(c.digitato).toInt();
        EXPECT_EQ(c.tipo == Cella ? leggo(unit.liveMemory, 1064 + c.indice, 1)
                                  : leggo(unit.eeprom, c.indice == 15 ? 3150 : 2 * c.indice, 2),
                  v);
    }
}

TEST_F(BaseMapWindow, APastedSignOrLetterDoesNotReachTheStore)
{
    // The keys let only digits into an rpm breakpoint; pasting (Shift+Insert, the box's
    // menu) takes the digits only, as typing them would: a minus let in, -500 would be stored
    // as FE0C, 65036 rpm.
    apriMappa();
    mappa->show();
    QApplication::setActiveWindow(mappa.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(mappa.get()));
    mappa->Modifica_Click(0);
    CasellaMappa* c = mappa->Giri(3);
    const QString giri = QString::number(GiriUnita[3]);
    const std::pair<QString, QString> incollati[] = {{"-500", "500"}, {"5e9", "59"}, {"-" + giri, giri}};
    for (const auto& [incollato, atteso] : incollati) {
        c->setFocus(Qt::TabFocusReason);
        c->selectAll();
        QApplication::clipboard()->setText(incollato);
        QTest::keyClick(c, Qt::Key_Insert, Qt::ShiftModifier);
        mappa->Esci()->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(c->text().trimmed(), atteso) << incollato.toStdString();
    }
    const int prima = int(unit.received().size());
    mappa->Memorizza_Click();
    ASSERT_TRUE(fine());
    QString cifre;
    for (int k = 0; k < 8; ++k)
        cifre += QStringLiteral("%1").arg(GiriUnita[k], 4, 16, QChar(u'0')).toUpper();
    EXPECT_EQ(ricevute(prima).value(0), "I00000016" + cifre);
}

TEST_F(BaseMapWindow, DeleteEditsAnOpenBoxButNotALockedCell)
{
    // The platforms hand Delete over with the text DEL: it is an editing key, not a character
    // to refuse, and a locked cell stays as the unit sent it.
    apriMappa();
    const auto canc = [](CasellaMappa* c) {
        c->setCursorPosition(0);
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
        QApplication::sendEvent(c, &e);
        return c->text().trimmed();
    };
    mappa->Giri(3)->setText(QStringLiteral("2000"));
    EXPECT_EQ(canc(mappa->Giri(3)), "000");
    ASSERT_TRUE(mappa->LambdaRicco(5)->Bloccata());
    EXPECT_EQ(canc(mappa->LambdaRicco(5)), "25");
    mappa->LambdaRicco(5)->Carattere(u'1'); // typing unlocks the cell
    EXPECT_EQ(canc(mappa->LambdaRicco(5)), "5");
}

TEST_F(BaseMapWindow, ARefusedOrSilentStoreLeavesUnwrittenBoxesRedAndSaysSo)
{
    apriMappa();
    mappa->Modifica_Click(0);
    for (int i : {8, 9, 16, 127})
        digito(mappa->LambdaRicco(i), "99");
    digito(mappa->Giri(0), "900");
    {
        // Frame 19 is column 1's first external copy: its working-memory frame went through.
        ScopedBeepCounter beep;
        const int prima = int(unit.received().size());
        unit.refuseAt(prima + 18);
        mappa->Memorizza_Click();
        ASSERT_TRUE(fine());
        EXPECT_EQ(int(unit.received().size()), prima + 19);
        EXPECT_EQ(mappa->Segnalazione()->text(), settings.LeggoTesto("MessaL1", "SEGNALAZIONE_1"));
        EXPECT_EQ(beep.count(), 1);
        EXPECT_TRUE(mappa->isEnabled());
        EXPECT_TRUE(Rosso(mappa->LambdaRicco(8)));
        EXPECT_EQ(celle.StatoCelleLambdaRicco[9], 2);
        EXPECT_EQ(leggo(unit.liveMemory, 1064 + 9, 1), 99);
        EXPECT_NE(celle.MappaReset[1][1].Acquisito, 99);
        EXPECT_TRUE(Rosso(mappa->LambdaRicco(127)));
        EXPECT_FALSE(Rosso(mappa->Giri(0)));  // all its frames came before the refusal
    }
    {
        ScopedBeepCounter beep;
        const int prima = int(unit.received().size());
        unit.silentAt(prima + 16);
        mappa->Memorizza_Click();
        ASSERT_TRUE(runUntil([&] { return int(unit.received().size()) == prima + 17; }));
        settle();
        link.TimeOutComandi_Timer();
        EXPECT_EQ(link.OperazioneInCorso, -1);
        EXPECT_EQ(mappa->Segnalazione()->text(), settings.LeggoTesto("ERRORI", "ERRORE_3"));
        EXPECT_EQ(beep.count(), 1);
        EXPECT_TRUE(mappa->isEnabled());
        EXPECT_TRUE(Rosso(mappa->LambdaRicco(8)));
        EXPECT_TRUE(Rosso(mappa->LambdaRicco(127)));
    }
    // A complete store clears the message and every mark.
    mappa->Memorizza_Click();
    ASSERT_TRUE(fine());
    EXPECT_TRUE(mappa->Segnalazione()->text().isEmpty());
    EXPECT_FALSE(Rosso(mappa->LambdaRicco(127)));
    EXPECT_EQ(celle.MappaReset[1][1].Acquisito, 99);
}

TEST_F(BaseMapWindow, ASilentOpeningReadKeepsWhatCameAndOnlyLeaving)
{
    ScopedBeepCounter beep;
    unit.silentAt(int(unit.received().size()) + 10);
    mappa = std::make_unique<MessaL1>(ServiziMessaL1{settings, link, memoria, tarature, celle, edizione, risoluzione,
                                                     {}, {}, [] { return quint8(1); }});
    ASSERT_TRUE(mappa->Form_Load());
    ASSERT_TRUE(runUntil([this] { return link.IndiceParametro == 0; }));  // the MAP breakpoints' reply
    settle();
    link.TimeOutComandi_Timer();
    EXPECT_EQ(mappa->Segnalazione()->text(), settings.LeggoTesto("ERRORI", "ERRORE_18"));
    EXPECT_EQ(beep.count(), 1);
    EXPECT_TRUE(mappa->isEnabled());
    EXPECT_FALSE(mappa->TVis.isActive());
    EXPECT_FALSE(mappa->MAPV(0)->text().isEmpty());
    EXPECT_TRUE(mappa->Giri(15)->text().isEmpty());
    // The boxes never read are empty: a store would write them into the unit as zeros, so
    // the edit state that offers it stays closed, by button and by key alike.
    EXPECT_TRUE(mappa->Esci()->isEnabled());
    EXPECT_FALSE(mappa->Modifica(0)->isEnabled());
    const int prima = int(unit.received().size());
    mappa->Modifica(0)->click();
    QTest::keyClick(mappa.get(), Qt::Key_F5);
    settle();
    EXPECT_FALSE(mappa->Memorizza()->isEnabled());
    EXPECT_EQ(int(unit.received().size()), prima);
    EXPECT_EQ(link.OperazioneInCorso, -1);

    // An opening is refused while an operation holds the link (one window at a time owns
    // the window's codes, as in the program).
    mappa.reset();
    link.OperazioneInCorso = 81;
    MessaL1 altra(ServiziMessaL1{settings, link, memoria, tarature, celle, edizione, risoluzione, {}, {}, {}});
    EXPECT_FALSE(altra.Form_Load());
    EXPECT_EQ(link.OperazioneInCorso, 81);
    link.OperazioneInCorso = -1;
}

TEST_F(BaseMapWindow, ThePeriodicReReadDoesNotCutShortWhatIsBeingTyped)
{
    apriMappa();
    mappa->show();
    QApplication::setActiveWindow(mappa.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(mappa.get()));
    // The installer types "120" into a cell of the re-read block, in the view state: the
    // re-read tick falls between the first digit and the next ones.
    CasellaMappa* c = mappa->LambdaRicco(3);
    c->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(c->hasFocus());
    QTest::keyClick(c, Qt::Key_Space);
    QTest::keyClick(c, Qt::Key_1);
    mappa->RileggoReset_Timer();
    ASSERT_TRUE(fine());
    // The next digits go wherever the keyboard focus now is.
    QWidget* dove = QApplication::focusWidget();
    QTest::keyClicks(dove ? dove : static_cast<QWidget*>(mappa.get()), "20");
    EXPECT_TRUE(c->hasFocus());
    EXPECT_EQ(c->text().trimmed(), "120");
    // Nothing was left yet: no cell holds a value the installer did not type.
    EXPECT_EQ(celle.StatoCelleLambdaRicco[3], 0);
    EXPECT_FALSE(Rosso(c));
}

// On a dark desktop the map's boxes keep the text colours that tell them apart, through the
// red of a change and back: dark blue breakpoints, black cells, magenta for a value just read.
TEST(BaseMapBoxes, KeepTheirTextColourThroughTheirMarksOnADarkDesktop)
{
    test::PaletteDesktop desktop(test::PaletteScura());
    CasellaMappa giri(CasellaMappa::Tipo::Giri, 0);
    CasellaMappa cella(CasellaMappa::Tipo::Cella, 0);
    ScelgoTestoSuFondoFisso(&cella, QColor(255, 0, 255));
    for (bool rosso : {true, false}) {
        ImpostoRosso(&giri, rosso);
        ImpostoRosso(&cella, rosso);
        EXPECT_EQ(giri.palette().color(QPalette::Text), QColor(0, 0, 192)) << rosso;
        EXPECT_EQ(cella.palette().color(QPalette::Text), QColor(255, 0, 255)) << rosso;
        EXPECT_EQ(giri.palette().color(QPalette::Base), rosso ? QColor(Qt::red) : QColor(Qt::white));
    }
}

} // namespace
} // namespace torvex
