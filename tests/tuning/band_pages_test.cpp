// The transients and releases pages end to end through the simulated unit: the opening
// read per edition, the band tables and their chained limits, the checks, apply, store,
// the frame of the band the engine runs in, and the restore on leaving.
#include "tuning/GrigliaTabella.h"
#include "tuning/ListaScelta.h"
#include "tuning/PaginaRilasci.h"
#include "tuning/PaginaTransitori.h"
#include "tuning/TuningFixture.h"

#include <QApplication>
#include <QTest>

namespace torvex {
namespace {

using test::TuningFixture;

Edizione vxa()
{
    Edizione e;
    e.VersioneVXA = true;
    return e;
}

Edizione en()
{
    Edizione e;
    e.VersioneEN = true;
    return e;
}

QString hex4(int v)
{
    return QStringLiteral("%1").arg(v, 4, 16, QChar(u'0')).toUpper();
}

class BandPages : public TuningFixture {
protected:
    void SetUp() override
    {
        TuningFixture::SetUp();
        // Limits as a decoded unit gives them.
        const std::pair<double, double> singoli[7] = {{0, 1}, {0, 65535}, {0, 130}, {0, 65535},
                                                      {0, 65535}, {0, 1}, {0, 1023}};
        for (int k = 0; k < 7; ++k)
            limiti(200 + k, singoli[k].first, singoli[k].second);
        limiti(231, 0, 1);
        limiti(232, 0, 65535);
        const double minimi[6] = {0, 0, 5, 0, 0, 0};
        const double trans[6] = {10000, 10000, 9999, 65535, 65535, 255};
        const double ril[6] = {10000, 10000, 9999, 130, 65535, 125};
        for (int z = 0; z < 4; ++z)
            for (int c = 0; c < 6; ++c) {
                limiti(207 + 6 * z + c, minimi[c], trans[c]);
                limiti(233 + 6 * z + c, minimi[c], ril[c]);
            }

        // Transients on, working and stored; pump type 0 working, 1 stored.
        unit.eeprom[3077] = char(1);  // a throttle calibration on record
        const int ram[7] = {152, 153, 177, 202, 232, 223, 185};
        const int ee[7] = {3598, 3662, 3262, 3658, 3270, 3652, 3660};
        const int n[7] = {1, 2, 2, 2, 2, 1, 2};
        const int lavoro[7] = {0, 500, 10, 30, 100, 0, 512};
        const int salvato[7] = {0, 400, 20, 25, 90, 255, 1023};
        for (int k = 0; k < 7; ++k) {
            metto(unit.liveMemory, ram[k], n[k], lavoro[k]);
            metto(unit.eeprom, ee[k], n[k], salvato[k]);
        }
        for (int i = 0; i < 5; ++i) {
            metto(unit.liveMemory, 142 + 2 * i, 2, 1000 * (i + 1));
            metto(unit.eeprom, 3584 + 2 * i, 2, i == 4 ? 6000 : 1000 * (i + 1));
        }
        for (int z = 0; z < 4; ++z) {
            metto(unit.eeprom, 3600 + 2 * z, 2, 50 + 10 * z);
            metto(unit.eeprom, 3616 + 2 * z, 2, 100 * (z + 1));
            metto(unit.eeprom, 3632 + 2 * z, 2, 11 + z);
        }
        const int pompata[4] = {16, 0, 1, 200};
        for (int z = 0; z < 4; ++z)
            unit.eeprom[3640 + z] = char(pompata[z]);

        // Releases on; breakpoints 1500 .. 5500.
        unit.eeprom[3726] = char(0);
        metto(unit.liveMemory, 165, 2, 300);
        metto(unit.eeprom, 3724, 2, 300);
        for (int i = 0; i < 5; ++i) {
            metto(unit.liveMemory, 155 + 2 * i, 2, 1500 + 1000 * i);
            metto(unit.eeprom, 3712 + 2 * i, 2, 1500 + 1000 * i);
        }
        const int periodi[4] = {10, 20, 40, 50};
        const int ultima[4] = {0, 255, 200, 246};
        for (int z = 0; z < 4; ++z) {
            metto(unit.eeprom, 3728 + 2 * z, 2, 40 + 10 * z);
            metto(unit.eeprom, 3752 + 2 * z, 2, periodi[z]);
            metto(unit.eeprom, 3760 + 2 * z, 2, 7 + z);
            unit.eeprom[3768 + z] = char(ultima[z]);
        }
    }

