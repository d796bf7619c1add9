// The cut-off page end to end through the simulated unit: its opening read, the reset tables
// by rpm zone with their cell editing, the live throttle poll, apply and store per edition,
// the check that opens the table on a bad cell, and the restore on leaving.
#include "tuning/GrigliaTabella.h"
#include "tuning/ListaScelta.h"
#include "tuning/PaginaCutOff.h"
#include "tuning/TuningFixture.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

namespace torvex {
namespace {

using test::eeZona;
using test::en;
using test::ramZona;
using test::TuningFixture;
using test::vxa;

// Unit addresses of the thirteen cut-off parameters: EEPROM, working memory, bytes.
struct Indirizzi {
    int ee, ram, nByte;
};
constexpr Indirizzi Parametri[13] = {{3138, 43, 2},  {3140, 45, 2},  {3100, 75, 1},  {3092, 12, 2}, {3094, 14, 2},
                                     {3252, 84, 2},  {3250, 80, 2},  {3169, 136, 1}, {3258, 170, 2}, {3178, 200, 2},
                                     {3168, 53, 1},  {3268, 229, 1}, {3210, 235, 2}};

class CutOffPage : public TuningFixture {
protected:
    void SetUp() override
    {
        TuningFixture::SetUp();
        // Working / stored raw values of the thirteen parameters.
        const int lavoro[13] = {1800, 1400, 0, 200, 300, 100, 50, 255, 100, 300, 0, 20, 10};
        const int salvato[13] = {1700, 1300, 0, 200, 300, 100, 50, 0, 100, 250, 0, 20, 10};
        for (int k = 0; k < 13; ++k) {
            metto(unit.liveMemory, Parametri[k].ram, Parametri[k].nByte, lavoro[k]);
            metto(unit.eeprom, Parametri[k].ee, Parametri[k].nByte, salvato[k]);
        }
        // Reset table: working 10 + zone, stored 30 + zone; zones from 500 rpm every 350, the top one 6000.
        for (int i = 0; i < 16; ++i) {
            unit.liveMemory[1374 + i] = char(10 + i);
            unit.eeprom[176 + i] = char(30 + i);
            const int giri = i == 15 ? 6000 : 500 + 350 * i;
            metto(unit.liveMemory, ramZona(i), 2, giri);
            metto(unit.eeprom, eeZona(i), 2, giri);
        }
        memoria.Minimo[1].Dato[0] = QStringLiteral("     800");
        const std::pair<int, int> campi[13] = {{0, 8000}, {0, 8000}, {0, 1},   {0, 1000}, {0, 1000}, {1, 100}, {1, 100},
                                               {0, 1},    {1, 100},  {0, 1000}, {0, 1},   {1, 100},  {0, 65535}};
        for (int k = 0; k < 13; ++k)
            limiti(104 + k, campi[k].first, campi[k].second);
        for (int i = 0; i < 16; ++i)
            limiti(117 + i, 0, 100);
        tarature.P1.Dato = 0;  // manifold pressure: raw * 121 / 50 + 93 mbar
    }

    PaginaCutOff& pagina() const { return *static_cast<PaginaCutOff*>(finestra->Pagina()); }
    GrigliaTabella& tabella() const { return *pagina().Giri_ResCO(); }

    // Types into the current cell of the working table and leaves the cell.
    void cella(int riga, const char* tasti)
    {
        GrigliaTabella& g = tabella();
        g.setFocus();
        g.setCurrentCell(riga, 2);
        QTest::keyClick(&g, Qt::Key_Space);
        QTest::keyClicks(&g, QString::fromLatin1(tasti));
        g.LascioCella();
    }

