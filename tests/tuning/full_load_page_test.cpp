// The full-load page end to end through the simulated unit: its opening read per edition,
// the panel that follows the full-load type and the lambda control, the reset and lambda
// tables, the check, the store with its shared word and table blocks, the choices as the
// unit's values, and the restore on leaving.
#include "core/Helpers.h"
#include "tuning/GrigliaTabella.h"
#include "tuning/ListaScelta.h"
#include "tuning/PaginaPienoCarico.h"
#include "tuning/TuningFixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include <functional>

namespace torvex {
namespace {

using test::eeZona;
using test::en;
using test::ramZona;
using test::TuningFixture;
using test::vxa;

struct Indirizzi {
    int ee, ram, nByte;
};
constexpr Indirizzi Parametri[13] = {{3142, 49, 2},  {3144, 47, 2},  {3108, 19, 2},  {3110, 21, 2}, {3171, 55, 1},
                                     {3256, 140, 2}, {3244, 214, 1}, {3240, 210, 2}, {3242, 212, 2}, {3170, 54, 1},
                                     {3354, 137, 1}, {3134, 35, 2},  {3132, 33, 2}};

QString hex(int valore, int cifre)
{
    return QStringLiteral("%1").arg(valore, cifre, 16, QChar(u'0')).toUpper();
}

class FullLoadPage : public TuningFixture {
protected:
    void SetUp() override
    {
        TuningFixture::SetUp();
        // Working: self-adapting full load, reset table 1, fixed thresholds. Stored: full load
        // off, no reset table, the map.
        const int lavoro[13] = {4000, 3800, 300, 200, 255, 20, 10, 100, 200, 0, 255, 100, 400};
        const int salvato[13] = {4100, 3700, 300, 200, 0, 20, 10, 100, 200, 3, 0, 90, 380};
        for (int k = 0; k < 13; ++k) {
            metto(unit.liveMemory, Parametri[k].ram, Parametri[k].nByte, lavoro[k]);
            metto(unit.eeprom, Parametri[k].ee, Parametri[k].nByte, salvato[k]);
        }
        for (int i = 0; i < 16; ++i) {
            unit.liveMemory[1390 + i] = char(10 + i);
            unit.eeprom[192 + i] = char(30 + i);
            const int giri = i == 15 ? 6000 : 500 + 350 * i;
            metto(unit.liveMemory, ramZona(i), 2, giri);
            metto(unit.eeprom, eeZona(i), 2, giri);
        }
        for (int r = 0; r < 7; ++r) {
            metto(unit.liveMemory, 1192 + 2 * r, 2, 1000 + 500 * r);
            metto(unit.eeprom, 3328 + 2 * r, 2, 1000 + 500 * r);
        }
        for (int r = 0; r < 8; ++r) {
            metto(unit.liveMemory, 1407 + 4 * r, 2, 600 + r);
            metto(unit.liveMemory, 1409 + 4 * r, 2, 300 + r);
            metto(unit.eeprom, 3520 + 4 * r, 2, 500 + r);
            metto(unit.eeprom, 3522 + 4 * r, 2, 200 + r);
        }
        const std::pair<int, int> campi[13] = {{0, 8000}, {0, 8000}, {0, 1500}, {0, 1500}, {0, 2},  {1, 130},  {0, 50},
                                               {1, 65535}, {1, 1000}, {0, 3},   {0, 1},    {0, 1023}, {0, 1023}};
        for (int k = 0; k < 13; ++k)
            limiti(133 + k, campi[k].first, campi[k].second);
        for (int i = 0; i < 16; ++i)
            limiti(146 + i, 0, 100);
        for (int r = 170; r <= 185; ++r)
            limiti(r, 0, 1023);
        tarature.P1.Dato = 0;  // manifold pressure: raw * 121 / 50 + 93 mbar
    }

    PaginaPienoCarico& pagina() const { return *static_cast<PaginaPienoCarico*>(finestra->Pagina()); }
    bool visibile(const char* nome) const { return w(QString::fromLatin1(nome))->isVisibleTo(finestra.get()); }