    PaginaTransitori& trans() const { return *static_cast<PaginaTransitori*>(finestra->Pagina()); }
    PaginaRilasci& ril() const { return *static_cast<PaginaRilasci*>(finestra->Pagina()); }
    GrigliaTabella& tabella() const { return *w<GrigliaTabella>("TransitT"); }
    GrigliaTabella& tabellaDef() const { return *w<GrigliaTabella>("TransitTDef"); }
    bool visibile(const char* nome) const { return w(nome)->isVisibleTo(finestra.get()); }

    // The cells of one grid row, trimmed.
    static QStringList riga(const GrigliaTabella& g, int r)
    {
        QStringList l;
        for (int c = 1; c <= 4; ++c)
            l << g.Testo(r, c).trimmed();
        return l;
    }

    // Types into a cell of the working table and leaves it, as the installer does.
    void cella(int r, int c, const QString& tasti)
    {
        GrigliaTabella& g = tabella();
        g.setFocus();
        g.setCurrentCell(r, c);
        QTest::keyClick(&g, Qt::Key_Space);
        QTest::keyClicks(&g, tasti);
        g.LascioCella();
    }
};

TEST_F(BandPages, OpeningReadAsksTheFramesOfEachEditionAndFillsBothColumnsAndTables)
{
    const QStringList singoli{"O30770001", "R01520001", "O35980001", "R01530002", "O36620002", "R01770002",
                              "O32620002", "R02020002", "O36580002", "R02320002", "O32700002", "R02230001",
                              "O36520001", "R01850002", "O36600002", "R01420010", "O35840010", "O36000008",
                              "O36160008", "O36320012"};
    const QStringList rilasciBase{"R01550010", "O37120010", "O37280008"};
    struct Caso {
        Edizione edizione;
        QStringList frame;
        bool righe24;          // pump speed, fade and lean-control rows offered
        bool salvati24;        // their stored values shown
        int righeTabella;
    } casi[] = {
        {{}, singoli + rilasciBase, false, false, 6},
        {vxa(), singoli, true, true, 7},
        {en(), singoli, true, false, 7},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.righeTabella * 10 + c.edizione.VersioneEN);
        const int prima = int(unit.received().size());
        apro(pagina::Transitori, c.edizione);
        EXPECT_EQ(ricevute(prima), c.frame);
        EXPECT_EQ(visibile("ValTrans_2"), c.righe24);
        EXPECT_EQ(visibile("LabMP_93"), c.righe24);
        EXPECT_EQ(visibile("TransDef_3"), c.salvati24);
        EXPECT_EQ(tabella().Righe(), c.righeTabella);
    }

