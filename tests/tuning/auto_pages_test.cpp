// The three self-adaptation pages through the simulated unit: the opening reads with the
// speed position found in the values, the speed bars, the checks, the write frames of
// F1/F2/F5 and what their acknowledgements change, refusals and the leave check.
#include "model/PresetVelocita.h"
#include "tuning/PaginaAuto.h"
#include "tuning/TuningFixture.h"

#include <QApplication>
#include <QScrollBar>

namespace torvex {
namespace {

constexpr Edizione VXA{true, false};
constexpr Edizione Base{};

class AutoPages : public test::TuningFixture {
protected:
    void SetUp() override
    {
        TuningFixture::SetUp();
        for (int r = 276; r <= 278; ++r)
            limiti(r, 0, 65535);
        for (int r : {279, 280, 281, 282, 283, 284, 287, 288, 289, 290, 291, 292, 293, 294, 295, 302, 303, 304})
            limiti(r, 0, 255);
        // Page 9: on, 200/200/6 working (the third preset), 300/300/2 stored (the first).
        unit.liveMemory[256] = 1;
        metto(unit.liveMemory, 241, 2, 200);
        metto(unit.liveMemory, 243, 2, 200);
        const int lavoro9[] = {10, 11, 6, 12, 13, 14};   // RAM 245 to 250
        for (int k = 0; k < 6; ++k)
            unit.liveMemory[245 + k] = char(lavoro9[k]);
        unit.eeprom[3842] = 1;
        metto(unit.eeprom, 3796, 2, 7);   // 3.5 s
        metto(unit.eeprom, 3798, 2, 300);
        metto(unit.eeprom, 3800, 2, 300);
        const int salvato9[] = {20, 21, 2, 22, 23, 24};  // 3802 to 3807
        for (int k = 0; k < 6; ++k)
            unit.eeprom[3802 + k] = char(salvato9[k]);
        // Page 10: rows 2 to 10 working 31 to 39, stored 41 to 49.
        const int ram10[] = {1505, 1506, 1507, 1499, 1525, 1508, 1509, 1510, 1531};
        const int ee10[] = {3825, 3826, 3827, 3824, 3828, 3830, 3831, 3832, 3829};
        for (int k = 0; k < 9; ++k) {
            unit.liveMemory[ram10[k]] = char(31 + k);
            unit.eeprom[ee10[k]] = char(41 + k);
        }
        // Page 11: on, 4 samples working (the third preset), 7 stored (custom).
        unit.liveMemory[255] = 1;
        unit.liveMemory[138] = 4;
        unit.liveMemory[120] = 15;
        unit.liveMemory[121] = 16;
        unit.eeprom[3840] = 1;
        unit.eeprom[3836] = 7;
        unit.eeprom[3837] = 17;
        unit.eeprom[3838] = 18;
    }