    // The page of the VXA edition shown with the reset table and the lambda map in use in both
    // columns: all four table buttons offered.
    void apertaConITasti()
    {
        metto(unit.liveMemory, 137, 1, 0);
        metto(unit.eeprom, 3170, 1, 0);
        metto(unit.eeprom, 3171, 1, 255);
        metto(unit.eeprom, 3354, 1, 0);
        apro(pagina::PienoCarico, vxa());
        finestra->show();
    }

    // Types into a cell of a working table and leaves it.
    static void cella(GrigliaTabella& g, int riga, int colonna, const char* tasti)
    {
        g.setFocus();
        g.setCurrentCell(riga, colonna);
        QTest::keyClick(&g, Qt::Key_Space);
        QTest::keyClicks(&g, QString::fromLatin1(tasti));
        g.LascioCella();
    }
};

TEST_F(FullLoadPage, OpeningReadAsksEveryRecordWorkingThenStoredAndFillsPageAndTables)
{
    const int prima = int(unit.received().size());
    apro(pagina::PienoCarico, vxa());
    QStringList attese;
    auto coppia = [&](int ram, const char* lettera, int ee, int n) {
        attese << QStringLiteral("R%1%2").arg(ram, 4, 10, QChar(u'0')).arg(n, 4, 10, QChar(u'0'))
               << QStringLiteral("%1%2%3").arg(QLatin1String(lettera)).arg(ee, 4, 10, QChar(u'0')).arg(n, 4, 10, QChar(u'0'));
    };
    for (const Indirizzi& p : Parametri)
        coppia(p.ram, "O", p.ee, p.nByte);
    coppia(1390, "L", 192, 16);
    for (int i = 0; i < 16; ++i)
        coppia(ramZona(i), i == 15 ? "O" : "L", eeZona(i), 2);
    coppia(1192, "O", 3328, 14);
    coppia(39, "O", 3150, 4);
    coppia(1407, "O", 3520, 16);
    coppia(1423, "O", 3536, 16);
    ASSERT_EQ(attese.size(), 68);
    EXPECT_EQ(ricevute(prima), attese);

    const std::pair<const char*, const char*> mostrati[] = {
        {"ValPC_0", "    4000"}, {"PCDef_0", "    4100"}, {"ValPC_2", "     819"}, {"PCDef_3", "     577"},
        {"ValPC_5", "      49"}, {"ValPC_12", "     400"}, {"PCDef_11", "      90"},
    };
    for (const auto& [nome, valore] : mostrati)
        EXPECT_EQ(testo(nome), valore) << nome;
    EXPECT_EQ(pagina().GestStep()->currentIndex(), 2);
    EXPECT_EQ(pagina().TipoMappa()->currentIndex(), 1);
    EXPECT_EQ(pagina().PCFunz()->currentIndex(), 1);
    EXPECT_EQ(testo("PCDef_4"), settings.LeggoTesto("GESTSTEP", "TIPO.0"));
    EXPECT_EQ(testo("PCDef_9"), settings.LeggoTesto("TIPOMAPPA", "TIPO.0"));
    // Working side: self-adapting with the fixed pair; stored side: full load off.
    for (const char* nome : {"ValPC_5", "ValPC_8", "Umi_55", "PCFunz", "ValPC_11", "ValPC_12", "ResetPC"})
        EXPECT_TRUE(visibile(nome)) << nome;
    for (const char* nome : {"TastoMappa", "PCDef_5", "PCDef_10", "PCDef_12", "UmiDef_62", "TastoMappaDef", "ResetPCDef"})
        EXPECT_FALSE(visibile(nome)) << nome;
    // The linked limits and their tips.
    EXPECT_EQ(memoria.PienoCarico[1].LimiteMax, 4000);
    EXPECT_EQ(w("ValPC_1")->toolTip(), "0 - 4000");
    // The exit pressure takes what the sensor reads (from 92 mbar on this one) up to the entry.
    EXPECT_EQ(w("ValPC_3")->toolTip(), "92 - 819");
    EXPECT_EQ(w("ValPC_12")->toolTip(), "100 - 1023");
    EXPECT_EQ(w("ValPC_11")->toolTip(), "0 - 400");
    // The lambda map and its stored twin; the reset table from the exit speed (zones 9 to 15).
    GrigliaTabella& mappa = *pagina().Giri_Lambda();
    EXPECT_EQ(mappa.Testo(1, 0).trimmed(), "1000");
    EXPECT_EQ(mappa.Testo(8, 0).trimmed(), "6000");
    EXPECT_EQ(mappa.Testo(8, 2).trimmed(), "307");
    EXPECT_EQ(pagina().Giri_LambdaDef()->Testo(1, 1).trimmed(), "500");
    EXPECT_EQ(mappa.Testo(0, 1), settings.LeggoTesto("MessaP", "GIRILAMBDA.1"));
    ASSERT_EQ(pagina().Giri_ResCO()->Righe(), 8);
    EXPECT_EQ(pagina().Giri_ResCO()->Testo(1, 2).trimmed(), "19");
    EXPECT_EQ(pagina().Giri_ResCO()->Testo(0, 2), settings.LeggoTesto("MessaP", "RESCO.3"));
    EXPECT_EQ(pagina().Giri_ResCODef()->Testo(0, 2), settings.LeggoTesto("MessaP", "RESCO.2"));
    EXPECT_FALSE(finestra->LeggoTPS.isActive());
}

TEST_F(FullLoadPage, EditionsReadTheirOwnWayAndOnlyTheVxaPanelFollowsTheLists)
{
    struct Caso {
        Edizione edizione;
        int frame;
        int gestStep;  // the working 255
        int voci;
    } casi[] = {{{}, 60, 1, 2}, {en(), 68, 1, 2}, {vxa(), 68, 2, 3}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.frame + c.edizione.VersioneEN);
        const int prima = int(unit.received().size());
        apro(pagina::PienoCarico, c.edizione);
        EXPECT_EQ(ricevute(prima).size(), c.frame);
        EXPECT_EQ(pagina().GestStep()->count(), c.voci);
        EXPECT_EQ(pagina().GestStep()->currentIndex(), c.gestStep);
        EXPECT_EQ(pagina().PCFunz()->currentIndex(), 1);
        const bool righe = c.edizione.VersioneVXA || c.edizione.VersioneEN;
        for (const char* nome : {"ValPC_6", "LabMP_56", "PCFunz", "LabMP_61"})
            EXPECT_EQ(visibile(nome), righe) << nome;
        if (c.edizione.VersioneVXA)
            continue;
        // Outside the VXA edition the lists change no row.
        EXPECT_EQ(visibile("PCDef_7"), righe);
        pagina().GestStep()->Scelgo(0);
        EXPECT_EQ(visibile("ValPC_11"), true);
        EXPECT_EQ(visibile("ValPC_6"), righe);
    }