    // VXA: the working and stored values as shown (frequencies, the throttle on 0..255, lists).
    apro(pagina::Transitori, vxa());
    const std::pair<const char*, const char*> mostrati[] = {
        {"ValTrans_1", "     500"}, {"TransDef_1", "     400"}, {"ValTrans_2", "      98"}, {"TransDef_2", "      49"},
        {"ValTrans_6", "     128"}, {"TransDef_6", "     255"}, {"Umi_91", "ms"},           {"UmiDef_93", "cycles"},
    };
    for (const auto& [nome, valore] : mostrati)
        EXPECT_EQ(testo(nome), valore) << nome;
    EXPECT_EQ(trans().AbilTrans()->currentIndex(), 0);
    EXPECT_EQ(trans().TipoPomp()->currentIndex(), 0);
    EXPECT_EQ(testo("TransDef_5"), settings.LeggoTesto("POMPATA", "TIPO.1"));
    EXPECT_EQ(testo("Segnalazione1"), settings.LeggoTesto("MessaP", "SEGNALAZIONE_3"));
    EXPECT_EQ(w("ValTrans_6")->toolTip(), "0 - 255");
    EXPECT_EQ(w("ValTrans_2")->toolTip(), "0 - 130");
    // The band table: the limits chained from five words, column 5 inverted for pump type 0
    // (working) and not for type 1 (stored), the EEPROM-only columns in both grids.
    EXPECT_EQ(riga(tabella(), 1), (QStringList{"1000", "2000", "3000", "4000"}));
    EXPECT_EQ(riga(tabella(), 2), (QStringList{"2000", "3000", "4000", "5000"}));
    EXPECT_EQ(riga(tabellaDef(), 2), (QStringList{"2000", "3000", "4000", "6000"}));
    EXPECT_EQ(riga(tabella(), 3), (QStringList{"50", "60", "70", "80"}));
    EXPECT_EQ(riga(tabella(), 4), (QStringList{"240", "0", "255", "56"}));
    EXPECT_EQ(riga(tabellaDef(), 4), (QStringList{"16", "0", "1", "200"}));
    EXPECT_EQ(riga(tabellaDef(), 6), (QStringList{"11", "12", "13", "14"}));
    EXPECT_EQ(memoria.TabTransitori[1][0].Dato[1].trimmed(), "2000");
    EXPECT_FALSE(tabella().isVisibleTo(finestra.get()));

    // Base edition: the releases table's limits and column 2 come with this read.
    apro(pagina::Transitori);
    EXPECT_EQ(memoria.TabRilasci[3][1].Dato[1].trimmed(), "5500");
    EXPECT_EQ(memoria.TabRilasci[2][0].Dato[0].trimmed(), "3500");
    EXPECT_EQ(memoria.TabRilasci[1][2].Dato[1].trimmed(), "50");

