// The idle page end to end through the simulated unit: its opening read and what it fills
// per edition, the linking of the paired thresholds, the check, apply and store frames with
// what their acknowledgements record, and the live throttle poll, which also resumes after
// an apply.
#include "core/Helpers.h"
#include "tuning/ListaScelta.h"
#include "tuning/PaginaMinimo.h"
#include "tuning/TuningFixture.h"

#include <QApplication>
#include <QRegularExpression>

namespace torvex {
namespace {

using test::en;
using test::TuningFixture;
using test::vxa;

// Unit cells of the twelve idle parameters: EEPROM, working memory, bytes.
struct Indirizzi {
    int ee, ram, nByte;
};
constexpr Indirizzi Parametri[12] = {{3136, 51, 2}, {3116, 181, 2}, {3102, 176, 1}, {3112, 23, 2},
                                     {3114, 179, 2}, {3130, 31, 2},  {3128, 29, 2},  {3260, 183, 2},
                                     {3158, 88, 2},  {3164, 76, 1},  {3118, 234, 1}, {3160, 198, 2}};

class IdlePage : public TuningFixture {
protected:
    void SetUp() override
    {
        TuningFixture::SetUp();
        // Working / stored raw values: pressure thresholds, rich control on (stored off).
        const int lavoro[12] = {900, 1100, 0, 200, 300, 100, 400, 10, 20, 5, 0, 8};
        const int salvato[12] = {850, 1000, 0, 200, 300, 90, 380, 10, 20, 4, 255, 6};
        for (int i = 0; i < 12; ++i) {
            metto(unit.liveMemory, Parametri[i].ram, Parametri[i].nByte, lavoro[i]);
            metto(unit.eeprom, Parametri[i].ee, Parametri[i].nByte, salvato[i]);
        }
        metto(unit.liveMemory, 45, 2, 1400);
        metto(unit.eeprom, 3140, 2, 1300);
        unit.eeprom[3290] = char(0x12);
        // The limits a decoded unit gives the records.
        const std::pair<int, int> campi[12] = {{500, 1400}, {500, 1500}, {0, 1}, {400, 1000}, {400, 1000}, {0, 380},
                                               {90, 1023},  {1, 130},    {1, 130}, {1, 50},   {0, 1},      {1, 65535}};
        for (int i = 0; i < 12; ++i)
            limiti(186 + i, campi[i].first, campi[i].second);
        memoria.CutOff[1].Dato[0] = QStringLiteral("    1500");
        tarature.P1.Dato = 0;  // manifold pressure: raw * 121 / 50 + 93 mbar
    }