    // The VXA panel: (full-load type, lambda control) -> what is shown.
    struct Pannello {
        int gest, funz;
        bool autoadatta, coppia, mappa, funzione;
        const char* didascalia62;
    } pannelli[] = {
        {0, 1, false, false, false, false, "LABPC.12"},
        {1, 1, false, true, false, true, "LABPC.12"},
        {1, 0, false, false, true, true, "LABPC.14"},
        {2, 1, true, true, false, true, "LABPC.12"},
        {2, 0, true, false, true, true, "LABPC.14"},
    };
    for (const Pannello& p : pannelli) {
        SCOPED_TRACE(p.gest * 10 + p.funz);
        pagina().PCFunz()->Scelgo(p.funz);
        pagina().GestStep()->Scelgo(p.gest);
        EXPECT_EQ(visibile("ValPC_5"), p.autoadatta);
        EXPECT_EQ(visibile("Umi_58"), p.autoadatta);
        EXPECT_EQ(visibile("ValPC_12"), p.coppia);
        EXPECT_EQ(visibile("TastoMappa"), p.mappa);
        EXPECT_EQ(visibile("PCFunz"), p.funzione);
        if (p.gest != 0) {
            EXPECT_EQ(testo("LabMP_62"), settings.LeggoTesto("MessaP", p.didascalia62));
            EXPECT_EQ(visibile("LabMP_63"), p.coppia);
        }
    }
}

TEST_F(FullLoadPage, ChecksRefuseTheFirstBadValueAndOpenTheTableHoldingIt)
{
    struct Caso {
        std::function<void()> prepara;
        const char* fallito;  // "" passes
        int riga = 0, colonna = 0;
    } casi[] = {
        {[] {}, ""},
        // An entry speed below the exit speed is refused at the entry, whose floor the exit is.
        {[this] { scrivo("ValPC_0", "3000"); }, "ValPC_0"},
        {[this] { scrivo("ValPC_5", "0"); }, "ValPC_5"},
        {[this] { scrivo("ValPC_11", "401"); }, "ValPC_11"},
        {[this] {
             scrivo("ValPC_11", "400");
         },
         ""},
        {[this] {
             finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
             cella(*pagina().Giri_ResCO(), 2, 2, "200");
         },
         "Giri_ResCO", 2, 2},
        {[this] {
             pagina().PCFunz()->Scelgo(0);
             finestra->Form_KeyDown(Qt::Key_F8, Qt::NoModifier);
             cella(*pagina().Giri_Lambda(), 3, 2, "700");
         },
         "Giri_Lambda", 3, 1},
        // Full load off: nothing past the reset table is looked at.
        {[this] {
             scrivo("ValPC_11", "900");
             pagina().GestStep()->Scelgo(0);
         },
         ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.fallito);
        apro(pagina::PienoCarico, vxa());
        finestra->show();
        c.prepara();
        const int prima = int(unit.received().size());
        finestra->Applica_Click(0);
        if (*c.fallito) {
            EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLPC"));
            EXPECT_EQ(finestra->focusWidget(), w(QString::fromLatin1(c.fallito)));
            if (c.riga) {
                auto* g = w<GrigliaTabella>(QString::fromLatin1(c.fallito));
                EXPECT_TRUE(g->isVisibleTo(finestra.get()));
                EXPECT_EQ(g->currentRow(), c.riga);
                EXPECT_EQ(g->currentColumn(), c.colonna);
            }
            settle(30);
            EXPECT_EQ(int(unit.received().size()), prima);
        } else {
            ASSERT_TRUE(fine());
            EXPECT_EQ(ricevute(prima).size(), 16);
        }
        finestra->hide();
    }
    EXPECT_EQ(w("ValPC_1")->toolTip(), "0 - 4000");
}

TEST_F(FullLoadPage, StoreSendsValuesTheSharedWordAndTheTablesAndTheStoredColumnFollows)
{
    apro(pagina::PienoCarico, vxa());
    finestra->show();
    finestra->Form_KeyDown(Qt::Key_F6, Qt::NoModifier);
    cella(*pagina().Giri_ResCO(), 1, 2, "50");
    pagina().PCFunz()->Scelgo(0);
    finestra->Form_KeyDown(Qt::Key_F8, Qt::NoModifier);
    EXPECT_FALSE(pagina().Giri_ResCO()->isVisibleTo(finestra.get()));
    cella(*pagina().Giri_Lambda(), 1, 1, "650");
    const int prima = int(unit.received().size());
    finestra->Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(fine());

    QString reset;
    for (int j = 0; j < 16; ++j)
        reset += hex(j < 9 ? 30 + j : j == 9 ? 50 : 10 + j, 2);
    QString mappa[2];
    for (int r = 0; r < 8; ++r)
        mappa[r / 4] += hex(r == 0 ? 650 : 600 + r, 4) + hex(300 + r, 4);
    EXPECT_EQ(ricevute(prima),
              (QStringList{"W004900020FA0", "S314200020FA0", "W004700020ED8", "S314400020ED8", "W00190002012C",
                           "S31080002012C", "W0021000200C8", "S3110000200C8", "W00550001FF",  "S3170000200FF",
                           "W014000020014", "S325600020014", "W021400010A",  "S324400020AFF", "W021000020064",
                           "S324000020064", "W0212000200C8", "S3242000200C8", "W0054000100",  "S3170000200FF",
                           "W0137000100",  "S3354000200FF", "W00350002005A", "S31340002005A", "W00330002017C",
                           "S31320002017C", "W13900016" + reset, "I01920016" + reset, "W14070016" + mappa[0],
                           "S35200016" + mappa[0], "W14230016" + mappa[1], "S35360016" + mappa[1]}));
    EXPECT_EQ(leggo(unit.eeprom, 3170, 2), 0x00FF);
    // The grids' values are now the stored ones, and the stored twins show them.
    EXPECT_EQ(memoria.GiriResPC[9].Dato[0].trimmed(), "50");
    EXPECT_EQ(memoria.GiriResPC[8].Dato[0].trimmed(), "38");
    EXPECT_EQ(pagina().Giri_ResCODef()->Testo(1, 2).trimmed(), "50");
    EXPECT_EQ(memoria.TabPC(0, 1).Dato[0].trimmed(), "650");
    EXPECT_EQ(pagina().Giri_LambdaDef()->Testo(1, 1).trimmed(), "650");
    EXPECT_EQ(testo("PCDef_4"), settings.LeggoTesto("GESTSTEP", "TIPO.2"));
    EXPECT_EQ(testo("PCDef_10"), settings.LeggoTesto("PCFUNZ", "TIPO.0"));
    EXPECT_TRUE(visibile("PCDef_5"));
    EXPECT_TRUE(visibile("ResetPCDef"));
    EXPECT_TRUE(visibile("TastoMappaDef"));
    EXPECT_FALSE(visibile("PCDef_12"));
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_TRUE(finestra->Chiusa());
}

TEST_F(FullLoadPage, ChoicesGoToTheUnitAsItsOwnValuesPerEdition)
{
    struct Caso {
        Edizione edizione;
        int gest, tipo;
        int byte55, byte54;
    } casi[] = {
        {vxa(), 0, 0, 0, 255},  {vxa(), 1, 1, 1, 0},  {vxa(), 2, 3, 255, 2},
        {{}, 0, 1, 1, 0},       {{}, 1, 0, 255, 255}, {en(), 0, 2, 1, 1},
        {en(), 1, 0, 255, 255},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.gest * 10 + c.tipo);
        apro(pagina::PienoCarico, c.edizione);
        pagina().GestStep()->Scelgo(c.gest);
        pagina().TipoMappa()->Scelgo(c.tipo);
        finestra->Applica_Click(0);
        EXPECT_TRUE(finestra->Segnalazione()->text().isEmpty());
        ASSERT_TRUE(fine());
        EXPECT_EQ(quint8(unit.liveMemory[55]), c.byte55);
        EXPECT_EQ(quint8(unit.liveMemory[54]), c.byte54);
    }
}