    QStringList zone(int riga) const
    {
        return {tabella().Testo(riga, 0).trimmed(), tabella().Testo(riga, 1).trimmed(),
                tabella().Testo(riga, 2).trimmed()};
    }
};

TEST_F(CutOffPage, OpeningReadAsksEveryRecordStoredThenWorkingAndFillsThePage)
{
    const int prima = int(unit.received().size());
    apro(pagina::CutOff, vxa());
    QStringList attese;
    auto coppia = [&](const char* lettera, int ee, int ram, int n) {
        attese << QStringLiteral("%1%2%3").arg(QLatin1String(lettera)).arg(ee, 4, 10, QChar(u'0')).arg(n, 4, 10, QChar(u'0'))
               << QStringLiteral("R%1%2").arg(ram, 4, 10, QChar(u'0')).arg(n, 4, 10, QChar(u'0'));
    };
    for (const Indirizzi& p : Parametri)
        coppia("O", p.ee, p.ram, p.nByte);
    for (int i = 0; i < 16; ++i)
        coppia("L", 176 + i, 1374 + i, 1);
    for (int i = 0; i < 16; ++i)
        coppia(i == 15 ? "O" : "L", eeZona(i), ramZona(i), 2);
    ASSERT_EQ(attese.size(), 90);
    EXPECT_EQ(ricevute(prima), attese);

    const std::pair<const char*, const char*> mostrati[] = {
        {"ValCut_0", "    1800"}, {"CutDef_0", "    1700"}, {"ValCut_3", "     577"}, {"CutDef_4", "     819"},
        {"ValCut_5", "      10"}, {"ValCut_12", "     5.0"}, {"CutDef_9", "     250"}, {"ValCut_11", "      20"},
    };
    for (const auto& [nome, valore] : mostrati)
        EXPECT_EQ(testo(nome), valore) << nome;
    EXPECT_EQ(pagina().SogliaTM()->currentIndex(), 0);
    EXPECT_EQ(testo("CutDef_2"), settings.LeggoTesto("CANALI", "MAP"));
    EXPECT_EQ(testo("UmiDef_233"), "mbar");
    EXPECT_EQ(testo("LabMP_233"), settings.LeggoTesto("MessaP", "LABCO.7"));
    // Cut-off type: working 1 shows rows 8 and 9; stored 0 hides their stored side.
    EXPECT_EQ(pagina().TipoCutOff()->currentIndex(), 1);
    EXPECT_TRUE(w("ValCut_8")->isVisibleTo(finestra.get()));
    EXPECT_FALSE(w("CutDef_8")->isVisibleTo(finestra.get()));
    EXPECT_EQ(testo("CutDef_7"), settings.LeggoTesto("TIPOCO", "TIPO.0"));
    // Step correction byte 0 means the table is in use: both table buttons shown.
    EXPECT_EQ(pagina().StepCut()->currentIndex(), 1);
    EXPECT_TRUE(w("ResetCO")->isVisibleTo(finestra.get()));
    EXPECT_TRUE(w("ResetCODef")->isVisibleTo(finestra.get()));
    // The entry speed is bound by the exit speed read, as the exit by the entry.
    EXPECT_EQ(w("ValCut_0")->toolTip(), "1400 - 8000");
    EXPECT_EQ(w("ValCut_1")->toolTip(), "800 - 1800");
    EXPECT_EQ(memoria.CutOff[1].LimiteMax, 1800);

    // Working table: the zones from the one holding 1400 rpm up, with the working values;
    // the stored twin from the stored 1300 rpm, with the stored values.
    ASSERT_EQ(tabella().Righe(), 15);
    EXPECT_EQ(zone(1), (QStringList{"1200", "1550", "12"}));
    EXPECT_EQ(zone(14), (QStringList{"6000", "--------", "25"}));
    EXPECT_EQ(tabella().Testo(0, 2), settings.LeggoTesto("MessaP", "RESCO.2"));
    ASSERT_EQ(pagina().Giri_ResCODef()->Righe(), 15);
    EXPECT_EQ(pagina().Giri_ResCODef()->Testo(1, 2).trimmed(), "32");
    EXPECT_FALSE(tabella().isVisibleTo(finestra.get()));
    EXPECT_TRUE(finestra->LeggoTPS.isActive());
    EXPECT_EQ(finestra->LeggoTPS.interval(), 3000);
}

TEST_F(CutOffPage, EditionsShowTheirRowsAndTableLayouts)
{
    struct Caso {
        Edizione edizione;
        bool riga6;
        int righeTabella;
    } casi[] = {{{}, false, 4}, {vxa(), true, 15}, {en(), true, 15}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.righeTabella + 100 * c.edizione.VersioneEN);
        apro(pagina::CutOff, c.edizione);
        for (const char* nome : {"ValCut_6", "TipoCutOff", "ValCut_9", "ValCut_12", "LabMP_243"})
            EXPECT_EQ(w(nome)->isVisibleTo(finestra.get()), c.riga6) << nome;
        EXPECT_EQ(tabella().Righe(), c.righeTabella);
        const QString primo = c.edizione.VersioneEN ? settings.LeggoTesto("CANALI", "TPS")
                                                    : settings.LeggoTesto("CANALI", "MAP");
        EXPECT_EQ(pagina().SogliaTM()->itemText(0), primo);
    }
    // Base edition: three fixed ranges, each with the value of the zone its boundary falls in.
    apro(pagina::CutOff);
    EXPECT_EQ(zone(1), (QStringList{"--------", "2000", "14"}));
    EXPECT_EQ(zone(3), (QStringList{"4000", "--------", "20"}));
    // A reference speed above the top zone leaves the heading only.
    apro(pagina::CutOff, vxa());
    scrivo("ValCut_0", "7500");
    scrivo("ValCut_1", "7000");
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    EXPECT_TRUE(tabella().isVisibleTo(finestra.get()));
    EXPECT_EQ(tabella().Righe(), 1);
}

TEST_F(CutOffPage, CellEditingWritesTheEditedValueOfTheZoneTheRowShows)
{
    apro(pagina::CutOff, vxa());
    finestra->show();
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    ASSERT_TRUE(tabella().isVisibleTo(finestra.get()));
    cella(1, "45");
    EXPECT_EQ(tabella().Testo(1, 2), "      45");
    EXPECT_EQ(memoria.GiriResCO[2].Dato[2], "      45");
    cella(14, "123456789");  // the ninth digit does not fit
    EXPECT_EQ(memoria.GiriResCO[15].Dato[2], "12345678");
    cella(4, "-1.5");        // whole and never negative: no sign, no point
    EXPECT_EQ(tabella().Testo(4, 2).trimmed(), "15");
    // The rpm columns take no typing; Enter moves along the row.
    tabella().setCurrentCell(2, 0);
    QTest::keyClicks(&tabella(), "77");
    EXPECT_EQ(tabella().Testo(2, 0).trimmed(), "1550");
    QTest::keyClick(&tabella(), Qt::Key_Return);
    EXPECT_EQ(tabella().currentColumn(), 1);
    // Esc closes the tables first; the table reopens from the edited values.
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(tabella().isVisibleTo(finestra.get()));
    EXPECT_FALSE(finestra->Chiusa());
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    EXPECT_EQ(tabella().Testo(1, 2), "      45");

    // A cell out of its range: the check opens the table on it and nothing is sent.
    cella(3, "200");
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    const int prima = int(unit.received().size());
    finestra->Applica_Click(0);
    EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLCUTOFF"));
    EXPECT_TRUE(tabella().isVisibleTo(finestra.get()));
    EXPECT_EQ(tabella().currentRow(), 3);
    EXPECT_EQ(tabella().currentColumn(), 2);
    EXPECT_EQ(finestra->focusWidget(), &tabella());
    settle(50);
    EXPECT_EQ(int(unit.received().size()), prima);
}

TEST_F(CutOffPage, BaseEditionSendsEachRowToTheZoneItShows)
{
    // One zone from 1500 to 5000 rpm spans both fixed boundaries: the rows show zones 1, 2 and 3,
    // and an edit in any of them must reach that zone.
    for (int i = 0; i < 16; ++i) {
        const int giri = i < 2 ? 500 + 1000 * i : 4000 + 500 * i;
        metto(unit.liveMemory, ramZona(i), 2, giri);
        metto(unit.eeprom, eeZona(i), 2, giri);
    }
    apro(pagina::CutOff);
    finestra->show();
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    ASSERT_EQ(tabella().Righe(), 4);
    EXPECT_EQ(zone(2), (QStringList{"4000", "--------", "12"}));
    cella(2, "50");
    cella(3, "60");
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    EXPECT_EQ(zone(2)[2], "50");
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(quint8(unit.liveMemory[1374 + i]), i < 2 ? 11 : i == 2 ? 50 : 60) << i;
    // All of it applied: leaving asks only about the stored values, not about unapplied edits.
    finestra->Esci_Click();
    EXPECT_EQ(domande, QStringList{settings.LeggoTesto("MessaP", "SEGNALAZIONE_2")});
}

TEST_F(CutOffPage, WorkingAndStoredTablesOpenSideBySide)
{
    // The stored twin, pulled in from the window's right edge, must not cover the working
    // table's value column, whichever of the two opens first.
    apro(pagina::CutOff, vxa());
    finestra->show();
    for (const auto& [primo, secondo] : {std::pair{Qt::Key_F6, Qt::Key_F7}, std::pair{Qt::Key_F7, Qt::Key_F6}}) {
        finestra->Form_KeyDown(primo, Qt::NoModifier);
        finestra->Form_KeyDown(secondo, Qt::NoModifier);
        GrigliaTabella* salvato = pagina().Giri_ResCODef();
        ASSERT_TRUE(tabella().isVisible() && salvato->isVisible());
        EXPECT_FALSE(tabella().geometry().intersects(salvato->geometry())) << primo - Qt::Key_F1 + 1;
        EXPECT_TRUE(finestra->rect().contains(salvato->geometry()));
        finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    }
}

TEST_F(CutOffPage, ChecksRefuseTheFirstBadValueInTheirOrder)
{
    struct Caso {
        std::vector<std::pair<const char*, const char*>> valori;
        const char* fallito;  // "" passes
    } casi[] = {
        {{}, ""},
        {{{"ValCut_1", "1900"}}, "ValCut_0"},            // exit speed above entry speed
        {{{"ValCut_1", "700"}}, "ValCut_1"},             // below the idle exit speed
        {{{"ValCut_4", "577"}}, "ValCut_4"},             // exit threshold must exceed entry by one
        {{{"ValCut_6", "0"}}, "ValCut_6"},               // VXA only
        {{{"ValCut_12", "40000"}}, "ValCut_12"},         // 80000 does not fit two bytes
        {{{"ValCut_12", "7.25"}}, "ValCut_12"},          // no whole number of half seconds
        {{{"ValCut_12", "7.5"}}, ""},
        {{{"ValCut_12", "30000"}}, ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.fallito);
        apro(pagina::CutOff, vxa());
        for (const auto& [nome, valore] : c.valori)
            scrivo(nome, valore);
        const int prima = int(unit.received().size());
        finestra->Applica_Click(0);
        if (*c.fallito) {
            EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLCUTOFF"));
            EXPECT_EQ(link.OperazioneInCorso, -1);
            settle(30);
            EXPECT_EQ(int(unit.received().size()), prima);
        } else {
            ASSERT_TRUE(fine());
            EXPECT_EQ(ricevute(prima).size(), 14);
        }
    }
    // The seconds go out doubled.
    EXPECT_EQ(leggo(unit.liveMemory, 235, 2), 60000);
    // The base edition does not test row 6 (its frame carries the stored value).
    apro(pagina::CutOff);
    scrivo("ValCut_6", "0");
    finestra->Applica_Click(0);
    EXPECT_TRUE(finestra->Segnalazione()->text().isEmpty());
    ASSERT_TRUE(fine());
    // The EN edition shows row 12 without testing its range, but 7.25 s would still reach the
    // unit as 15 half seconds.
    apro(pagina::CutOff, en());
    scrivo("ValCut_12", "7.25");
    const PaginaMessaP::Esito esito = pagina().Controllo();
    EXPECT_FALSE(esito.ok);
    EXPECT_EQ(esito.controllo, w<QWidget>(QStringLiteral("ValCut_12")));
}

TEST_F(CutOffPage, StoreSendsEachValueToWorkingMemoryAndEepromAndTheTableAsOneBlock)
{
    apro(pagina::CutOff, vxa());
    finestra->show();
    scrivo("ValCut_0", "3500");
    scrivo("ValCut_1", "3400");
    // The table now starts at the zone holding 3400 rpm: nine rows, cells 8 to 15.
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    ASSERT_EQ(tabella().Righe(), 9);
    cella(1, "50");
    const int prima = int(unit.received().size());
    finestra->Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
    EXPECT_FALSE(tabella().isVisibleTo(finestra.get()));
    ASSERT_TRUE(fine());
    const QString tabellaDati = QStringLiteral("1E1F202122232425") + QStringLiteral("3213141516171819");
    // The untouched speeds (unit values 100, 50, 100, shown 10, 20, 10) go as they came.
    EXPECT_EQ(ricevute(prima),
              (QStringList{"W004300020DAC", "S313800020DAC", "W004500020D48", "S314000020D48", "W0075000100",
                           "S3100000200FF", "W0012000200C8", "S3092000200C8", "W00140002012C", "S30940002012C",
                           "W008400020064", "S325200020064", "W008000020032", "S325000020032", "W01360001FF",
                           "S3168000200FF", "W017000020064", "S325800020064", "W02000002012C", "S31780002012C",
                           "W0053000100", "S3168000200FF", "W0229000114", "S3268000214FF", "W02350002000A",
                           "S32100002000A", "W13740016" + tabellaDati, "I01760016" + tabellaDati}));
    EXPECT_EQ(quint8(unit.eeprom[176 + 8]), 50);
    EXPECT_EQ(quint8(unit.eeprom[176 + 7]), 37);
    EXPECT_EQ(leggo(unit.eeprom, 3168, 2), 0x00FF);
    EXPECT_EQ(memoria.GiriResCO[8].Dato[0].trimmed(), "50");
    EXPECT_EQ(memoria.GiriResCO[8].Dato[1].trimmed(), "50");
    EXPECT_EQ(testo("CutDef_0"), "    3500");
    EXPECT_EQ(testo("CutDef_7"), settings.LeggoTesto("TIPOCO", "TIPO.1"));
    EXPECT_TRUE(w("CutDef_8")->isVisibleTo(finestra.get()));
    EXPECT_EQ(pagina().Giri_ResCODef()->Righe(), 9);
    EXPECT_TRUE(finestra->LeggoTPS.isActive());
    // Everything the unit has now matches: leaving asks nothing.
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_TRUE(finestra->Chiusa());
}

TEST_F(CutOffPage, LivePollReadsTheThrottleThresholdsEveryThreeSecondsWhileTheWindowStaysUsable)
{
    ScopedBeepCounter beep;
    tarature.TPS[5].Dato = 1;  // calibrated throttle
    unit.liveMemory[75] = char(255);
    unit.eeprom[3100] = char(255);
    metto(unit.liveMemory, 12, 2, 1023);
    metto(unit.liveMemory, 14, 2, 512);
    apro(pagina::CutOff);
    EXPECT_FALSE(w("ValCut_3")->isVisibleTo(finestra.get()));
    EXPECT_TRUE(w("CutVis_3")->isVisibleTo(finestra.get()));
    EXPECT_EQ(testo("CutVis_3"), "     255");
    EXPECT_EQ(testo("CutVis_4"), "     128");
    EXPECT_EQ(testo("LabMP_233"), settings.LeggoTesto("MessaP", "LABCO.3"));

    metto(unit.liveMemory, 12, 2, 400);
    const int prima = int(unit.received().size());
    finestra->LeggoTPS_Timer();
    EXPECT_EQ(link.OperazioneInCorso, codice::LetturaTPS);
    EXPECT_TRUE(finestra->isEnabled());
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima), (QStringList{"R00120002", "R00140002"}));
    EXPECT_EQ(testo("CutVis_3"), "     100");
    EXPECT_EQ(testo("CutDef_3"), "     100");
    EXPECT_EQ(memoria.CutOff[3].Dato[0], memoria.CutOff[3].Dato[1]);
    EXPECT_TRUE(Rosso(w("LabTxt_2")));
    EXPECT_FALSE(Rosso(w("LabTxt_3")));

    // Apply leaves the live thresholds out and polls again afterwards.
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima + 2).size(), 12);
    EXPECT_TRUE(ricevute(prima + 2).filter(QRegularExpression("^W001[24]")).isEmpty());
    EXPECT_TRUE(finestra->LeggoTPS.isActive());

    // A silent unit stops the poll with the read time-out text.
    unit.setSilent(true);
    finestra->LeggoTPS_Timer();
    link.TimeOutComandi_Timer();
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("ERRORI", "ERRORE_18"));
    EXPECT_FALSE(finestra->LeggoTPS.isActive());
    EXPECT_EQ(beep.count(), 1);
    EXPECT_EQ(testo("CutVis_3"), "     100");
}