    PaginaAuto& pagina() const { return *static_cast<PaginaAuto*>(finestra->Pagina()); }
    QScrollBar* barra() const { return pagina().Barra(); }
    bool visibile(const QString& nome) const { return w(nome)->isVisibleTo(finestra.get()); }
    QString velo(int posizione) const { return settings.LeggoTesto("VELOAUTO", QStringLiteral("VELO.%1").arg(posizione)); }
    QString riempito(const QString& nome, int da, int a) const
    {
        QString visibili;
        for (int r = da; r <= a; ++r)
            visibili += visibile(QStringLiteral("%1_%2").arg(nome).arg(r)) ? u'1' : u'0';
        return visibili;
    }
};

TEST_F(AutoPages, OpeningReadsFindThePositionsAndShowTheValues)
{
    struct Caso {
        int pagina;
        QStringList frames;
        std::vector<std::pair<const char*, const char*>> mostrati;
        const char* barra;
        int posizione;
        int posizioneSalvata;
    } casi[] = {
        {pagina::AutoA,
         {"R02560001", "O38420001", "O37960002", "R02410002", "O37980002", "R02430002", "O38000002", "R02450001",
          "O38020001", "R02460001", "O38030001", "R02470001", "O38040001", "R02480001", "O38050001", "R02490001",
          "O38060001", "R02500001", "O38070001"},
         {{"ValAuto_2", "     3.5"}, {"AutoDef_2", "     3.5"}, {"ValAutoV_3", "     200"}, {"ValAutoV_4", "     200"},
          {"ValAutoV_7", "       6"}, {"ValAuto_8", "      12"}, {"AutoDef_3", "     300"}, {"AutoDef_10", "      24"},
          {"Umi_72", "s"}},
         "ValAutoV_1", 2, 0},
        {pagina::AutoAE,
         {"R02560001", "O38420001", "R15050001", "O38250001", "R15060001", "O38260001", "R15070001", "O38270001",
          "R14990001", "O38240001", "R15250001", "O38280001", "R15080001", "O38300001", "R15090001", "O38310001",
          "R15100001", "O38320001", "R15310001", "O38290001", "R02410002", "O37980002", "R02430002", "O38000002",
          "R02470001", "O38040001", "R02480001", "O38050001"},
         {{"ValAutoE_2", "      31"}, {"ValAutoE_10", "      39"}, {"AutoEDef_5", "      44"}},
         "ValAutoEV_1", 2, 0},
        {pagina::AutoAM,
         {"R02550001", "O38400001", "R01380001", "O38360001", "R01200001", "O38370001", "R01210001", "O38380001"},
         {{"ValAutoMV_2", "       4"}, {"ValAutoM_3", "      15"}, {"AutoMDef_2", "       7"}, {"AutoMDef_4", "      18"}},
         "ValAutoMV_1", 2, 6},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.pagina);
        const int prima = int(unit.received().size());
        apro(c.pagina, VXA);
        EXPECT_EQ(ricevute(prima), c.frames);
        for (const auto& [nome, valore] : c.mostrati)
            EXPECT_EQ(testo(QString::fromLatin1(nome)), QString::fromLatin1(valore)) << nome;
        EXPECT_EQ(barra()->value(), c.posizione);
        EXPECT_EQ(testo(QString::fromLatin1(c.barra)), velo(c.posizione));
        EXPECT_FALSE(Rosso(w(QString::fromLatin1(c.barra))));
        EXPECT_EQ(testo(QString::fromLatin1(c.barra).replace("ValAuto", "Auto").replace("V_1", "Def_1")),
                  velo(c.posizioneSalvata));
        EXPECT_TRUE(finestra->isEnabled());
        EXPECT_TRUE(finestra->Segnalazione()->text().isEmpty());
    }
    // Page 10's preset cells have no box; their values are in the model.
    EXPECT_EQ(memoria.AutoAE[13].Dato[1], "       6");
    EXPECT_EQ(memoria.AutoAE[11].Dato[0], "     300");
    // Page 11 at a preset: the preset label stands in for box 2.
    EXPECT_EQ(riempito("ValAutoM", 2, 4), "011");
    EXPECT_TRUE(visibile("ValAutoMV_2"));