// A step-mode byte the list has no entry for shows no entry: leaving, that list is no edit
// left unapplied.
TEST_F(FullLoadPage, AStepModeByteWithoutAnEntryIsNoUnappliedEdit)
{
    unit.liveMemory[55] = char(3);
    apro(pagina::PienoCarico, vxa());
    EXPECT_EQ(pagina().GestStep()->currentIndex(), -1);
    risposte = {RispostaNo};
    finestra->Esci_Click();
    EXPECT_EQ(domande, QStringList{settings.LeggoTesto("MessaP", "SEGNALAZIONE_2")});
}

// The full-load type and the reset-table kind share one EEPROM word. The base edition reads
// both bytes coarser than the VXA edition (00 and 01 both show as its first item): a store
// of another value keeps the bytes the unit holds instead of the base edition's own codes.
TEST_F(FullLoadPage, AStoreKeepsTheSharedWordsBytesWhereTheListsAreUntouched)
{
    unit.liveMemory[55] = char(0x00);
    unit.liveMemory[54] = char(0x01);
    metto(unit.eeprom, 3170, 2, 0x0100);
    apro(pagina::PienoCarico);
    ASSERT_EQ(pagina().GestStep()->currentIndex(), 0);
    ASSERT_EQ(pagina().TipoMappa()->currentIndex(), 0);
    scrivo("ValPC_0", "4200");
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.eeprom, 3142, 2), 4200);
    EXPECT_EQ(quint8(unit.liveMemory[55]), 0x00);
    EXPECT_EQ(quint8(unit.liveMemory[54]), 0x01);
    EXPECT_EQ(leggo(unit.eeprom, 3170, 2), 0x0100);
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());

    // The VXA edition's lambda-control byte, read as its nearest multiple of FF.
    unit.liveMemory[137] = char(0x07);
    unit.eeprom[3354] = char(0x07);
    apro(pagina::PienoCarico, vxa());
    pagina().GestStep()->Scelgo(2);
    ASSERT_EQ(pagina().PCFunz()->currentIndex(), 0);
    scrivo("ValPC_0", "4300");
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.eeprom, 3142, 2), 4300);
    EXPECT_EQ(quint8(unit.liveMemory[137]), 0x07);
    EXPECT_EQ(quint8(unit.eeprom[3354]), 0x07);
}