    // Releases: nine frames; column 3 as a speed, column 5 inverted, row 6 in every edition.
    const int prima = int(unit.received().size());
    apro(pagina::Rilasci);
    EXPECT_EQ(ricevute(prima), (QStringList{"R01670001", "O37260001", "R01650002", "O37240002", "R01550010",
                                            "O37120010", "O37280008", "O37520008", "O37600012"}));
    EXPECT_EQ(riga(tabella(), 5), (QStringList{"98", "49", "24", "20"}));
    EXPECT_EQ(riga(tabella(), 4), (QStringList{"0", "1", "56", "10"}));
    EXPECT_EQ(riga(tabellaDef(), 6), (QStringList{"7", "8", "9", "10"}));
    EXPECT_EQ(testo("ValRil_1"), "     300");
    EXPECT_EQ(testo("RilDef_0"), settings.LeggoTesto("ABILTRANS", "TIPO.0"));
}

TEST_F(BandPages, SwitchesShowOrHideTheirControlsWorkingAndStoredApart)
{
    unit.liveMemory[152] = char(7);  // transients off in working memory, on as stored
    apro(pagina::Transitori, vxa());
    EXPECT_EQ(trans().AbilTrans()->currentIndex(), 1);
    for (const char* nome : {"ValTrans_1", "ValTrans_6", "TipoPomp", "TastoTrans", "Umi_96"})
        EXPECT_FALSE(visibile(nome)) << nome;
    for (const char* nome : {"TransDef_1", "TastoTransDef", "LabMP_91"})
        EXPECT_TRUE(visibile(nome)) << nome;
    trans().AbilTrans()->Scelgo(0);
    EXPECT_TRUE(visibile("ValTrans_4"));

    unit.liveMemory[167] = char(0);
    unit.eeprom[3726] = char(1);  // releases stored off: the stored time and table go
    apro(pagina::Rilasci);
    EXPECT_TRUE(visibile("ValRil_1"));
    EXPECT_FALSE(visibile("RilDef_1"));
    EXPECT_FALSE(visibile("UmiDef_111"));
    EXPECT_FALSE(visibile("TastoRilDef"));
    EXPECT_EQ(testo("RilDef_1"), "     300");
}

TEST_F(BandPages, TableCellsAreTypedDownTheColumnsWithTheBandLimitsChained)
{
    apro(pagina::Transitori, vxa());
    finestra->show();
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    ASSERT_TRUE(tabella().isVisibleTo(finestra.get()));
    EXPECT_EQ(tabella().currentRow(), 1);
    EXPECT_EQ(tabella().currentColumn(), 1);
    EXPECT_EQ(tabella().Testo(0, 2), settings.LeggoTesto("MessaP", "TABTRANS.0").trimmed() + " 2");
    EXPECT_EQ(tabella().Testo(4, 0), settings.LeggoTesto("MessaP", "TABTRANS.4"));

    cella(2, 1, "2500");
    EXPECT_EQ(tabella().Testo(2, 1), "    2500");
    EXPECT_EQ(tabella().Testo(1, 2), "    2500");
    cella(1, 3, "3300");
    EXPECT_EQ(tabella().Testo(2, 2), "    3300");
    cella(2, 4, "7000");  // the last band's upper limit has no neighbour
    cella(1, 1, "900");
    EXPECT_EQ(riga(tabella(), 1), (QStringList{"900", "2500", "3300", "4000"}));
    EXPECT_EQ(riga(tabella(), 2), (QStringList{"2500", "3300", "4000", "7000"}));
    // Enter goes down the column, from its last row to the next column's first.
    tabella().setCurrentCell(6, 2);
    QTest::keyClick(&tabella(), Qt::Key_Return);
    EXPECT_EQ(tabella().currentRow(), 1);
    EXPECT_EQ(tabella().currentColumn(), 3);
    // The captions take no typing; Esc closes the table before the window.
    tabella().setCurrentCell(3, 0);
    QTest::keyClicks(&tabella(), "5");
    EXPECT_EQ(tabella().Testo(3, 0), settings.LeggoTesto("MessaP", "TABTRANS.3"));
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(tabella().isVisibleTo(finestra.get()));
    EXPECT_FALSE(finestra->Chiusa());
    EXPECT_EQ(memoria.TabTransitori[0][1].Dato[1].trimmed(), "2000");  // the model waits for an apply
}

TEST_F(BandPages, ChecksRefuseTheFirstBadValueAndOpenTheTableOnABadCell)
{
    struct Caso {
        int pagina;
        Edizione edizione;
        std::vector<std::pair<const char*, const char*>> caselle;
        std::pair<int, int> cellaScritta;   // (row, column), row 0: none
        const char* valoreCella;
        bool spento;                        // the switch on its second item first
        const char* fallito;                // "" passes; "TransitT": the table opened on the cell
    } casi[] = {
        {pagina::Transitori, vxa(), {}, {0, 0}, "", false, ""},
        {pagina::Transitori, vxa(), {{"ValTrans_6", "255"}}, {0, 0}, "", false, ""},
        {pagina::Transitori, vxa(), {{"ValTrans_6", "256"}}, {0, 0}, "", false, "ValTrans_6"},
        {pagina::Transitori, vxa(), {{"ValTrans_2", "131"}}, {0, 0}, "", false, "ValTrans_2"},
        {pagina::Transitori, vxa(), {}, {3, 2}, "4", false, "TransitT"},                  // column 2 from 5
        {pagina::Transitori, vxa(), {{"ValTrans_2", "131"}}, {3, 2}, "4", true, ""},      // off: nothing tested
        {pagina::Transitori, {}, {{"ValTrans_2", "131"}}, {0, 0}, "", false, ""},        // not offered (last: the unit keeps what it got)
        {pagina::Rilasci, {}, {}, {4, 3}, "126", false, "TransitT"},
        {pagina::Rilasci, {}, {{"ValRil_1", "70000"}}, {0, 0}, "", true, "ValRil_1"},    // tested while off
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.fallito) + " on page " + std::to_string(c.pagina));
        apro(c.pagina, c.edizione);
        finestra->show();
        for (const auto& [nome, valore] : c.caselle)
            scrivo(nome, valore);
        if (c.cellaScritta.first > 0) {
            finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
            cella(c.cellaScritta.first, c.cellaScritta.second, QString::fromLatin1(c.valoreCella));
            finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
        }
        if (c.spento)
            w<ListaScelta>(c.pagina == pagina::Transitori ? "AbilTrans" : "AbilRil")->Scelgo(1);
        const int prima = int(unit.received().size());
        finestra->Applica_Click(0);
        if (!*c.fallito) {
            EXPECT_TRUE(finestra->Segnalazione()->text().isEmpty());
            ASSERT_TRUE(fine());
            continue;
        }
        const char* chiave = c.pagina == pagina::Transitori ? "CTRLTRANS" : "CTRLRIL";
        EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", chiave));
        EXPECT_EQ(link.OperazioneInCorso, -1);

