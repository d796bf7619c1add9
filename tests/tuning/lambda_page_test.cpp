// The lambda-control page end to end through the simulated unit: the read queue per
// edition, the threshold display scale and its coupling, the mode switch, the zone-mode
// writes with their block frames, the shared EEPROM word of records 4 and 3, the check,
// and the zone chart's geometry as drawn.
#include "tuning/GraficoLambda.h"
#include "tuning/PaginaLambda.h"
#include "tuning/TuningFixture.h"
#include "support/Palettes.h"
#include "tuning/ZoneLambda.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>

namespace torvex {
namespace {

class LambdaPage : public test::TuningFixture {
protected:
    void SetUp() override
    {
        TuningFixture::SetUp();
        limiti(0, 0, 1);
        limiti(1, 0, 1023);
        limiti(2, 0, 1023);
        limiti(3, 3, 100);
        limiti(4, 1, 100);
        limiti(5, 1, 130);
        limiti(6, 1, 130);
        for (int r = 7; r <= 17; ++r)
            limiti(r, 0, 10000);
        for (int r = 24; r <= 103; ++r)
            limiti(r, 0, 1023);
        // Mode by zones, thresholds 300 / 700 raw, steps 10 and 5, speeds 10 and 20 (raw periods).
        for (QByteArray* mem : {&unit.liveMemory, &unit.eeprom}) {
            const bool ram = mem == &unit.liveMemory;
            metto(*mem, ram ? 74 : 3352, 1, 0);
            metto(*mem, ram ? 27 : 3126, 2, 300);
            metto(*mem, ram ? 25 : 3124, 2, 700);
            metto(*mem, ram ? 73 : 3167, 1, 10);
            metto(*mem, ram ? 72 : 3166, 1, 5);
            metto(*mem, ram ? 90 : 3154, 2, 10);
            metto(*mem, ram ? 92 : 3156, 2, 20);
            for (int j = 0; j < 4; ++j)   // load limits, raw 100 200 300 400 (335 577 819 1061 mbar)
                metto(*mem, (ram ? 1206 : 3344) + 2 * j, 2, 100 * (j + 1));
            for (int j = 0; j < 7; ++j)   // rpm limits 1000 .. 7000
                metto(*mem, (ram ? 1192 : 3328) + 2 * j, 2, 1000 * (j + 1));
            for (int i = 0; i < 40; ++i) {
                metto(*mem, (ram ? 1214 : 3360) + 4 * i, 2, 600);
                metto(*mem, (ram ? 1216 : 3362) + 4 * i, 2, 400);
            }
        }
    }
    PaginaLambda& pagina() const { return *static_cast<PaginaLambda*>(finestra->Pagina()); }
    static constexpr Edizione VXA{true, false};
};

TEST_F(LambdaPage, ReadQueueByEdition)
{
    const QStringList base{"O33520001", "R00740001", "O31260002", "R00270002", "O31240002", "R00250002", "O31670001",
                           "R00730001", "O31660001", "R00720001", "O31540002", "R00900002", "O31560002", "R00920002"};
    int prima = int(unit.received().size());
    apro(pagina::Lambda);
    EXPECT_EQ(ricevute(prima), base);
    // The base edition runs with the two fixed thresholds whatever the unit holds.
    EXPECT_EQ(pagina().ScelgoMAP()->currentIndex(), 1);
    EXPECT_FALSE(w("ValLam_3")->isVisibleTo(finestra.get()));

    prima = int(unit.received().size());
    apro(pagina::Lambda, VXA);
    const QStringList vxa = ricevute(prima);
    ASSERT_EQ(vxa.size(), 48);
    EXPECT_EQ(vxa.mid(0, 14), base);
    EXPECT_EQ(vxa.mid(14, 6), (QStringList{"O33440008", "R12060008", "O33280014", "R11920014", "O33600016", "R12140016"}));
    EXPECT_EQ(vxa[36], "O35040016");
    EXPECT_EQ(vxa.mid(38), (QStringList{"O31120002", "O31360002", "O31280002", "O31300002", "O31080002", "O31420002",
                                        "O31320002", "O31340002", "O31100002", "O31440002"}));
    EXPECT_TRUE(finestra->InMemor()->isEnabled());
    EXPECT_EQ(testo("LabTPS_1").trimmed(), "577");
    EXPECT_EQ(testo("LabRPMDef_6").trimmed(), "7000");
    EXPECT_EQ(testo("T_LamSup_39").trimmed(), "600");
    EXPECT_EQ(testo("ValLam_5").trimmed(), "98");
}

TEST_F(LambdaPage, ThresholdsShowOnTheProbesScaleAndBoundEachOther)
{
    tarature.Sonda_Lambda[0].DatoSalvato = 2;   // 0-5 V probe, 8-bit inputs
    metto(unit.liveMemory, 27, 2, 1023);
    metto(unit.liveMemory, 74, 1, 0xFF);
    apro(pagina::Lambda, VXA);
    EXPECT_EQ(testo("ValLam_1").trimmed(), "255");
    EXPECT_EQ(memoria.Lambda[2].LimiteMin, 1023);   // kept on the unit's scale
    scrivo("ValLam_1", "128");
    EXPECT_EQ(memoria.Lambda[2].LimiteMin, 514);
    EXPECT_EQ(w("ValLam_2")->toolTip(), "128 - 255");
}

TEST_F(LambdaPage, TheModeShowsEitherTheFixedThresholdsOrTheZoneChartButton)
{
    apro(pagina::Lambda, VXA);
    auto visibile = [this](const char* n) { return w(QString::fromLatin1(n))->isVisibleTo(finestra.get()); };
    // Zone mode, working and stored.
    EXPECT_FALSE(visibile("ValLam_1"));
    EXPECT_FALSE(visibile("ValLam_2"));
    EXPECT_TRUE(visibile("SoglieLam"));
    EXPECT_TRUE(visibile("SoglieLamDef"));
    EXPECT_FALSE(visibile("LamDef_1"));
    EXPECT_EQ(testo("LabMP_1"), settings.LeggoTesto("MessaP", "LABLAMBDA.7"));
    pagina().ScelgoMAP()->setCurrentIndex(1);
    pagina().ScelgoMAP_Click();
    EXPECT_TRUE(visibile("ValLam_1"));
    EXPECT_TRUE(visibile("ValLam_2"));
    EXPECT_FALSE(visibile("SoglieLam"));
    EXPECT_EQ(testo("LabMP_1"), settings.LeggoTesto("MessaP", "LABLAMBDA.1"));
    // F6 opens the working chart only in zone mode; F7 the stored one, Esc closes it first.
    finestra->Form_KeyDown(Qt::Key_F7, Qt::NoModifier);
    EXPECT_TRUE(visibile("B_LamDef"));
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(visibile("B_LamDef"));
    EXPECT_TRUE(domande.isEmpty());
}

TEST_F(LambdaPage, ApplyInZoneModeSendsTheRecordsThenTheBlocks)
{
    apro(pagina::Lambda, VXA);
    const int prima = int(unit.received().size());
    scrivo("LabRPM_0", "1500");
    scrivo("T_LamSup_0", "650");
    finestra->Form_KeyDown(Qt::Key_F1, Qt::NoModifier);
    ASSERT_TRUE(fine());
    const QStringList f = ricevute(prima);
    ASSERT_EQ(f.size(), 19);
    EXPECT_EQ(f[0], "W0074000100");
    EXPECT_EQ(f[1], "W00270002012C");   // record 1 from its working value in zone mode
    EXPECT_TRUE(f[7].startsWith("W12060008")) << f[7].toStdString();
    EXPECT_EQ(f[8].left(13), "W1192001405DC");
    EXPECT_EQ(f[9].left(17), "W12140016028A0190");
    EXPECT_EQ(leggo(unit.liveMemory, 1192, 2), 1500);
    EXPECT_EQ(leggo(unit.liveMemory, 1214, 2), 650);
    EXPECT_EQ(memoria.ZoneGiri[0].Dato[1].trimmed(), "1500");
    EXPECT_FALSE(Rosso(w("LabRPM_0")));
}

TEST_F(LambdaPage, UntouchedValuesGoBackToTheUnitAsTheyCame)
{
    // Shown through a lossy scale (8-bit inputs and a 0-5 V probe for the thresholds, whole
    // steps per second for the speeds), each of these was rebuilt one or more counts off.
    tarature.Sonda_Lambda[0].DatoSalvato = 2;
    const std::vector<ValoreUnita> valori = {
        {27, 3126, 400, 300},    // threshold 1: 100 -> 401, 75 -> 301
        {25, 3124, 700, 700},    // threshold 2: 174 -> 698
        {90, 3154, 100, 500},    // speed: 10 -> 98, 2 -> 488
        {92, 3156, 50, 50},      // 20 -> 49
        {1214, 3360, 600, 400},  // upper cell threshold: 150 -> 602, 100 -> 401
        {1216, 3362, 400, 400},  // lower cell threshold
    };
    metto(valori);
    apro(pagina::Lambda, VXA);
    ApplicoInvariati(valori);
    // Stored as they are (F5) after a second opening.
    apro(pagina::Lambda, VXA);
    finestra->Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(fine());
    for (const ValoreUnita& v : valori)
        EXPECT_EQ(leggo(unit.eeprom, v.ee, 2), v.salvato) << v.ee;
}

// With the two-point pressure sensor the load limits show 1000 mbar each until its points are
// acquired, and never less than 100 mbar: rebuilt from that figure they went back as 0, or as 165.
TEST_F(LambdaPage, UntouchedLoadLimitsOfTheTwoPointSensorGoBackAsTheyCame)
{
    tarature.P1.Dato = 2;
    const std::vector<ValoreUnita> valori = {
        {1206, 3344, 100, 150}, {1208, 3346, 150, 150}, {1210, 3348, 300, 300}, {1212, 3350, 400, 400}};
    for (const auto& [punto380, punto1000] : {std::pair{-1.0, -1.0}, std::pair{300.0, 600.0}}) {
        tarature.MAP[0].Dato = tarature.MAP[0].DatoSalvato = punto380;
        tarature.MAP[1].Dato = tarature.MAP[1].DatoSalvato = punto1000;
        metto(valori);
        apro(pagina::Lambda, VXA);
        ApplicoInvariati(valori);
    }
}

TEST_F(LambdaPage, ARefusedRpmBlockKeepsTheRecordsAcknowledgedBefore)
{
    apro(pagina::Lambda, VXA);
    const int prima = int(unit.received().size());
    scrivo("LabTPS_0", "400");
    scrivo("LabRPM_0", "1500");
    unit.refuseAt(prima + 8);
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    settle();
    EXPECT_EQ(ricevute(prima).size(), 9);
    EXPECT_EQ(memoria.ZoneTPS[0].Dato[1].trimmed(), "400");
    EXPECT_EQ(memoria.ZoneGiri[0].Dato[1].trimmed(), "1000");
    EXPECT_TRUE(Rosso(w("LabRPM_0")));
    EXPECT_TRUE(finestra->isEnabled());
}

TEST_F(LambdaPage, StoreWritesTheSharedWordOfRecordsFourAndThreeTwice)
{
    metto(unit.liveMemory, 74, 1, 0xFF);   // two fixed thresholds: no tables
    apro(pagina::Lambda, VXA);
    const int prima = int(unit.received().size());
    scrivo("ValLam_4", "18");
    scrivo("ValLam_3", "5");
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    const QStringList f = ricevute(prima);
    ASSERT_EQ(f.size(), 14);
    EXPECT_EQ(f[0], "W00740001FF");
    EXPECT_EQ(f[1], "S33520002FFFF");
    EXPECT_EQ(f[7], "S316600021205");
    EXPECT_EQ(f[9], "S316600021205");
    EXPECT_EQ(quint8(unit.eeprom[3166]), 18);
    EXPECT_EQ(quint8(unit.eeprom[3167]), 5);
    EXPECT_EQ(testo("LamDef_3").trimmed(), "5");
    EXPECT_EQ(memoria.Lambda[4].Dato[0].trimmed(), "18");
}

// Leaving compares what the mode makes the page's own: the zone tables in zone mode, and
// only the two thresholds with the fixed mode stored.
TEST_F(LambdaPage, LeavingAsksAboutTheModesValuesAndRestoresTheStoredTables)
{
    apro(pagina::Lambda, VXA);
    scrivo("T_LamSup_3", "650");
    risposte = {RispostaNo};
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(domande, QStringList{settings.LeggoTesto("MessaP", "SEGNALAZIONE_1")});
    EXPECT_FALSE(finestra->Chiusa());

    // Applied, the unit works with a cell that is not the stored one: Yes puts the stored
    // records and tables back (the 19 frames of F2) and the window closes.
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.liveMemory, 1214 + 4 * 3, 2), 650);
    domande.clear();
    const int prima = int(unit.received().size());
    risposte = {RispostaSi};
    finestra->Esci_Click();
    EXPECT_EQ(domande, QStringList{settings.LeggoTesto("MessaP", "SEGNALAZIONE_2")});
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima).size(), 19);
    EXPECT_EQ(leggo(unit.liveMemory, 1214 + 4 * 3, 2), 600);
    EXPECT_TRUE(finestra->Chiusa());

    // A zone cell whose working value differs from the stored one counts only in the zones
    // mode the unit has stored, whatever mode the list shows: the fixed mode stored and
    // working asks nothing; the zones mode with the fixed one picked and not applied asks
    // about the edit and then about the zone cell.
    const QString modificati = settings.LeggoTesto("MessaP", "SEGNALAZIONE_1");
    const QString nonSalvati = settings.LeggoTesto("MessaP", "SEGNALAZIONE_2");
    const struct {
        int modoUnita;   // the mode byte, working and stored
        int modoLista;   // the list's choice on leaving (-1: as read)
        QStringList attese;
    } casi[] = {{0xFF, -1, {}}, {0, 1, {modificati, nonSalvati}}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.modoUnita);
        metto(unit.liveMemory, 74, 1, c.modoUnita);
        metto(unit.eeprom, 3352, 1, c.modoUnita);
        metto(unit.liveMemory, 1214, 2, 650);
        apro(pagina::Lambda, VXA);
        if (c.modoLista >= 0) {
            pagina().ScelgoMAP()->setCurrentIndex(c.modoLista);
            pagina().ScelgoMAP_Click();
        }
        domande.clear();
        risposte = {RispostaSi, RispostaNo};
        finestra->Esci_Click();
        EXPECT_EQ(domande, c.attese);
        EXPECT_EQ(finestra->Chiusa(), c.attese.isEmpty());
    }
}