// Stored pressure thresholds with the throttle type working: the live throttle values are
// not taken for stored pressures, so writing the stored values puts the unit's own back.
TEST_F(CutOffPage, LivePollLeavesStoredPressureThresholdsAsStored)
{
    tarature.TPS[5].Dato = 1;
    unit.liveMemory[75] = char(255);
    apro(pagina::CutOff);
    const QString salvato = testo("CutDef_3");
    metto(unit.liveMemory, 12, 2, 1023);
    finestra->LeggoTPS_Timer();
    ASSERT_TRUE(fine());
    EXPECT_EQ(testo("CutVis_3"), "     255");
    EXPECT_EQ(testo("CutDef_3"), salvato);
    const int prima = int(unit.received().size());
    finestra->Applica_Click(1);
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima).filter(QRegularExpression("^W001[24]")),
              (QStringList{"W0012000200C8", "W00140002012C"}));
}

TEST_F(CutOffPage, PollSendsNothingForThePressureTypeOrAnUncalibratedThrottle)
{
    for (double calibrato : {1.0, 0.0}) {
        tarature.TPS[5].Dato = calibrato;
        unit.liveMemory[75] = char(calibrato != 0 ? 0 : 255);
        apro(pagina::CutOff);
        const int prima = int(unit.received().size());
        finestra->LeggoTPS_Timer();
        EXPECT_EQ(link.OperazioneInCorso, -1);
        settle(30);
        EXPECT_EQ(int(unit.received().size()), prima);
        EXPECT_TRUE(w("ValCut_3")->isVisibleTo(finestra.get()));
    }
}