        if (QLatin1String(c.fallito) == QLatin1String("TransitT")) {
            EXPECT_TRUE(tabella().isVisibleTo(finestra.get()));
            EXPECT_EQ(tabella().currentRow(), c.cellaScritta.first);
            EXPECT_EQ(tabella().currentColumn(), c.cellaScritta.second);
            EXPECT_EQ(finestra->focusWidget(), &tabella());
        } else if (visibile(c.fallito)) {
            EXPECT_EQ(finestra->focusWidget(), w(c.fallito));
        }
        settle(30);
        EXPECT_EQ(int(unit.received().size()), prima);
    }
}

// With transients off the check tests no cell: a pump step past its byte is still refused,
// never inverted into another byte (300 would go as D4).
TEST_F(BandPages, APumpStepPastItsByteIsRefusedWithTransientsOff)
{
    apro(pagina::Transitori, vxa());
    finestra->show();
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    cella(4, 1, QStringLiteral("300"));
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    w<ListaScelta>("AbilTrans")->Scelgo(1);
    const int prima = int(unit.received().size());
    finestra->Applica_Click(0);
    EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLTRANS"));
    settle(30);
    EXPECT_EQ(int(unit.received().size()), prima);
}

TEST_F(BandPages, ApplyWritesTheValuesTheEepromOnlyColumnsAndTheFrameOfTheBandTheEngineIsIn)
{
    giri = QStringLiteral("    2500");
    apro(pagina::Transitori, vxa());
    int prima = int(unit.received().size());
    finestra->Form_KeyDown(Qt::Key_F1, Qt::NoModifier);
    ASSERT_TRUE(fine());
    // The throttle threshold 512, shown 128 on 8-bit inputs, goes as it came (rebuilt: 514).
    EXPECT_EQ(ricevute(prima),
              (QStringList{"W0152000100", "W0153000201F4", "W01770002000A", "S32620002000A", "W02020002001E",
                           "W023200020064", "W0223000100", "S3652000200FF", "W018500020200",
                           "W0142001003E807D00BB80FA01388", "S360000080032003C00460050",
                           "S36160008006400C8012C0190",
                           "S36320012000B000C000D000E100001C8", "W01740002003C"}));
    EXPECT_TRUE(Rosso(w("LabTxt_16")));
    EXPECT_FALSE(Rosso(w("LabTxt_17")));

    // The band holding the speed, its ends included, the lowest band first; none outside.
    struct Zona {
        const char* giri;
        QString ultimo;
    } zone[] = {{"1000", "W017400020032"}, {"2000", "W017400020032"}, {"5000", "W017400020050"},
                {"5001", ""},              {"", ""},                  {"abc", ""}};
    for (const Zona& z : zone) {
        SCOPED_TRACE(z.giri);
        giri = QString::fromLatin1(z.giri);
        prima = int(unit.received().size());
        finestra->Applica_Click(0);
        ASSERT_TRUE(fine());
        const QStringList inviate = ricevute(prima);
        EXPECT_EQ(inviate.size(), z.ultimo.isEmpty() ? 13 : 14);
        if (!z.ultimo.isEmpty()) {
            EXPECT_EQ(inviate.last(), z.ultimo);
        }
    }

    // Base edition: the breakpoints and column 2 less 10 also go to the releases table,
    // whose model records what the unit received.
    giri.clear();
    apro(pagina::Transitori);
    finestra->show();
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    cella(3, 1, "12");
    prima = int(unit.received().size());
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    const QStringList inviate = ricevute(prima);
    ASSERT_EQ(inviate.size(), 15);
    EXPECT_EQ(inviate[12], "S36320012" + QStringLiteral("000B000C000D000E100001C8"));  // column 4 as stored
    EXPECT_EQ(inviate[13], "W0155001003E807D00BB80FA01388");
    EXPECT_EQ(inviate[14], "S372800080005003200" + QStringLiteral("3C0046"));
    EXPECT_EQ(leggo(unit.eeprom, 3728, 2), 5);  // 12 - 10 held at its lower limit 5
    EXPECT_EQ(memoria.TabRilasci[0][2].Dato[1].trimmed(), "5");
    EXPECT_EQ(memoria.TabTransitori[0][2].Dato[1].trimmed(), "12");
    EXPECT_EQ(memoria.TabRilasci[2][0].Dato[1].trimmed(), "3000");
    // Both breakpoint columns of every band are the transients' own now.
    for (int z = 0; z < 4; ++z)
        for (int colonna : {0, 1})
            EXPECT_EQ(memoria.TabRilasci[z][colonna].Dato[1], memoria.TabTransitori[z][colonna].Dato[1]) << z << colonna;

    // Releases: the breakpoints 1000 .. 5000, column 2 as the base edition's apply left it
    // in the unit, column 3 untouched as the unit holds it, column 5 inverted.
    for (int i = 0; i < 5; ++i)
        metto(unit.liveMemory, 155 + 2 * i, 2, 1000 * (i + 1));
    giri = QStringLiteral("    4500");
    apro(pagina::Rilasci);
    prima = int(unit.received().size());
    finestra->Form_KeyDown(Qt::Key_F1, Qt::NoModifier);
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima),
              (QStringList{"W0167000100", "W01650002012C", "W0155001003E807D00BB80FA01388",
                           "S3728000800050032003C0046", "S37520008000A001400280032",
                           "S37600012000700080009000A" + QStringLiteral("00FFC8F6"), "W01720002" + hex4(70)}));
}