    PaginaMinimo& pagina() const { return *static_cast<PaginaMinimo*>(finestra->Pagina()); }
    bool visibile(const char* nome) const { return w(QString::fromLatin1(nome))->isVisibleTo(finestra.get()); }
};

TEST_F(IdlePage, OpeningReadAsksWorkingThenStoredValuesAndFillsThePage)
{
    const int prima = int(unit.received().size());
    apro(pagina::Minimo, vxa());
    QStringList attese;
    for (const Indirizzi& p : Parametri)
        attese << QStringLiteral("R%1%2").arg(p.ram, 4, 10, QChar(u'0')).arg(p.nByte, 4, 10, QChar(u'0'))
               << QStringLiteral("O%1%2").arg(p.ee, 4, 10, QChar(u'0')).arg(p.nByte, 4, 10, QChar(u'0'));
    attese << "R00450002" << "O31400002" << "O32900001";
    ASSERT_EQ(attese.size(), 27);
    EXPECT_EQ(ricevute(prima), attese);

    const std::pair<const char*, const char*> mostrati[] = {
        {"ValMin_0", "     900"}, {"MinDef_0", "     850"}, {"ValMin_3", "     577"}, {"MinDef_4", "     819"},
        {"ValMin_7", "      98"}, {"ValMin_9", "       5"}, {"MinDef_9", "       4"}, {"ValMin_11", "     4.0"},
        {"MinDef_11", "     3.0"}, {"UmiDef_16", "mbar"},    {"Umi_16", "mbar"},
    };
    for (const auto& [nome, valore] : mostrati)
        EXPECT_EQ(testo(nome), valore) << nome;
    EXPECT_EQ(testo("LabMP_16"), settings.LeggoTesto("MessaP", "LABMIN.3"));
    EXPECT_EQ(pagina().SogliaMin()->currentIndex(), 0);
    EXPECT_EQ(testo("MinDef_2"), settings.LeggoTesto("CANALI", "MAP"));
    // Rich control on in the unit, off as stored: the box shows, the stored time does not.
    EXPECT_EQ(pagina().Inibiz()->currentIndex(), 0);
    EXPECT_TRUE(visibile("ValMin_11"));
    EXPECT_TRUE(visibile("Umi_24"));
    EXPECT_EQ(testo("MinDef_10"), settings.LeggoTesto("INIBIZ", "TIPO.1"));
    EXPECT_FALSE(visibile("MinDef_11"));
    EXPECT_FALSE(visibile("UmiDef_24"));
    // The pairs bound each other by the values read (VXA: the speeds too).
    const std::pair<const char*, const char*> suggerimenti[] = {
        {"ValMin_0", "500 - 1100"}, {"ValMin_1", "900 - 1500"}, {"ValMin_3", "400 - 819"},
        {"ValMin_5", "0 - 400"},    {"ValMin_6", "100 - 1023"}, {"ValMin_8", "1 - 130"},
    };
    for (const auto& [nome, atteso] : suggerimenti)
        EXPECT_EQ(w(QString::fromLatin1(nome))->toolTip(), atteso) << nome;
    EXPECT_EQ(memoria.Minimo[1].LimiteMax, 1500);
    EXPECT_EQ(memoria.MinimoExtra[0].Dato[1], "    1400");
    EXPECT_EQ(memoria.MinimoExtra[1].Dato[0], "       0");
    EXPECT_TRUE(finestra->LeggoTPS.isActive());
}

TEST_F(IdlePage, EditionsShowTheirRowsAndCheckTheEntrySpeedTheirWay)
{
    struct Caso {
        Edizione edizione;
        bool righe1e7;
        const char* primaSoglia;
        int limiteUscita = 1500;  // the exit speed's upper limit
        int uscitaInviata = 0;    // base edition: the exit speed the apply sends
    } casi[] = {{vxa(), true, "MAP"}, {en(), true, "TPS"}, {{}, false, "MAP", 1500, 1300}, {{}, false, "MAP", 1250, 1250}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.edizione.VersioneVXA * 2 + c.edizione.VersioneEN);
        // Linked limits stay in the model after the window closes: start each edition afresh.
        limiti(186, 500, 1400);
        limiti(187, 500, c.limiteUscita);
        apro(pagina::Minimo, c.edizione);
        for (const char* nome : {"ValMin_1", "LabMP_14", "MinDef_1", "ValMin_7", "Umi_20", "UmiDef_20"})
            EXPECT_EQ(visibile(nome), c.righe1e7) << nome;
        EXPECT_TRUE(visibile("ValMin_8"));
        EXPECT_EQ(pagina().SogliaMin()->itemText(0), settings.LeggoTesto("CANALI", c.primaSoglia));
        // An entry speed above the exit speed: the base edition knows only row 0's own limits.
        scrivo("ValMin_0", "1200");
        finestra->Applica_Click(0);
        if (c.righe1e7) {
            EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLMINIMO"));
        } else {
            EXPECT_TRUE(finestra->Segnalazione()->text().isEmpty());
            ASSERT_TRUE(fine());
            // No exit speed of its own: 100 rpm above the entry speed, held at its limit.
            EXPECT_EQ(leggo(unit.liveMemory, 181, 2), c.uscitaInviata);
            // All of it applied: leaving asks only about the stored values; the hidden rows,
            // whose boxes are not what the apply sent, are no edit left unapplied.
            domande.clear();
            risposte = {RispostaNo};
            finestra->Esci_Click();
            EXPECT_EQ(domande, QStringList{settings.LeggoTesto("MessaP", "SEGNALAZIONE_2")});
        }
    }
}

TEST_F(IdlePage, LeavingABoxMakesItTheFacingBoundOfItsPartner)
{
    risoluzione.Risoluzione10Bit = false;
    tarature.Sonda_Lambda[0].DatoSalvato = 1;
    apro(pagina::Minimo, vxa());
    scrivo("ValMin_0", "850");
    EXPECT_EQ(memoria.Minimo[1].LimiteMin, 850);
    EXPECT_EQ(w("ValMin_1")->toolTip(), "850 - 1500");
    // Lambda thresholds: the typed display value goes back to the probe's scale.
    scrivo("ValMin_5", "100");
    EXPECT_EQ(memoria.Minimo[6].LimiteMin, 184);
    EXPECT_EQ(w("ValMin_6")->toolTip(), "100 - 255");
    // Pressure type: the millibar value as it is.
    scrivo("ValMin_3", "500");
    EXPECT_EQ(memoria.Minimo[4].LimiteMin, 500);
    EXPECT_EQ(w("ValMin_4")->toolTip(), "500 - 1000");
    // Throttle type on an uncalibrated throttle: the boxes blank, the bound on the 10-bit scale.
    pagina().SogliaMin()->Scelgo(1);
    EXPECT_EQ(testo("ValMin_3"), "        ");
    EXPECT_EQ(testo("LabMP_16"), settings.LeggoTesto("MessaP", "LABMIN.13"));
    EXPECT_EQ(w("ValMin_3")->toolTip(), "0 - 255");
    scrivo("ValMin_3", "128");
    EXPECT_EQ(memoria.Minimo[4].LimiteMin, 514);
    EXPECT_EQ(w("ValMin_4")->toolTip(), "128 - 255");
    // Leaving the list with another choice than the unit's marks it.
    pagina().SogliaMin()->Lascio();
    EXPECT_TRUE(Rosso(pagina().SogliaMin()));
    pagina().SogliaMin()->Scelgo(0);
    pagina().SogliaMin()->Lascio();
    EXPECT_TRUE(Rosso(pagina().SogliaMin()));
}

TEST_F(IdlePage, ChecksRefuseTheFirstBadValueInRowOrder)
{
    struct Caso {
        std::vector<std::pair<const char*, const char*>> valori;
        const char* fallito;  // "" passes
    } casi[] = {
        {{}, ""},
        {{{"ValMin_0", "850"}, {"ValMin_1", "800"}}, "ValMin_0"},
        {{{"ValMin_1", "1600"}}, "ValMin_1"},
        {{{"ValMin_4", "1100"}}, "ValMin_4"},
        {{{"ValMin_5", "500"}}, "ValMin_5"},
        {{{"ValMin_8", "0"}}, "ValMin_8"},
        {{{"ValMin_11", "40000"}}, "ValMin_11"},  // 80000 half-seconds do not fit two bytes
        {{{"ValMin_11", "7.25"}}, "ValMin_11"},   // no whole number of half seconds
        {{{"ValMin_11", "7.5"}}, ""},
        {{{"ValMin_11", "30000"}}, ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.fallito);
        apro(pagina::Minimo, vxa());
        for (const auto& [nome, valore] : c.valori)
            scrivo(nome, valore);
        const int prima = int(unit.received().size());
        finestra->Applica_Click(0);
        if (*c.fallito) {
            EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLMINIMO"));
            settle(30);
            EXPECT_EQ(int(unit.received().size()), prima);
        } else {
            ASSERT_TRUE(fine());
            EXPECT_EQ(ricevute(prima).size(), 12);
        }
    }
    EXPECT_EQ(leggo(unit.liveMemory, 198, 2), 60000);
    // Rich control off: its time is neither checked nor shown.
    apro(pagina::Minimo, vxa());
    scrivo("ValMin_11", "0");
    pagina().Inibiz()->Scelgo(1);
    EXPECT_FALSE(visibile("ValMin_11"));
    finestra->Applica_Click(0);
    EXPECT_TRUE(finestra->Segnalazione()->text().isEmpty());
    ASSERT_TRUE(fine());
    EXPECT_EQ(quint8(unit.liveMemory[234]), 255);
}

TEST_F(IdlePage, StoreWritesEachValueToWorkingMemoryThenEepromAndRecordsWhatWasSent)
{
    apro(pagina::Minimo, vxa());
    scrivo("ValMin_0", "900");
    scrivo("ValMin_11", "2");
    const int prima = int(unit.received().size());
    finestra->Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima),
              (QStringList{"W005100020384", "S313600020384", "W01810002044C", "S31160002044C", "W0176000100",
                           "S3102000200FF", "W0023000200C8", "S3112000200C8", "W01790002012C", "S31140002012C",
                           "W003100020064", "S313000020064", "W002900020190", "S312800020190", "W01830002000A",
                           "S32600002000A", "W008800020014", "S315800020014", "W0076000105", "S3164000205FF",
                           "W0234000100", "S3118000200FF", "W019800020004", "S316000020004"}));
    EXPECT_EQ(leggo(unit.eeprom, 3160, 2), 4);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(memoria.Minimo[i].Dato[0], memoria.Minimo[i].Dato[1]) << i;
    EXPECT_EQ(memoria.Minimo[11].Dato[0], "     2.0");
    EXPECT_EQ(testo("MinDef_11"), "     2.0");
    EXPECT_EQ(testo("MinDef_10"), settings.LeggoTesto("INIBIZ", "TIPO.0"));
    EXPECT_TRUE(visibile("MinDef_11"));
    EXPECT_TRUE(visibile("UmiDef_24"));
    EXPECT_TRUE(finestra->LeggoTPS.isActive());
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_TRUE(finestra->Chiusa());
}