TEST_F(LambdaPage, CheckCases)
{
    struct Caso {
        int modo;
        const char* box;
        const char* valore;
        const char* fallisce;  // nullptr: passes
    } casi[] = {
        {-1, nullptr, nullptr, "ScelgoMAP"},
        {1, "ValLam_1", "700", nullptr},          // equal thresholds pass
        {1, "ValLam_1", "701", "ValLam_1"},
        {1, "ValLam_2", "1024", "ValLam_2"},
        {0, "T_LamInf_5", "600", nullptr},
        {0, "T_LamInf_5", "601", "T_LamInf_5"},
        {0, "T_LamSup_7", "1024", "T_LamSup_7"},
        {0, "LabTPS_0", "700", "LabTPS_1"},
        {0, "LabRPM_6", "5500", "LabRPM_5"},
        {0, "LabRPM_0", "12000", "LabRPM_1"},
        {0, "ValLam_3", "2", "ValLam_3"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.box ? c.box : "mode") + "=" + (c.valore ? c.valore : ""));
        apro(pagina::Lambda, VXA);
        pagina().ScelgoMAP()->setCurrentIndex(c.modo);
        pagina().ScelgoMAP_Click();
        if (c.box)
            scrivo(QString::fromLatin1(c.box), QString::fromLatin1(c.valore));
        const auto esito = pagina().Controllo();
        if (!c.fallisce) {
            EXPECT_TRUE(esito.ok);
            continue;
        }
        EXPECT_FALSE(esito.ok);
        EXPECT_EQ(esito.controllo ? esito.controllo->objectName() : QString(), QString::fromLatin1(c.fallisce));
        // A zone value failing shows the chart so its box can take the focus.
        const QString nome = QString::fromLatin1(c.fallisce);
        if (c.modo == 0 && !nome.startsWith("ValLam")) {
            EXPECT_TRUE(pagina().B_Lam()->isVisibleTo(finestra.get()));
        }
    }
}