    // The first preset looks like every other: its boxes give way to the preset labels.
    metto(unit.liveMemory, 241, 2, 300);
    metto(unit.liveMemory, 243, 2, 300);
    unit.liveMemory[247] = 2;
    apro(pagina::AutoA, VXA);
    EXPECT_EQ(barra()->value(), 0);
    EXPECT_EQ(riempito("ValAuto", 2, 10), "100110111");
    EXPECT_TRUE(visibile("ValAutoV_3"));
    EXPECT_EQ(testo("ValAutoV_1"), velo(0));
}

TEST_F(AutoPages, TheOnOffValuesShowOrHideTheBoxesAndStoredValues)
{
    struct Caso {
        int pagina;
        Edizione edizione;
        int ram, ee;          // the on/off cells, both 0 here when `spento`
        bool spento;
        const char* caselle;  // boxes of rows 2 to the last
        const char* salvati;  // stored-value labels of rows 2 to the last
    } casi[] = {
        {pagina::AutoA, VXA, 256, 3842, true, "000000000", "000000000"},
        {pagina::AutoA, Base, 256, 3842, false, "000000000", "000000000"},
        {pagina::AutoAE, Base, 256, 3842, false, "111111111", "111111111"},
        {pagina::AutoAE, VXA, 256, 3842, true, "000000000", "000000000"},
        {pagina::AutoAM, VXA, 255, 3840, true, "000", "000"},
        {pagina::AutoAM, Base, 255, 3840, false, "000", "000"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << c.pagina << (c.edizione.VersioneVXA ? " VXA" : " base") << c.spento);
        unit.liveMemory[c.ram] = c.spento ? 0 : 5;   // any value but 0 is on
        unit.eeprom[c.ee] = c.spento ? 0 : 5;
        apro(c.pagina, c.edizione);
        const QString nome = c.pagina == pagina::AutoA ? "ValAuto" : c.pagina == pagina::AutoAE ? "ValAutoE" : "ValAutoM";
        const QString def = c.pagina == pagina::AutoA ? "AutoDef" : c.pagina == pagina::AutoAE ? "AutoEDef" : "AutoMDef";
        const int ultima = c.pagina == pagina::AutoAM ? 4 : 10;
        EXPECT_EQ(riempito(nome, 2, ultima), QString::fromLatin1(c.caselle));
        EXPECT_EQ(riempito(def, 2, ultima), QString::fromLatin1(c.salvati));
        EXPECT_EQ(barra()->value(), c.spento ? 5 : 2);
        EXPECT_TRUE(visibile(def + "_1"));
        const Parametro& acceso = memoria.Record(c.pagina == pagina::AutoA ? 274 : c.pagina == pagina::AutoAE ? 285 : 300);
        EXPECT_EQ(acceso.Dato[1].trimmed(), c.spento ? "0" : "1");
        EXPECT_EQ(acceso.Dato[0].trimmed(), c.spento ? "0" : "1");
    }
    // Outside the VXA edition page 11 shows only its speed row.
    EXPECT_FALSE(visibile("LabMP_121"));
    EXPECT_TRUE(visibile("LabMP_120"));
}

TEST_F(AutoPages, TheSpeedBarShowsItsPositionAndWritesItsPreset)
{
    apro(pagina::AutoA, VXA);
    struct Caso {
        int posizione;
        const char* caselle;   // rows 2 to 10
        const char* sopra;     // preset labels of rows 3, 4, 7
        bool umi;
        const char* valori;    // boxes 3, 4, 7
    } casi[] = {
        {0, "100110111", "111", true, "300 300 2"},
        {5, "000000000", "000", false, "300 300 2"},
        {6, "111111111", "000", true, "300 300 2"},
        {4, "100110111", "111", true, "100 100 10"},
        {2, "100110111", "111", true, "200 200 6"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.posizione);
        barra()->setValue(c.posizione);
        EXPECT_EQ(testo("ValAutoV_1"), velo(c.posizione));
        EXPECT_EQ(riempito("ValAuto", 2, 10), QString::fromLatin1(c.caselle));
        EXPECT_EQ(QString("%1%2%3").arg(int(visibile("ValAutoV_3"))).arg(int(visibile("ValAutoV_4"))).arg(int(visibile("ValAutoV_7"))),
                  QString::fromLatin1(c.sopra));
        EXPECT_EQ(visibile("Umi_72"), c.umi);
        EXPECT_EQ(QStringList({testo("ValAuto_3").trimmed(), testo("ValAuto_4").trimmed(), testo("ValAuto_7").trimmed()})
                      .join(' '),
                  QString::fromLatin1(c.valori));
        // Captions and stored values stay; the model waits for the unit.
        EXPECT_TRUE(visibile("LabMP_75"));
        EXPECT_TRUE(visibile("AutoDef_5"));
        EXPECT_EQ(memoria.AutoA[0].Dato[1].trimmed(), "1");
        EXPECT_EQ(testo("ValAutoV_3"), testo("ValAuto_3"));
    }
    // Back at the working position, the text stays marked; a preset writes no box mark.
    EXPECT_TRUE(Rosso(w("ValAutoV_1")));
    EXPECT_FALSE(Rosso(w("ValAuto_3")));
    // A governed box left by the installer gives its hidden preset label its text too.
    barra()->setValue(6);
    scrivo("ValAuto_4", "123");
    EXPECT_EQ(testo("ValAutoV_4"), "     123");
    EXPECT_TRUE(Rosso(w("ValAuto_4")));

    // Page 11 writes position + 2; page 10 changes no box; outside VXA every box stays hidden.
    apro(pagina::AutoAM, VXA);
    barra()->setValue(4);
    EXPECT_EQ(testo("ValAutoMV_2"), "       6");
    EXPECT_EQ(testo("ValAutoM_2"), "       6");
    apro(pagina::AutoAE, VXA);
    barra()->setValue(4);
    EXPECT_EQ(testo("ValAutoE_2"), "      31");
    EXPECT_EQ(memoria.AutoAE[11].Dato[1].trimmed(), "200");
    EXPECT_EQ(riempito("ValAutoE", 2, 10), "111111111");
    for (int p : {pagina::AutoA, pagina::AutoAM}) {
        apro(p, Base);
        for (int posizione : {0, 6, 5}) {
            barra()->setValue(posizione);
            EXPECT_EQ(riempito(p == pagina::AutoA ? "ValAuto" : "ValAutoM", 2, p == pagina::AutoA ? 10 : 4).count(u'1'), 0);
            EXPECT_EQ(testo(p == pagina::AutoA ? "ValAutoV_1" : "ValAutoMV_1"), velo(posizione));
        }
    }
}

TEST_F(AutoPages, ChecksTestTheBoxesThePageAndPositionLeaveOpen)
{
    struct Caso {
        int pagina;
        Edizione edizione;
        int posizione;
        const char* casella;
        const char* valore;
        bool ok;
    } casi[] = {
        {pagina::AutoA, VXA, 2, "ValAuto_5", "256", false},
        {pagina::AutoA, VXA, 2, "ValAuto_10", "255", true},
        {pagina::AutoA, VXA, 2, "ValAuto_2", "65535", true},
        {pagina::AutoA, VXA, 2, "ValAuto_2", "20.3", false},  // kept in half seconds
        {pagina::AutoA, VXA, 2, "ValAuto_2", "12.5", true},
        {pagina::AutoA, VXA, 2, "ValAuto_3", "70000", true},   // the preset owns it
        {pagina::AutoA, VXA, 6, "ValAuto_3", "70000", false},
        {pagina::AutoA, Base, 6, "ValAuto_8", "999", true},
        {pagina::AutoAE, Base, 5, "ValAutoE_4", "256", false},  // hidden, still tested
        {pagina::AutoAM, VXA, 2, "ValAutoM_2", "256", true},
        {pagina::AutoAM, VXA, 6, "ValAutoM_2", "256", false},
        {pagina::AutoAM, VXA, 2, "ValAutoM_3", "256", false},
        {pagina::AutoAM, Base, 6, "ValAutoM_4", "256", true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << c.casella << ' ' << c.valore << " at " << c.posizione);
        apro(c.pagina, c.edizione);
        barra()->setValue(c.posizione);
        w<QLineEdit>(QString::fromLatin1(c.casella))->setText(QString::fromLatin1(c.valore));
        const PaginaMessaP::Esito esito = pagina().Controllo();
        EXPECT_EQ(esito.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(esito.controllo, w(QString::fromLatin1(c.casella)));
            EXPECT_EQ(esito.chiave, c.pagina == pagina::AutoA ? "CTRLAUTOA" : c.pagina == pagina::AutoAE ? "CTRLAUTOAE" : "CTRLAUTOAM");
        }
    }

    // A refusal sends nothing and says why; so does a time the store cannot double into 2 bytes.
    apro(pagina::AutoA, VXA);
    const int prima = int(unit.received().size());
    scrivo("ValAuto_6", "256");
    finestra->Applica_Click(0);
    EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLAUTOA"));
    scrivo("ValAuto_6", "1");
    scrivo("ValAuto_2", "40000");
    finestra->InMemor_Click();
    EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLAUTOA"));
    settle();
    EXPECT_EQ(unit.received().size(), prima);
}

TEST_F(AutoPages, StoreOfPage9WritesNineValuesThenTheOnOffAndOneBlock)
{
    apro(pagina::AutoA, VXA);
    const int prima = int(unit.received().size());
    scrivo("ValAuto_2", "3");
    scrivo("ValAuto_5", "30");
    finestra->Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima), (QStringList{"W02560001FF", "W0241000200C8", "W0243000200C8", "W024500011E",
                                            "W024600010B", "W0247000106", "W024800010C", "W024900010D",
                                            "W025000010E", "S38420002FFFF", "S37960012000600C800C81E0B060C0D0E"}));
    EXPECT_EQ(leggo(unit.eeprom, 3796, 2), 6);   // 3 s kept in half seconds
    EXPECT_EQ(quint8(unit.liveMemory[245]), 30);
    EXPECT_EQ(testo("AutoDef_5").trimmed(), "30");
    EXPECT_EQ(testo("AutoDef_1"), velo(2));
    EXPECT_EQ(memoria.AutoA[1].Dato[0].trimmed(), "2");
    // Record 2 has no working copy: it now holds what the unit stored, so leaving asks nothing.
    EXPECT_EQ(memoria.AutoA[2].Dato[1].trimmed(), "3.0");
    EXPECT_FALSE(Rosso(w("ValAuto_2")));
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_TRUE(finestra->Chiusa());
}