// The threshold-type and inhibition bytes are read as "FF or not": a byte other than 00 or
// FF stays in both memories when only another value of the page is stored.
TEST_F(IdlePage, AStoreKeepsTheListBytesTheUnitHolds)
{
    for (const Indirizzi& a : {Parametri[2], Parametri[10]}) {
        unit.liveMemory[a.ram] = char(0x07);
        unit.eeprom[a.ee] = char(0x07);
    }
    apro(pagina::Minimo, vxa());
    ASSERT_EQ(pagina().SogliaMin()->currentIndex(), 0);
    ASSERT_EQ(pagina().Inibiz()->currentIndex(), 0);
    scrivo("ValMin_0", "900");
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.eeprom, 3136, 2), 900);
    for (const Indirizzi& a : {Parametri[2], Parametri[10]}) {
        EXPECT_EQ(quint8(unit.liveMemory[a.ram]), 0x07) << a.ee;
        EXPECT_EQ(quint8(unit.eeprom[a.ee]), 0x07) << a.ee;
    }
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());
}

TEST_F(IdlePage, BaseEditionSendsTheExitSpeedFromTheEntrySpeedAndRecordsThatValue)
{
    limiti(187, 500, 1050);
    apro(pagina::Minimo);
    for (const auto& [entrata, attesa] : {std::pair{"900", 1000}, std::pair{"1000", 1050}}) {
        scrivo("ValMin_0", entrata);
        finestra->Applica_Click(0);
        ASSERT_TRUE(fine());
        EXPECT_EQ(leggo(unit.liveMemory, 181, 2), attesa);
        EXPECT_EQ(ConvertoNumero(memoria.Minimo[1].Dato[1]), attesa);
    }
    // The stored values go back as they are, all twelve.
    const int prima = int(unit.received().size());
    finestra->Applica_Click(1);
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima).size(), 12);
    EXPECT_EQ(leggo(unit.liveMemory, 181, 2), 1000);
    EXPECT_TRUE(Rosso(w("LabTxt_5")));
}