TEST_F(FullLoadPage, LambdaThresholdsGoBackToTheProbeScale)
{
    risoluzione.Risoluzione10Bit = false;
    tarature.Sonda_Lambda[0].DatoSalvato = 2;
    apro(pagina::PienoCarico, vxa());
    EXPECT_EQ(testo("ValPC_12"), "     100");
    EXPECT_EQ(pagina().Giri_Lambda()->Testo(1, 1).trimmed(), "150");
    scrivo("ValPC_12", "255");
    scrivo("ValPC_11", "200");
    EXPECT_EQ(memoria.PienoCarico[12].LimiteMin, 802);
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.liveMemory, 35, 2), 802);
    EXPECT_EQ(leggo(unit.liveMemory, 33, 2), 1023);
    // The map's untouched stored rows go back as the unit keeps them, not as shown (500 is
    // shown as 125, which rebuilt is 501).
    EXPECT_EQ(leggo(unit.liveMemory, 1407, 2), 500);
}

TEST_F(FullLoadPage, LeavingPutsBackEveryValueAndBothTables)
{
    struct Caso {
        Edizione edizione;
        int frame;
    } casi[] = {{vxa(), 16}, {{}, 14}};
    for (const Caso& c : casi) {
        apro(pagina::PienoCarico, c.edizione);
        scrivo("ValPC_0", "4050");
        finestra->Applica_Click(0);
        ASSERT_TRUE(fine());
        const int prima = int(unit.received().size());
        risposte = {RispostaSi};
        finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
        ASSERT_TRUE(runUntil([this] { return finestra->Chiusa(); }));
        const QStringList inviate = ricevute(prima);
        ASSERT_EQ(inviate.size(), c.frame);
        EXPECT_EQ(inviate[0], "W004900021004");
        EXPECT_EQ(inviate[13], "W13900016" + QStringLiteral("1E1F202122232425262728292A2B2C2D"));
        EXPECT_EQ(leggo(unit.liveMemory, 49, 2), 4100);
    }
}