TEST_F(BandPages, StoreWritesEveryValueToBothMemoriesAndShowsItAsStored)
{
    giri = QStringLiteral("9000");
    apro(pagina::Transitori, vxa());
    finestra->show();
    scrivo("ValTrans_1", "700");
    trans().TipoPomp()->Scelgo(1);
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    cella(2, 1, "2200");
    cella(4, 2, "33");
    const int prima = int(unit.received().size());
    finestra->Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
    EXPECT_FALSE(tabella().isVisibleTo(finestra.get()));
    ASSERT_TRUE(fine());
    const QStringList inviate = ricevute(prima);
    EXPECT_EQ(inviate.mid(0, 4), (QStringList{"W0152000100", "S3598000200FF", "W015300" + QStringLiteral("0202BC"),
                                              "S3662000202BC"}));
    EXPECT_EQ(inviate.mid(10, 2), (QStringList{"W02230001FF", "S36520002FFFF"}));
    EXPECT_EQ(inviate.mid(14, 2), (QStringList{"W0142001003E808980BB80FA01388", "S3584001003E808980BB80FA01388"}));
    EXPECT_EQ(inviate.size(), 19);
    // Pump type 1 sends column 5 as shown.
    EXPECT_TRUE(inviate[18].endsWith("F021FF38"));
    EXPECT_EQ(leggo(unit.eeprom, 3586, 2), 2200);
    EXPECT_EQ(testo("TransDef_1"), "     700");
    EXPECT_EQ(testo("TransDef_5"), settings.LeggoTesto("POMPATA", "TIPO.1"));
    EXPECT_EQ(riga(tabellaDef(), 1), (QStringList{"1000", "2200", "3000", "4000"}));
    EXPECT_EQ(riga(tabellaDef(), 4), (QStringList{"240", "33", "255", "56"}));
    EXPECT_EQ(memoria.TabTransitori[1][5].Dato[0].trimmed(), "33");
    EXPECT_EQ(memoria.TabTransitori[1][5].Dato[1].trimmed(), "33");
    // Everything the unit holds matches the page: leaving asks nothing.
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_TRUE(finestra->Chiusa());

    // Releases: each single value with its EEPROM twin, then the table.
    apro(pagina::Rilasci);
    const int dopo = int(unit.received().size());
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(dopo).mid(0, 6),
              (QStringList{"W0167000100", "S3726000200FF", "W01650002012C", "S37240002012C",
                           "W0155001005DC09C40DAC1194157C", "S3712001005DC09C40DAC1194157C"}));
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());
}