TEST_F(IdlePage, LivePollReadsTheThrottleThresholdsAndResumesAfterAnApply)
{
    tarature.TPS[5].Dato = 1;  // calibrated throttle
    unit.liveMemory[176] = char(255);
    unit.eeprom[3102] = char(255);
    metto(unit.liveMemory, 23, 2, 1023);
    metto(unit.liveMemory, 179, 2, 512);
    apro(pagina::Minimo, vxa());
    EXPECT_FALSE(visibile("ValMin_3"));
    EXPECT_TRUE(visibile("MinVis_3"));
    EXPECT_EQ(testo("MinVis_3"), "     255");
    EXPECT_EQ(testo("MinVis_4"), "     128");
    EXPECT_EQ(testo("UmiDef_16"), settings.LeggoTesto("MISURE", "MISURA.9"));

    metto(unit.liveMemory, 23, 2, 400);
    int prima = int(unit.received().size());
    finestra->LeggoTPS_Timer();
    EXPECT_EQ(link.OperazioneInCorso, codice::LetturaTPS);
    EXPECT_TRUE(finestra->isEnabled());
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima), (QStringList{"R00230002", "R01790002"}));
    EXPECT_EQ(testo("MinVis_3"), "     100");
    EXPECT_EQ(testo("MinDef_3"), "     100");
    EXPECT_EQ(memoria.Minimo[3].Dato[0], memoria.Minimo[3].Dato[1]);

    // The live thresholds are left out of an apply, and the poll goes on afterwards.
    prima = int(unit.received().size());
    finestra->Applica_Click(0);
    EXPECT_FALSE(finestra->LeggoTPS.isActive());
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima).size(), 10);
    EXPECT_TRUE(ricevute(prima).filter(QRegularExpression("^W0(023|179)")).isEmpty());
    EXPECT_TRUE(finestra->LeggoTPS.isActive());
    // A store leaves them out too: ten values, each twice. The poll's tick comes while the
    // store runs and leaves it whole.
    prima = int(unit.received().size());
    finestra->InMemor_Click();
    finestra->LeggoTPS_Timer();
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima).size(), 20);
    EXPECT_EQ(memoria.Minimo[5].Dato[0], memoria.Minimo[5].Dato[1]);
}