TEST_F(FullLoadPage, WorkingAndStoredTablesOpenSideBySide)
{
    apertaConITasti();
    struct Caso {
        int primo, secondo;
        GrigliaTabella* lavoro;
        GrigliaTabella* salvato;
    } casi[] = {
        {Qt::Key_F6, Qt::Key_F7, pagina().Giri_ResCO(), pagina().Giri_ResCODef()},
        {Qt::Key_F7, Qt::Key_F6, pagina().Giri_ResCO(), pagina().Giri_ResCODef()},
        {Qt::Key_F8, Qt::Key_F9, pagina().Giri_Lambda(), pagina().Giri_LambdaDef()},
        {Qt::Key_F9, Qt::Key_F8, pagina().Giri_Lambda(), pagina().Giri_LambdaDef()},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.primo - Qt::Key_F1 + 1);
        finestra->Form_KeyDown(c.primo, Qt::NoModifier);
        finestra->Form_KeyDown(c.secondo, Qt::NoModifier);
        ASSERT_TRUE(c.lavoro->isVisible() && c.salvato->isVisible());
        // Neither covers the other, and both lie inside the window.
        EXPECT_FALSE(c.lavoro->geometry().intersects(c.salvato->geometry()));
        for (GrigliaTabella* g : {c.lavoro, c.salvato})
            EXPECT_TRUE(finestra->rect().contains(g->geometry())) << g->objectName().toStdString();
        finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    }
}