// The bottom rpm limit has no range of its own, only its neighbour above; the keys refuse a
// minus but a paste brings one in, and it went out in two's complement (-100 rpm as 65436).
TEST_F(LambdaPage, APastedNegativeBottomRpmLimitIsRefused)
{
    apro(pagina::Lambda, VXA);
    auto* box = w<CasellaValore>(QStringLiteral("LabRPM_0"));
    incollo(box, QStringLiteral("-100"));
    const auto esito = pagina().Controllo();
    EXPECT_FALSE(esito.ok);
    EXPECT_EQ(esito.controllo, box);
    const int prima = int(unit.received().size());
    finestra->Form_KeyDown(Qt::Key_F1, Qt::NoModifier);
    ASSERT_TRUE(fine());
    EXPECT_TRUE(ricevute(prima).isEmpty()) << ricevute(prima).join(u' ').toStdString();
    EXPECT_EQ(leggo(unit.liveMemory, 1192, 2), 1000);
}

TEST_F(LambdaPage, ZoneChartGeometryAndDrawing)
{
    MemoriaCentralina m;
    for (int j = 0; j < 7; ++j)
        m.ZoneGiri[j].Dato[0] = QString::number(1000 * (j + 1));
    for (int j = 0; j < 4; ++j)
        m.ZoneTPS[j].Dato[0] = QString::number(200 * (j + 1));
    m.Minimo[2].Dato[0] = "0";
    m.SoglieLam[0].Dato[1] = "3000";   // idle rpm on limit B2: ends on the line of zones 2 and 3
    m.SoglieLam[0].Dato[0] = "300";    // idle load: zone 1, half way
    m.SoglieLam[4].Dato[0] = "1023";   // exit load at the top of the axis
    m.SoglieLam[4].Dato[1] = "7500";
    m.SoglieLam[2].Dato[0] = "500";
    m.SoglieLam[2].Dato[1] = "6000";
    const ZoneGrafico z = CalcoloZone(m);
    EXPECT_EQ(z.minimo, QRect(1080, 4440 - 1260, 3240, 1260));
    EXPECT_EQ(z.uscitaPC.height(), 15);
    EXPECT_EQ(z.uscitaPC.right() + 1, 9735);
    EXPECT_EQ(z.entrataPC, QRect(1080 + 1080 * 6, 240, 9735 - 7560, 4215 - 2100));   // 6000 on limit B5
    EXPECT_EQ(CheZonaGiri(m, 3000).indice, 2);
    EXPECT_EQ(CheZonaMAP(m, 2000).alto, 1023);

    // Equal limits and values beyond an axis draw without failing, inside the plot.
    for (int j = 0; j < 7; ++j)
        m.ZoneGiri[j].Dato[0] = "0";
    m.SoglieLam[0].Dato[1] = "0";
    m.SoglieLam[4].Dato[1] = "20000";
    m.SoglieLam[2].Dato[0] = "5000";
    const ZoneGrafico b = CalcoloZone(m);
    for (const QRect& r : {b.minimo, b.uscitaPC, b.entrataPC}) {
        EXPECT_GE(r.width(), 0);
        EXPECT_GE(r.height(), 0);
        EXPECT_GE(r.left(), 1080);
        EXPECT_LE(r.left() + r.width(), 9735);
    }

    // Drawn: the idle zone green, the entry zone red, the grid over the grey background.
    GraficoLambda g(true);
    g.Zone(z, "min", "pc");
    const QImage img = g.grab().toImage();
    auto px = [](int twips) { return GraficoLambda::Px(twips); };
    EXPECT_EQ(img.pixelColor(px(1500), px(4300)), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(px(9000), px(500)), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(px(1080), px(2000)), QColor(0, 0, 192));   // a vertical grid line, redrawn on the box
    EXPECT_EQ(img.pixelColor(px(600), px(2000)), QColor(192, 192, 192));
    EXPECT_EQ(g.ZonaPC()->toolTip(), g.ZonadPC()->toolTip());
}