TEST_F(CutOffPage, LeavingPutsBackEveryValueTheZonesAndTheTable)
{
    apro(pagina::CutOff, vxa());
    scrivo("ValCut_0", "2000");
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    const int prima = int(unit.received().size());
    risposte = {RispostaSi};
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(runUntil([this] { return finestra->Chiusa(); }));
    const QStringList inviate = ricevute(prima);
    ASSERT_EQ(inviate.size(), 30);
    EXPECT_EQ(inviate[0], "W004300020" + QStringLiteral("6A4"));
    EXPECT_EQ(inviate[13], "W02170002" + QStringLiteral("01F4"));
    EXPECT_EQ(inviate[28], "W00390002" + QStringLiteral("1770"));
    EXPECT_TRUE(inviate[29].startsWith("W13740016"));
    EXPECT_EQ(leggo(unit.liveMemory, 43, 2), 1700);
    EXPECT_EQ(quint8(unit.liveMemory[1374]), 30);
}

// The unit keeps the time of record 12 in half seconds. An odd count (7.5 s) the installer
// never touched must reach the unit as it is when the page is applied or stored.
TEST_F(CutOffPage, AnUntouchedHalfSecondTimeIsWrittenBackUnchanged)
{
    metto(unit.liveMemory, 235, 2, 15);
    metto(unit.eeprom, 3210, 2, 15);
    apro(pagina::CutOff, vxa());
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.liveMemory, 235, 2), 15);
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.eeprom, 3210, 2), 15);
}