TEST_F(BandPages, ApplyingTheStoredValuesSendsThemWithThePumpTwinsAndTheStoredBand)
{
    giri = QStringLiteral("5500");  // above the working bands, inside the stored last one
    apro(pagina::Transitori, vxa());
    const int prima = int(unit.received().size());
    finestra->Form_KeyDown(Qt::Key_F2, Qt::NoModifier);
    ASSERT_TRUE(fine());
    const QStringList inviate = ricevute(prima);
    ASSERT_EQ(inviate.size(), 14);
    EXPECT_EQ(inviate.mid(5, 4), (QStringList{"W023200020" + QStringLiteral("05A"), "W02230001FF", "S36520002FFFF",
                                              "W0185000203FF"}));
    // Column 5 as stored for pump type 1; the band from the stored limits.
    EXPECT_EQ(inviate[12], "S36320012000B000C000D000E100001C8");
    EXPECT_EQ(inviate[13], "W017400020050");
    EXPECT_TRUE(Rosso(w("LabTxt_17")));
    EXPECT_FALSE(Rosso(w("LabTxt_16")));
    EXPECT_EQ(memoria.Transitori[5].Dato[1].trimmed(), "1");
    EXPECT_EQ(memoria.TabTransitori[3][1].Dato[1].trimmed(), "6000");
}

TEST_F(BandPages, LeavingAfterAnApplyPutsBackEverythingTheApplyWroteTheEepromIncluded)
{
    giri = QStringLiteral("2500");
    apro(pagina::Transitori);
    finestra->show();
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    cella(3, 2, "90");
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    // The working pump type 0 reached the EEPROM, whose stored type is 1.
    EXPECT_EQ(quint8(unit.eeprom[3652]), 0x00);
    EXPECT_EQ(leggo(unit.eeprom, 3602, 2), 90);
    EXPECT_EQ(leggo(unit.eeprom, 3730, 2), 80);

    const int prima = int(unit.received().size());
    risposte = {RispostaSi};
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(runUntil([this] { return finestra->Chiusa(); }));
    EXPECT_EQ(domande, (QStringList{settings.LeggoTesto("MessaP", "SEGNALAZIONE_2")}));
    const QStringList inviate = ricevute(prima);
    // The stored values: singles (pump speed and type with their EEPROM twins), the table,
    // the releases table's own stored values, and the band the engine is in.
    EXPECT_EQ(inviate.size(), 16);
    EXPECT_TRUE(inviate.contains("S36520002FFFF"));
    EXPECT_EQ(inviate[9], "W0142001003E807D00BB80FA01770");
    EXPECT_EQ(inviate[13], "W0155001005DC09C40DAC1194157C");
    EXPECT_EQ(inviate[15], "W01740002003C");
    EXPECT_EQ(quint8(unit.eeprom[3652]), 0xFF);
    EXPECT_EQ(leggo(unit.eeprom, 3602, 2), 60);
    EXPECT_EQ(leggo(unit.eeprom, 3730, 2), 50);
    EXPECT_EQ(leggo(unit.liveMemory, 150, 2), 6000);
    EXPECT_EQ(memoria.TabTransitori[1][2].Dato[1].trimmed(), "60");
}