// Stored pressure thresholds with the throttle type working: the live throttle values are
// not taken for stored pressures, so writing the stored values puts the unit's own back.
TEST_F(IdlePage, LivePollLeavesStoredPressureThresholdsAsStored)
{
    tarature.TPS[5].Dato = 1;
    unit.liveMemory[176] = char(255);
    apro(pagina::Minimo, vxa());
    metto(unit.liveMemory, 23, 2, 1023);
    finestra->LeggoTPS_Timer();
    ASSERT_TRUE(fine());
    EXPECT_EQ(testo("MinVis_3"), "     255");
    EXPECT_EQ(testo("MinDef_3"), "     577");
    const int prima = int(unit.received().size());
    finestra->Applica_Click(1);
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima).filter(QRegularExpression("^W0(023|179)")),
              (QStringList{"W0023000200C8", "W01790002012C"}));
}

// The live thresholds keep coming whenever the installer is back on the page: after a
// refused write and after declining to leave with unapplied edits.
TEST_F(IdlePage, LivePollResumesAfterARefusalAndADeclinedLeave)
{
    tarature.TPS[5].Dato = 1;
    unit.liveMemory[176] = char(255);
    unit.eeprom[3102] = char(255);
    apro(pagina::Minimo, vxa());
    ASSERT_TRUE(finestra->LeggoTPS.isActive());
    const std::function<void()> casi[] = {
        [&] {
            unit.refuseAt(int(unit.received().size()) + 2);
            finestra->Applica_Click(0);
            EXPECT_FALSE(finestra->LeggoTPS.isActive());
            ASSERT_TRUE(fine());
        },
        [&] {
            scrivo("ValMin_9", "7");
            risposte = {RispostaNo};
            finestra->Esci_Click();
            EXPECT_EQ(domande.size(), 1);
            EXPECT_FALSE(finestra->Chiusa());
        },
    };
    for (std::size_t n = 0; n < std::size(casi); ++n) {
        SCOPED_TRACE(n);
        casi[n]();
        EXPECT_TRUE(finestra->LeggoTPS.isActive());
    }
}

TEST_F(IdlePage, LeavingPutsBackTheStoredValues)
{
    apro(pagina::Minimo, vxa());
    scrivo("ValMin_9", "7");
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    const int prima = int(unit.received().size());
    risposte = {RispostaSi};
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(runUntil([this] { return finestra->Chiusa(); }));
    const QStringList inviate = ricevute(prima);
    ASSERT_EQ(inviate.size(), 12);
    EXPECT_EQ(inviate[0], "W005100020352");
    EXPECT_EQ(inviate[10], "W02340001FF");
    EXPECT_EQ(quint8(unit.liveMemory[76]), 4);
}