// The rpm-table switch shares its EEPROM word with the cut-off type: a switch byte that is
// neither 00 nor FF (shown as "table not used") stays in both memories when only another
// value of the page is stored; switched, it takes the entry's own byte.
TEST_F(CutOffPage, AStoreKeepsTheTableSwitchByteTheUnitHolds)
{
    unit.liveMemory[53] = char(0x07);
    unit.eeprom[3168] = char(0x07);
    apro(pagina::CutOff, vxa());
    ASSERT_EQ(pagina().StepCut()->currentIndex(), 0);
    scrivo("ValCut_0", "3500");
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.eeprom, 3138, 2), 3500);
    EXPECT_EQ(quint8(unit.liveMemory[53]), 0x07);
    EXPECT_EQ(leggo(unit.eeprom, 3168, 2), 0x07FF);
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());

    apro(pagina::CutOff, vxa());
    pagina().StepCut()->Scelgo(1);
    pagina().StepCut()->Scelgo(0);
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(quint8(unit.liveMemory[53]), 0x07);
    EXPECT_EQ(leggo(unit.eeprom, 3168, 2), 0x07FF);
    pagina().StepCut()->Scelgo(1);
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(quint8(unit.liveMemory[53]), 0x00);
    EXPECT_EQ(leggo(unit.eeprom, 3168, 2), 0x00FF);
}