TEST_F(AutoPages, ApplyAndApplyStoredSendTheOnOffByteOfEachPage)
{
    struct Caso {
        int pagina;
        int posizione;   // -1: as read
        int tasto;
        QStringList frames;
    } casi[] = {
        {pagina::AutoAM, -1, Qt::Key_F1, {"W02550001FF", "W0138000104", "W012000010F", "W0121000110"}},
        {pagina::AutoAM, -1, Qt::Key_F2, {"W02550001EE", "W0138000107", "W0120000111", "W0121000112"}},
        // The unit now runs with the stored values F2 put back.
        {pagina::AutoAM, 5, Qt::Key_F1, {"W0255000100", "W0138000107", "W0120000111", "W0121000112"}},
        {pagina::AutoA, 5, Qt::Key_F1,
         {"W0256000100", "W0241000200C8", "W0243000200C8", "W024500010A", "W024600010B", "W0247000106", "W024800010C",
          "W024900010D", "W025000010E"}},
        {pagina::AutoA, -1, Qt::Key_F2,
         {"W02560001FF", "W02410002012C", "W02430002012C", "W0245000114", "W0246000115", "W0247000102", "W0248000116",
          "W0249000117", "W0250000118"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << c.pagina << " key " << c.tasto - Qt::Key_F1 + 1);
        apro(c.pagina, VXA);
        if (c.posizione >= 0)
            barra()->setValue(c.posizione);
        const int prima = int(unit.received().size());
        finestra->Form_KeyDown(c.tasto, Qt::NoModifier);
        ASSERT_TRUE(fine());
        EXPECT_EQ(ricevute(prima), c.frames);
    }
    // The last: the stored values are now the working ones, position included.
    EXPECT_EQ(memoria.AutoA[3].Dato[1].trimmed(), "300");
    EXPECT_EQ(memoria.AutoA[1].Dato[1].trimmed(), "0");
    EXPECT_FALSE(Rosso(w("ValAutoV_1")));
}

TEST_F(AutoPages, StoreOfPage10WritesThePresetOfItsPositionIntoTheSharedCells)
{
    metto(unit.liveMemory, 241, 2, 210);   // a custom working speed
    apro(pagina::AutoAE, VXA);
    ASSERT_EQ(barra()->value(), 6);
    barra()->setValue(2);
    const int prima = int(unit.received().size());
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima),
              (QStringList{"W02560001FF", "W150500011F", "W1506000120", "W1507000121", "W1499000122", "W1525000123",
                           "W1508000124", "W1509000125", "W1510000126", "W1531000127", "W0241000200C8",
                           "W0243000200C8", "W0247000106", "W024800010C", "S38420002FFFF",
                           "S38240010221F20212327242526FF", "S3798000400C800C8", "S38040002060C"}));
    EXPECT_EQ(leggo(unit.eeprom, 3798, 2), 200);
    EXPECT_EQ(memoria.AutoAE[11].Dato[1].trimmed(), "200");
    EXPECT_EQ(memoria.AutoAE[11].Dato[0].trimmed(), "200");
    EXPECT_EQ(memoria.AutoAE[1].Dato[0].trimmed(), "2");
    EXPECT_EQ(testo("AutoEDef_1"), velo(2));
    EXPECT_EQ(testo("AutoEDef_5").trimmed(), "34");
}