// A table button closes the other family of tables whenever it takes the focus, not only on a
// click: reached by Tab it left both families open over the page.
TEST_F(FullLoadPage, ATableButtonReachedByTabClosesTheOtherFamily)
{
    apertaConITasti();
    QApplication::setActiveWindow(finestra.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    PaginaPienoCarico& p = pagina();
    const std::function<void()> apriReset = [&p] {
        p.ResetPC_Click();
        p.ResetPCDef_Click();
    };
    const std::function<void()> apriLambda = [&p] {
        p.TastoMappa_Click();
        p.TastoMappaDef_Click();
    };
    const struct Caso {
        const char* tasto;
        const std::function<void()>& apriAltre;
        GrigliaTabella* altre[2];
    } casi[] = {
        {"ResetPC", apriLambda, {p.Giri_Lambda(), p.Giri_LambdaDef()}},
        {"ResetPCDef", apriLambda, {p.Giri_Lambda(), p.Giri_LambdaDef()}},
        {"TastoMappa", apriReset, {p.Giri_ResCO(), p.Giri_ResCODef()}},
        {"TastoMappaDef", apriReset, {p.Giri_ResCO(), p.Giri_ResCODef()}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tasto);
        QWidget* tasto = w(QString::fromLatin1(c.tasto));
        ASSERT_TRUE(tasto->isVisible() && tasto->isEnabled());
        // The control Tab leaves for the button.
        QWidget* prima = tasto->previousInFocusChain();
        while (!(prima->isVisible() && prima->isEnabled() && (prima->focusPolicy() & Qt::TabFocus)))
            prima = prima->previousInFocusChain();
        prima->setFocus(Qt::MouseFocusReason);
        c.apriAltre();
        for (GrigliaTabella* g : c.altre)
            ASSERT_TRUE(g->isVisible()) << g->objectName().toStdString();
        QTest::keyClick(prima, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), tasto);
        for (GrigliaTabella* g : c.altre) {
            EXPECT_FALSE(g->isVisible()) << g->objectName().toStdString();
            EXPECT_FALSE(g->isEnabled()) << g->objectName().toStdString();
        }
        // The focus given back with the window (a box a page check raised, closed) moves
        // nothing: what the check opened behind the box stays.
        c.apriAltre();
        for (const Qt::FocusReason motivo : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
            QFocusEvent ritorno(QEvent::FocusIn, motivo);
            QCoreApplication::sendEvent(tasto, &ritorno);
            for (GrigliaTabella* g : c.altre)
                EXPECT_TRUE(g->isVisible()) << g->objectName().toStdString();
        }
    }
}