TEST_F(CutOffPage, UntouchedThrottleThresholdsAreWrittenBackUnchanged)
{
    // On 8-bit inputs 400, 512 and 600 show 100, 128 and 150: rebuilt they were 401, 514, 602.
    const std::vector<ValoreUnita> valori = {{Parametri[3].ram, Parametri[3].ee, 400, 512},
                                             {Parametri[4].ram, Parametri[4].ee, 512, 600}};
    unit.liveMemory[75] = char(255);  // the throttle type, on an uncalibrated throttle
    unit.eeprom[3100] = char(255);
    metto(valori);
    apro(pagina::CutOff);
    ApplicoInvariati(valori);

    // Shown as pressures (200 and 300 show 577 and 819 mbar), the same figures typed after a
    // switch to the throttle type are throttle values, sent as typed on 10-bit inputs.
    risoluzione.Risoluzione10Bit = true;
    unit.liveMemory[75] = char(0);
    metto(unit.liveMemory, 12, 2, 200);
    metto(unit.liveMemory, 14, 2, 300);
    apro(pagina::CutOff);
    pagina().SogliaTM()->Scelgo(1);
    scrivo("ValCut_3", "577");
    scrivo("ValCut_4", "819");
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.liveMemory, 12, 2), 577);
    EXPECT_EQ(leggo(unit.liveMemory, 14, 2), 819);
}