TEST_F(AutoPages, ARefusedFrameLeavesThePresetCellsAsTheUnitHasThem)
{
    metto(unit.liveMemory, 241, 2, 210);
    apro(pagina::AutoAE, VXA);
    barra()->setValue(0);
    const int prima = int(unit.received().size());
    unit.refuseAt(prima + 10);   // the "W" of record 11
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    settle();
    EXPECT_EQ(ricevute(prima).size(), 11);
    EXPECT_EQ(memoria.AutoAE[11].Dato[1].trimmed(), "210");
    EXPECT_EQ(memoria.AutoAE[13].Dato[1].trimmed(), "6");
    EXPECT_EQ(memoria.AutoAE[10].Dato[1].trimmed(), "39");
    EXPECT_TRUE(finestra->isEnabled());

    // A silent unit: the operation ends with its message.
    ScopedBeepCounter beep;
    unit.setSilent(true);
    finestra->Applica_Click(0);
    EXPECT_EQ(link.OperazioneInCorso, codice::ApplicaMessaP);
    link.TimeOutComandi_Timer();
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("ERRORI", "ERRORE_3"));
    EXPECT_EQ(beep.count(), 1);
}

TEST_F(AutoPages, LeavingAsksAboutAMovedBarAndTheBoxesTheEditionCompares)
{
    struct Caso {
        int pagina;
        Edizione edizione;
        const char* casella;   // edited (empty: none)
        int posizione;         // moved to (-1: not moved)
        QStringList domande;
    } casi[] = {
        {pagina::AutoA, VXA, "ValAuto_8", -1, {"SEGNALAZIONE_1"}},
        {pagina::AutoA, VXA, "ValAuto_3", -1, {}},               // the preset owns it
        {pagina::AutoA, Base, "ValAuto_8", -1, {}},
        {pagina::AutoA, Base, "", 3, {"SEGNALAZIONE_1"}},
        {pagina::AutoAM, VXA, "ValAutoM_3", -1, {"SEGNALAZIONE_1"}},
        {pagina::AutoAE, Base, "ValAutoE_9", -1, {"SEGNALAZIONE_1"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << c.pagina << ' ' << c.casella << ' ' << c.posizione);
        apro(c.pagina, c.edizione);
        // Working and stored alike, so only unapplied edits can ask.
        const int primo = c.pagina == pagina::AutoA ? 274 : c.pagina == pagina::AutoAE ? 285 : 300;
        const int ultimo = c.pagina == pagina::AutoA ? 284 : c.pagina == pagina::AutoAE ? 299 : 304;
        for (int r = primo; r <= ultimo; ++r)
            memoria.Record(r).Dato[0] = memoria.Record(r).Dato[1];
        domande.clear();
        if (*c.casella)
            scrivo(QString::fromLatin1(c.casella), "77");
        if (c.posizione >= 0)
            barra()->setValue(c.posizione);
        risposte = {RispostaNo};
        finestra->Esci_Click();
        QStringList attese;
        for (const QString& k : c.domande)
            attese << settings.LeggoTesto("MessaP", k);
        EXPECT_EQ(domande, attese);
        EXPECT_EQ(finestra->Chiusa(), attese.isEmpty());
    }
}

TEST_F(AutoPages, PositionTextsComeFromTheirSection)
{
    EXPECT_EQ(TestoVelocita(settings, 5), velo(5));
    EXPECT_EQ(TestoVelocita(settings, 0), velo(0));
    EXPECT_EQ(TestoVelocita(settings, 6), velo(6));
    EXPECT_EQ(TestoVelocita(settings, -1), velo(6));
    EXPECT_FALSE(velo(6).isEmpty());
}

// The stored disable time of page 9 (3.5 s, kept as 7 half seconds) is not edited: storing
// the page keeps it.
TEST_F(AutoPages, StoringPage9KeepsAnUntouchedHalfSecondDisableTime)
{
    apro(pagina::AutoA, VXA);
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.eeprom, 3796, 2), 7);
}