// On a dark or a high-contrast desktop the page's own colours keep a text that reads on them:
// the white and the red boxes (dimmed when disabled), the mode list marked red, the captions
// on the grey chart.
TEST_F(LambdaPage, OnADarkDesktopTheMarkedBoxesAndTheChartCaptionsStayReadable)
{
    for (const auto& [tema, palette] : test::TemiScuri()) {
        SCOPED_TRACE(tema);
        test::PaletteDesktop desktop(palette);
        apro(pagina::Lambda, VXA);
        scrivo("LabRPM_0", "1500");
        pagina().ScelgoMAP()->setCurrentIndex(1);
        emit pagina().ScelgoMAP()->activated(1);
        for (const char* nome : {"LabRPM_0", "T_LamSup_0", "ScelgoMAP"}) {
            QWidget* c = w(QString::fromLatin1(nome));
            EXPECT_GE(test::ContrastoTesto(c), 4.5) << nome << (Rosso(c) ? " red" : " white");
            // Disabled, dimmed as on the light theme, yet not vanished.
            c->setEnabled(false);
            EXPECT_GE(test::ContrastoTesto(c), 1.8) << nome << " disabled";
            c->setEnabled(true);
        }
        EXPECT_TRUE(Rosso(w("LabRPM_0")));
        EXPECT_TRUE(Rosso(w("ScelgoMAP")));
        for (const char* grafico : {"B_Lam", "B_LamDef"}) {
            QWidget* g = w(QString::fromLatin1(grafico));
            // A caption stands on the chart's grey; a stored value fills its own black.
            for (QLabel* l : g->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                EXPECT_GE(l->autoFillBackground() ? test::ContrastoTesto(l)
                                                  : Contrasto(g->palette().color(QPalette::Window),
                                                              l->palette().color(QPalette::WindowText)),
                          4.5)
                    << l->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace torvex