TEST_F(FullLoadPage, AnUnappliedLambdaThresholdIsAskedAboutInEveryEdition)
{
    // The pair is sent from its boxes in every edition, so leaving it edited asks first.
    for (const Edizione& e : {Edizione{}, en()}) {
        apro(pagina::PienoCarico, e);
        scrivo("ValPC_11", "50");
        domande.clear();
        risposte = {RispostaNo};
        finestra->Esci_Click();
        ASSERT_EQ(domande.size(), 1);
        EXPECT_EQ(domande[0], settings.LeggoTesto("MessaP", "SEGNALAZIONE_1"));
        EXPECT_FALSE(finestra->Chiusa());
    }
}

TEST_F(FullLoadPage, AnUntouchedSpeedGoesBackAsItCame)
{
    // The base edition sends the stored self-adaptation speed: 500, shown 2 steps per
    // second, went out rebuilt from that figure as 488.
    metto(unit.eeprom, 3256, 2, 500);
    apro(pagina::PienoCarico);
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.liveMemory, 140, 2), 500);
}

TEST_F(FullLoadPage, UntouchedLambdaThresholdsGoBackAsTheyCame)
{
    // 8-bit inputs, a 0-5 V probe: 99, 400, 90 and 380 show 25, 100, 22 and 95; rebuilt from
    // those figures they were 100, 401, 88 and 381.
    risoluzione.Risoluzione10Bit = false;
    tarature.Sonda_Lambda[0].DatoSalvato = 2;
    const std::vector<ValoreUnita> valori = {{Parametri[11].ram, Parametri[11].ee, 99, 90},
                                             {Parametri[12].ram, Parametri[12].ee, 400, 380}};
    metto(valori);
    apro(pagina::PienoCarico, vxa());
    ApplicoInvariati(valori);
}

// With the two-point pressure sensor the pressure thresholds show 1000 mbar until its points are
// acquired, and never less than 100 mbar: rebuilt from that figure they went back as 0, or as 165.
TEST_F(FullLoadPage, UntouchedPressureThresholdsOfTheTwoPointSensorGoBackAsTheyCame)
{
    tarature.P1.Dato = 2;
    const std::vector<ValoreUnita> valori = {{Parametri[2].ram, Parametri[2].ee, 150, 140},
                                             {Parametri[3].ram, Parametri[3].ee, 100, 120}};
    for (const auto& [punto380, punto1000] : {std::pair{-1.0, -1.0}, std::pair{300.0, 600.0}}) {
        tarature.MAP[0].Dato = tarature.MAP[0].DatoSalvato = punto380;
        tarature.MAP[1].Dato = tarature.MAP[1].DatoSalvato = punto1000;
        metto(valori);
        apro(pagina::PienoCarico, vxa());
        ApplicoInvariati(valori);
    }
}

// The step mode hides rows 5 to 8 and the check skips them, yet they go out from their boxes:
// a minus pasted there before the switch (the keys type none) went out in two's complement
// (-100 as 9C, FF9C, or the period FFF6).
TEST_F(FullLoadPage, APastedNegativeValueThatTheStepModeHidesIsRefused)
{
    for (int k = 5; k <= 8; ++k) {
        SCOPED_TRACE(k);
        apro(pagina::PienoCarico, vxa());
        ASSERT_EQ(pagina().GestStep()->currentIndex(), 2);
        const QString nome = QStringLiteral("ValPC_%1").arg(k);
        auto* box = w<CasellaValore>(nome);
        const QString letto = box->text();
        incollo(box, QStringLiteral("-100"));
        pagina().GestStep()->Scelgo(1);
        ASSERT_FALSE(box->isVisibleTo(finestra.get()));
        rifiutoSenzaInvio([&] { finestra->Applica_Click(0); }, pagina().ChiaveControllo());
        // The value the unit gave, left in the hidden box, still goes back as it came.
        scrivo(nome, letto);
        finestra->Applica_Click(0);
        ASSERT_TRUE(fine());
        const int lavoro[] = {20, 10, 100, 200};
        EXPECT_EQ(leggo(unit.liveMemory, Parametri[k].ram, Parametri[k].nByte), lavoro[k - 5]);
        metto(unit.liveMemory, Parametri[4].ram, 1, 255);
    }
}

} // namespace
} // namespace torvex