// The cut-off type hides the self-adaptation speed and the rpm delta, and the check skips
// them; a minus pasted there before the switch (the keys type none) went out in two's
// complement (-100 rpm as 65436, -100 steps/s as the period FFF6).
TEST_F(CutOffPage, APastedNegativeValueThatTheCutOffTypeHidesIsRefused)
{
    struct Caso {
        const char* nome;
        int ram, lavoro;
    } casi[] = {{"ValCut_8", 170, 100}, {"ValCut_9", 200, 300}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.liveMemory[136] = char(255);
        apro(pagina::CutOff, vxa());
        ASSERT_EQ(pagina().TipoCutOff()->currentIndex(), 1);
        auto* box = w<CasellaValore>(QString::fromLatin1(c.nome));
        const QString letto = box->text();
        incollo(box, QStringLiteral("-100"));
        pagina().TipoCutOff()->Scelgo(0);
        ASSERT_FALSE(box->isVisibleTo(finestra.get()));
        rifiutoSenzaInvio([&] { finestra->Applica_Click(0); }, QStringLiteral("CTRLCUTOFF"));
        EXPECT_EQ(leggo(unit.liveMemory, c.ram, 2), c.lavoro);
        // The value the unit gave, left in the hidden box, still goes back as it came.
        scrivo(QString::fromLatin1(c.nome), letto);
        finestra->Applica_Click(0);
        ASSERT_TRUE(fine());
        EXPECT_EQ(leggo(unit.liveMemory, c.ram, 2), c.lavoro);
        EXPECT_EQ(quint8(unit.liveMemory[136]), 0);
    }
}

} // namespace
} // namespace torvex