// The switches and the pump type are read as "00 or not": a byte other than 00 or FF stays
// in both memories when only another value of the page is stored.
TEST_F(BandPages, AStoreKeepsTheListBytesTheUnitHolds)
{
    for (const auto& [ram, ee] : {std::pair{152, 3598}, std::pair{223, 3652}, std::pair{167, 3726}}) {
        unit.liveMemory[ram] = char(0x07);
        unit.eeprom[ee] = char(0x07);
    }
    apro(pagina::Transitori, vxa());
    ASSERT_EQ(trans().AbilTrans()->currentIndex(), 1);
    ASSERT_EQ(trans().TipoPomp()->currentIndex(), 1);
    scrivo("ValTrans_1", "450");
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.eeprom, 3662, 2), 450);
    for (const auto& [ram, ee] : {std::pair{152, 3598}, std::pair{223, 3652}}) {
        EXPECT_EQ(quint8(unit.liveMemory[ram]), 0x07) << ee;
        EXPECT_EQ(quint8(unit.eeprom[ee]), 0x07) << ee;
    }
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());

    apro(pagina::Rilasci, vxa());
    ASSERT_EQ(ril().AbilRil()->currentIndex(), 1);
    scrivo("ValRil_1", "350");
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.eeprom, 3724, 2), 350);
    EXPECT_EQ(quint8(unit.liveMemory[167]), 0x07);
    EXPECT_EQ(quint8(unit.eeprom[3726]), 0x07);
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());
}

TEST_F(BandPages, AnUntouchedPumpSpeedGoesBackAsItCame)
{
    // 100, shown 10 steps per second, went out rebuilt from that figure as 98; the base
    // edition hides the box, and an apply writes it to the EEPROM too.
    metto(unit.liveMemory, 177, 2, 100);
    apro(pagina::Transitori);
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.liveMemory, 177, 2), 100);
    EXPECT_EQ(leggo(unit.eeprom, 3262, 2), 100);
}

// Switching transients off hides their boxes and the check tests none of them, yet they go out
// from their boxes: a minus pasted there before the switch (the keys type none) went out in
// two's complement (-100 as FF9C, or the period FFF6).
TEST_F(BandPages, APastedNegativeValueThatTransientsOffHidesIsRefused)
{
    const struct {
        int k, ram, nByte, lavoro;
    } casi[] = {{1, 153, 2, 500}, {2, 177, 2, 10}, {3, 202, 2, 30}, {4, 232, 2, 100}, {6, 185, 2, 512}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.k);
        unit.liveMemory[152] = char(0);
        apro(pagina::Transitori, vxa());
        ASSERT_EQ(trans().AbilTrans()->currentIndex(), 0);
        const QString nome = QStringLiteral("ValTrans_%1").arg(c.k);
        auto* box = w<CasellaValore>(nome);
        const QString letto = box->text();
        incollo(box, QStringLiteral("-100"));
        trans().AbilTrans()->Scelgo(1);
        ASSERT_FALSE(box->isVisibleTo(finestra.get()));
        rifiutoSenzaInvio([&] { finestra->Applica_Click(0); }, QStringLiteral("CTRLTRANS"));
        // The value the unit gave, left in the hidden box, still goes back as it came.
        scrivo(nome, letto);
        finestra->Applica_Click(0);
        ASSERT_TRUE(fine());
        EXPECT_EQ(leggo(unit.liveMemory, c.ram, c.nByte), c.lavoro);
    }
}

} // namespace
} // namespace torvex