// Off (5), or custom values the edition does not show (6 outside VXA): a look at a preset and
// back must not store the preset the bar passed in the boxes it governs. The unit keeps what
// it runs there, as the offline editor keeps the loaded bytes, and the page opens again at
// the position it was left at (it opened at the preset the unit had been given).
TEST_F(AutoPages, ABarBackFromAPresetStoresTheValuesItHides)
{
    struct Caso {
        int pagina;
        Edizione edizione;
        int acceso;      // the working on/off byte
        int posizione;   // where the page opens and is left
        int preset;      // the position looked at
    } casi[] = {
        {pagina::AutoA, Base, 1, LivelloManuale, 2},
        {pagina::AutoA, VXA, 0, LivelloSpento, 2},
        {pagina::AutoAM, Base, 1, LivelloManuale, 1},
        {pagina::AutoAM, VXA, 0, LivelloSpento, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << c.pagina << (c.edizione.VersioneVXA ? " VXA" : " base") << " at " << c.posizione);
        const bool a = c.pagina == pagina::AutoA;
        // The installer's own values: 300/280 s and 9 steps, or 9 samples.
        unit.liveMemory[a ? 256 : 255] = char(c.acceso);
        metto(unit.liveMemory, 241, 2, 300);
        metto(unit.liveMemory, 243, 2, 280);
        unit.liveMemory[247] = 9;
        unit.liveMemory[138] = 9;
        apro(c.pagina, c.edizione);
        ASSERT_EQ(barra()->value(), c.posizione);
        barra()->setValue(c.preset);
        barra()->setValue(c.posizione);
        finestra->InMemor_Click();
        ASSERT_TRUE(fine());
        if (a) {
            EXPECT_EQ(leggo(unit.eeprom, 3798, 2), 300);
            EXPECT_EQ(leggo(unit.eeprom, 3800, 2), 280);
            EXPECT_EQ(leggo(unit.eeprom, 3804, 1), 9);
            EXPECT_EQ(leggo(unit.liveMemory, 243, 2), 280);
        } else {
            EXPECT_EQ(leggo(unit.eeprom, 3836, 1), 9);
            EXPECT_EQ(leggo(unit.liveMemory, 138, 1), 9);
        }
        apro(c.pagina, c.edizione);
        EXPECT_EQ(barra()->value(), c.posizione);
    }
}

// Moving the bar from the installer's own values to "off" hides the boxes a preset governs and
// the check skips them, yet they go out from their boxes: a minus pasted there before the move
// (the keys type none) went out in two's complement (-5 samples as FB).
TEST_F(AutoPages, APastedNegativeValueThatTheBarHidesIsRefused)
{
    const struct {
        int pagina;
        const char* casella;
    } casi[] = {{pagina::AutoA, "ValAuto_3"}, {pagina::AutoA, "ValAuto_7"}, {pagina::AutoAM, "ValAutoM_2"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.casella);
        apro(c.pagina, VXA);
        barra()->setValue(LivelloManuale);
        auto* box = w<CasellaValore>(QString::fromLatin1(c.casella));
        incollo(box, QStringLiteral("-5"));
        barra()->setValue(LivelloSpento);
        ASSERT_FALSE(box->isVisibleTo(finestra.get()));
        rifiutoSenzaInvio([&] { finestra->Applica_Click(0); }, pagina().ChiaveControllo());
    }
    EXPECT_EQ(unit.liveMemory[138], 4);
}

} // namespace
} // namespace torvex