// The rich control time is kept in half seconds: an untouched odd count goes back as it is.
TEST_F(IdlePage, AnUntouchedHalfSecondTimeIsWrittenBackUnchanged)
{
    metto(unit.liveMemory, 198, 2, 9);
    apro(pagina::Minimo, vxa());
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.liveMemory, 198, 2), 9);
}

TEST_F(IdlePage, UntouchedSpeedsAreWrittenBackUnchanged)
{
    // Shown 10 and 20 steps per second, rebuilt from those figures they were 98 and 49. The
    // base edition hides row 7, whose box still goes out.
    metto(unit.liveMemory, 183, 2, 100);
    metto(unit.liveMemory, 88, 2, 50);
    metto(unit.eeprom, 3260, 2, 500);
    apro(pagina::Minimo);
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.liveMemory, 183, 2), 100);
    EXPECT_EQ(leggo(unit.liveMemory, 88, 2), 50);
    finestra->Applica_Click(1);
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.liveMemory, 183, 2), 500);  // shown 2: rebuilt it was 488
}

TEST_F(IdlePage, UntouchedThresholdsAreWrittenBackUnchanged)
{
    // 8-bit inputs and a probe on the 470 scale: each of these shows a figure that, rebuilt,
    // is one count off (400 shows 100, 401 from it).
    risoluzione.Risoluzione10Bit = false;
    tarature.Sonda_Lambda[0].DatoSalvato = 1;
    const auto valore = [](int riga, int lavoro, int salvato) {
        return ValoreUnita{Parametri[riga].ram, Parametri[riga].ee, lavoro, salvato};
    };
    const std::vector<ValoreUnita> valori = {
        valore(3, 400, 512),  // throttle: 100 -> 401, 128 -> 514
        valore(4, 512, 600),  // 128 -> 514, 150 -> 602
        valore(5, 99, 99),    // lambda: 54 -> 100
        valore(6, 401, 401),  // 218 -> 402
    };
    unit.liveMemory[176] = char(255);  // the throttle type, on an uncalibrated throttle
    unit.eeprom[3102] = char(255);
    metto(valori);
    apro(pagina::Minimo, vxa());
    ApplicoInvariati(valori);

    // Shown as pressures (200 and 300 show 577 and 819 mbar), the same figures typed after a
    // switch to the throttle type are throttle values, sent as typed on 10-bit inputs.
    risoluzione.Risoluzione10Bit = true;
    unit.liveMemory[176] = char(0);
    metto(unit.liveMemory, 23, 2, 200);
    metto(unit.liveMemory, 179, 2, 300);
    apro(pagina::Minimo, vxa());
    pagina().SogliaMin()->Scelgo(1);
    scrivo("ValMin_3", "577");
    scrivo("ValMin_4", "819");
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.liveMemory, 23, 2), 577);
    EXPECT_EQ(leggo(unit.liveMemory, 179, 2), 819);
}

// Rich control off hides the disable time and the check skips it, yet it goes out from its box:
// a minus pasted there before the switch (the keys type none) went out in two's complement
// (-5 s as FFF6).
TEST_F(IdlePage, APastedNegativeTimeThatRichControlOffHidesIsRefused)
{
    apro(pagina::Minimo, vxa());
    ASSERT_EQ(pagina().Inibiz()->currentIndex(), 0);
    auto* box = w<CasellaValore>(QStringLiteral("ValMin_11"));
    const QString letto = box->text();
    incollo(box, QStringLiteral("-5"));
    pagina().Inibiz()->Scelgo(1);
    ASSERT_FALSE(box->isVisibleTo(finestra.get()));
    rifiutoSenzaInvio([&] { finestra->InMemor_Click(); }, QStringLiteral("CTRLMINIMO"));
    // The time the unit gave, left in the hidden box, still goes back as it came.
    scrivo(QStringLiteral("ValMin_11"), letto);
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(leggo(unit.liveMemory, 198, 2), 8);
    EXPECT_EQ(leggo(unit.eeprom, 3160, 2), 8);
}

} // namespace
} // namespace torvex
