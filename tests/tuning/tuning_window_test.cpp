// The tuning window end to end through the simulated unit: the opening read of each plain
// page, apply (F1), apply stored (F2), store (F5), refusals, a silent unit and the leave
// check with its restore.
#include "support/RealWheel.h"
#include "tuning/TuningFixture.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QWindow>

namespace torvex {
namespace {

using test::TuningFixture;

class TuningWindow : public TuningFixture {
protected:
    // Opens the over-rev page with the unit falling silent after the first threshold's read.
    void AproConLetturaInterrotta()
    {
        unit.silentAt(int(unit.received().size()) + 2);
        finestra = std::make_unique<MessaP>(
            ServiziMessaP{settings, link, messaggi, memoria, tarature, edizione_, risoluzione, [] { return quint8(1); }},
            pagina::FuoriGiri);
        finestra->Form_Load();
        ASSERT_TRUE(runUntil([this] { return link.IndiceParametro == 0; }));
        settle();
        link.TimeOutComandi_Timer();
    }
};

QStringList txMess(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {"no file"};
    QStringList righe = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    righe.removeAll(QString());
    return righe;
}

QString trama(const char* corpo)
{
    return QString(QChar(2)) + QLatin1String(corpo) + QChar(3);
}

TEST_F(TuningWindow, OpeningReadSendsThePageQueueOneFrameAtATimeAndShowsConvertedValues)
{
    struct Caso {
        int pagina;
        QStringList frames;
        std::vector<std::pair<const char*, const char*>> mostrati;
    } casi[] = {
        {pagina::FuoriGiri,
         {"R00390002", "O31500002", "R00410002", "O31480002"},
         {{"ValFG_0", "    6000"}, {"FGDef_1", "    5000"}}},
        {pagina::FreqCtrl,
         {"R00880002", "O31580002", "R00900002", "O31540002", "R00920002", "O31560002", "R00820002", "O32480002",
          "R00800002", "O32500002", "R00840002", "O32520002", "R01700002", "O32580002", "R00860002", "O32540002",
          "R01400002", "O32560002", "R01960002", "O31620002", "R01830002", "O32600002", "R01770002", "O32620002"},
         // raw 10 -> 1000 / 10 / 1.024 = 97.66; raw 20 -> 48.8
         {{"ValFreq_0", "      98"}, {"FreqDef_0", "      49"}, {"ValFreq_11", "      47"}}},
        {pagina::Stechiometria,
         {"R01280001", "O31720001", "R01300001", "O31730001", "R01290001", "O31740001"},
         {{"ValStechio_0", "      14"}, {"ValStechio_2", "      16"}, {"StechioDef_1", "      11"}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.pagina);
        const int prima = int(unit.received().size());
        // At each request the window is still disabled, and every earlier request has had its reply.
        int fuoriSequenza = 0;
        int abilitata = 0;
        auto conn = QObject::connect(&unit, &test::SimulatedUnit::frameReceived, [&] {
            const int inviate = int(unit.received().size()) - prima;
            if (link.NumeroFrame + link.IndiceParametro + 2 != inviate - 1)
                ++fuoriSequenza;
            if (finestra->isEnabled())
                ++abilitata;
        });
        apro(c.pagina);
        QObject::disconnect(conn);
        EXPECT_EQ(ricevute(prima), c.frames);
        EXPECT_EQ(fuoriSequenza, 0);
        EXPECT_EQ(abilitata, 0);
        EXPECT_TRUE(finestra->isEnabled());
        EXPECT_TRUE(finestra->MP1()->isEnabled());
        for (QPushButton* t : {finestra->Applica(0), finestra->Applica(1), finestra->InMemor(), finestra->Esci()})
            EXPECT_TRUE(t->isEnabled());
        for (const auto& [nome, valore] : c.mostrati)
            EXPECT_EQ(testo(QString::fromLatin1(nome)), QString::fromLatin1(valore)) << nome;
        EXPECT_TRUE(finestra->Segnalazione()->text().isEmpty());
        // Nothing written yet: the stored column's heading is the one marked.
        EXPECT_FALSE(Rosso(finestra->LabTxt(0)));
        EXPECT_TRUE(Rosso(finestra->LabTxt(1)));
    }
}

TEST_F(TuningWindow, OverRevReadLinksTheReturnThresholdToTheFirstOne)
{
    apro(pagina::FuoriGiri);
    EXPECT_EQ(memoria.FuoriGiri[1].LimiteMax, 5850);
    // And the threshold to the return threshold: at least 150 rpm above it.
    EXPECT_EQ(w(QStringLiteral("ValFG_0"))->toolTip(), "5150 - 10000");
    EXPECT_EQ(w(QStringLiteral("ValFG_1"))->toolTip(), "1500 - 5850");
}

TEST_F(TuningWindow, ApplySendsTheEditedValuesEachAfterTheOkOfThePreviousAndLogsThem)
{
    apro(pagina::FuoriGiri);
    const int prima = int(unit.received().size());
    scrivo("ValFG_0", "7000");
    scrivo("ValFG_1", "6500");
    EXPECT_TRUE(Rosso(w("ValFG_0")));
    finestra->Form_KeyDown(Qt::Key_F1, Qt::NoModifier);
    EXPECT_FALSE(finestra->isEnabled());
    EXPECT_EQ(link.OperazioneInCorso, codice::ApplicaMessaP);
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima), (QStringList{"W003900021B58", "W004100021964"}));
    EXPECT_EQ(txMess(folder.file("TXMESS.TXT")), (QStringList{trama("W003900021B58"), trama("W004100021964")}));
    EXPECT_EQ(leggo(unit.liveMemory, 39, 2), 7000);
    EXPECT_EQ(leggo(unit.liveMemory, 41, 2), 6500);
    EXPECT_EQ(memoria.FuoriGiri[0].Dato[1].trimmed(), "7000");
    EXPECT_EQ(memoria.FuoriGiri[0].Dato[0].trimmed(), "6000");
    EXPECT_FALSE(Rosso(w("ValFG_0")));
    EXPECT_FALSE(Rosso(w("ValFG_1")));
    EXPECT_TRUE(Rosso(w("LabTxt_8")));
    EXPECT_FALSE(Rosso(w("LabTxt_9")));
    EXPECT_TRUE(finestra->isEnabled());
    EXPECT_TRUE(link.TimeOutDati.isActive());

    // F2 puts the stored values back into the working memory; the boxes keep their text.
    finestra->Form_KeyDown(Qt::Key_F2, Qt::NoModifier);
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima + 2), (QStringList{"W003900021770", "W004100021388"}));
    EXPECT_EQ(leggo(unit.liveMemory, 39, 2), 6000);
    EXPECT_EQ(memoria.FuoriGiri[0].Dato[1].trimmed(), "6000");
    EXPECT_EQ(testo("ValFG_0"), "    7000");
    EXPECT_FALSE(Rosso(w("LabTxt_8")));
    EXPECT_TRUE(Rosso(w("LabTxt_9")));
}

TEST_F(TuningWindow, StoreWritesWorkingMemoryAndEepromAndUpdatesTheStoredColumn)
{
    apro(pagina::FuoriGiri);
    const int prima = int(unit.received().size());
    scrivo("ValFG_0", "7000");
    scrivo("ValFG_1", "6500");
    finestra->Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima), (QStringList{"W003900021B58", "S315000021B58", "W004100021964", "S314800021964"}));
    EXPECT_EQ(leggo(unit.eeprom, 3150, 2), 7000);
    EXPECT_EQ(leggo(unit.eeprom, 3148, 2), 6500);
    EXPECT_EQ(testo("FGDef_0").trimmed(), "7000");
    EXPECT_EQ(memoria.FuoriGiri[1].Dato[0].trimmed(), "6500");
    // The edited values are what the unit now works with: their heading is the red one.
    EXPECT_TRUE(Rosso(w("LabTxt_8")));
    EXPECT_FALSE(Rosso(w("LabTxt_9")));
    EXPECT_EQ(tarature.SogliaFG.Dato, 7000);
    EXPECT_EQ(tarature.SogliaFG.DatoSalvato, 7000);
    EXPECT_EQ(link.NumeroFrame, 1);
    EXPECT_EQ(link.IndiceParametro, 1);

    // Nothing differs any more: leaving asks nothing and closes.
    finestra->Esci_Click();
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_TRUE(finestra->Chiusa());
}

// The calibration entry follows the first threshold as soon as the unit has stored it, even if
// the store stops at a later frame.
TEST_F(TuningWindow, AStoreCutAfterTheFirstThresholdStillMovesItsCalibrationEntry)
{
    apro(pagina::FuoriGiri);
    const int prima = int(unit.received().size());
    scrivo("ValFG_0", "7000");
    scrivo("ValFG_1", "6500");
    unit.refuseAt(prima + 2); // the working write of the return threshold
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    settle();
    EXPECT_EQ(ricevute(prima), (QStringList{"W003900021B58", "S315000021B58", "W004100021964"}));
    EXPECT_EQ(tarature.SogliaFG.Dato, 7000);
    EXPECT_EQ(tarature.SogliaFG.DatoSalvato, 7000);
}

// Leaving asks about working speeds that differ from the stored ones only in the rows the
// edition compares: the base edition leaves out the last, the EN edition compares only its
// one row. The idle page shares two of the speeds; the base edition hides its interpolation
// speed (the frequency page's row 10) and its exit speed, and compares neither. The cut-off
// page compares its reset table only while the stored self-adaptation speed (record 9) is
// not 0.
TEST_F(TuningWindow, LeavingAsksOnlyAboutTheSpeedsTheEditionCompares)
{
    const int ee[12] = {3158, 3154, 3156, 3248, 3250, 3252, 3258, 3254, 3256, 3162, 3260, 3262};
    struct Cella {
        bool eeprom;
        int indirizzo, nByte, valore;
    };
    const Cella uscitaSalvata{true, 3116, 2, 900};  // the idle exit speed (working: 0)
    const Cella tabellaLavoro{false, 1374, 1, 5};   // a reset-table cell (stored: 0)
    const Cella record9[] = {{false, 200, 2, 100}, {true, 3178, 2, 100}};
    const struct {
        int pagina;
        Edizione edizione;
        int diversa;  // the only speed whose stored value differs from its working one (-1: none)
        std::vector<Cella> celle;  // and these cells of the unit
        bool domanda;
    } casi[] = {
        {pagina::FreqCtrl, {}, 11, {}, false},
        {pagina::FreqCtrl, {}, 10, {}, true},
        {pagina::FreqCtrl, {true, false}, 11, {}, true},
        {pagina::FreqCtrl, {false, true}, 0, {}, false},
        {pagina::FreqCtrl, {false, true}, 3, {}, true},
        {pagina::Minimo, {}, 10, {}, false},
        {pagina::Minimo, {}, -1, {uscitaSalvata}, false},
        {pagina::Minimo, {true, false}, 10, {}, true},
        {pagina::Minimo, {true, false}, -1, {uscitaSalvata}, true},
        {pagina::CutOff, {true, false}, -1, {tabellaLavoro}, false},
        {pagina::CutOff, {true, false}, -1, {tabellaLavoro, record9[0], record9[1]}, true},
    };
    // The other records of the page stored as the unit works with them.
    const auto salvatiComeLavoro = [this](int primo, int ultimo) {
        for (int r = primo; r <= ultimo; ++r) {
            const Parametro& p = memoria.Record(r);
            if (p.IndirizzoRAM >= 0)
                for (int b = 0; b < p.NByte; ++b)
                    unit.eeprom[p.Indirizzo + b] = unit.liveMemory[p.IndirizzoRAM + b];
        }
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.pagina);
        if (c.pagina == pagina::Minimo)
            salvatiComeLavoro(186, 199);
        else if (c.pagina == pagina::CutOff)
            salvatiComeLavoro(104, 132);
        for (int n = 0; n < 12; ++n)
            metto(unit.eeprom, ee[n], 2, n == c.diversa ? 40 : 10 + n);
        for (const Cella& k : c.celle)
            metto(k.eeprom ? unit.eeprom : unit.liveMemory, k.indirizzo, k.nByte, k.valore);
        apro(c.pagina, c.edizione);
        domande.clear();
        risposte = {RispostaNo};
        finestra->Esci_Click();
        const QStringList attese = c.domanda ? QStringList{settings.LeggoTesto("MessaP", "SEGNALAZIONE_2")} : QStringList{};
        EXPECT_EQ(domande, attese) << c.diversa;
        EXPECT_EQ(finestra->Chiusa(), !c.domanda) << c.diversa;
        for (const Cella& k : c.celle)
            metto(k.eeprom ? unit.eeprom : unit.liveMemory, k.indirizzo, k.nByte, 0);
    }
}

TEST_F(TuningWindow, StoichiometryWritesItsThreeCellsAsOneFilledBlock)
{
    apro(pagina::Stechiometria);
    const int prima = int(unit.received().size());
    scrivo("ValStechio_0", "20");
    scrivo("ValStechio_1", "21");
    scrivo("ValStechio_2", "22");
    // Apply: the EEPROM receives the block too, but the stored column keeps the former values.
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima), (QStringList{"W0128000114", "W0130000115", "W0129000116", "S31720004141516FF"}));
    EXPECT_EQ(leggo(unit.eeprom, 3172, 4), 0x141516FF);
    EXPECT_EQ(memoria.Stechiometria[0].Dato[0].trimmed(), "10");
    EXPECT_EQ(testo("StechioDef_0").trimmed(), "10");
    // Store: the same frames; now the stored column follows.
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima + 4), ricevute(prima).mid(0, 4));
    EXPECT_EQ(testo("StechioDef_2").trimmed(), "22");
    EXPECT_EQ(memoria.Stechiometria[2].Dato[0].trimmed(), "22");
}

TEST_F(TuningWindow, SpeedsLeftAsShownGoBackToTheUnitAsTheyCame)
{
    // A speed is shown rounded to whole steps per second, so several unit values show the
    // same figure: an untouched one must not be rebuilt from that figure.
    struct Riga {
        int riga, ram, ee, lavoro, salvato;
        const char* scritto;  // typed by the installer, or null
        int applicato, ripristinato;
    } righe[] = {
        {0, 88, 3158, 100, 500, nullptr, 100, 500},  // shown 10 and 2: rebuilt they were 98 and 488
        {5, 84, 3252, 50, 50, nullptr, 50, 50},      // shown 20: rebuilt 49
        {11, 177, 3262, 48, 21, "25", 39, 21},       // typed: 1000 / 25 / 1.024 = 39.06
    };
    for (const Riga& r : righe) {
        metto(unit.liveMemory, r.ram, 2, r.lavoro);
        metto(unit.eeprom, r.ee, 2, r.salvato);
    }
    apro(pagina::FreqCtrl);
    for (const Riga& r : righe)
        if (r.scritto)
            scrivo(QStringLiteral("ValFreq_%1").arg(r.riga), QString::fromLatin1(r.scritto));
    finestra->Form_KeyDown(Qt::Key_F1, Qt::NoModifier);
    ASSERT_TRUE(fine());
    for (const Riga& r : righe)
        EXPECT_EQ(leggo(unit.liveMemory, r.ram, 2), r.applicato) << r.riga;
    // The stored values put back (F2), and stored as they are (F5) after a second opening.
    finestra->Form_KeyDown(Qt::Key_F2, Qt::NoModifier);
    ASSERT_TRUE(fine());
    for (const Riga& r : righe)
        EXPECT_EQ(leggo(unit.liveMemory, r.ram, 2), r.ripristinato) << r.riga;
    apro(pagina::FreqCtrl);
    finestra->Form_KeyDown(Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(fine());
    for (const Riga& r : righe)
        EXPECT_EQ(leggo(unit.eeprom, r.ee, 2), r.ripristinato) << r.riga;
}

TEST_F(TuningWindow, ARefusalEndsTheOperationAndTheModelKeepsWhatTheUnitAccepted)
{
    apro(pagina::FreqCtrl);
    const int prima = int(unit.received().size());
    for (int n = 0; n < 12; ++n)
        scrivo(QStringLiteral("ValFreq_%1").arg(n), "10");
    // Frame 5 of the store is the "S" of record 2.
    unit.refuseAt(prima + 5);
    finestra->InMemor_Click();
    ASSERT_TRUE(fine());
    settle();
    EXPECT_EQ(ricevute(prima).size(), 6);
    EXPECT_EQ(ricevute(prima).front(), "W008800020062");   // 10 steps/s sent as 98
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(memoria.FreqCtrl[n].Dato[1].trimmed(), "10") << n;
        EXPECT_FALSE(Rosso(w(QStringLiteral("ValFreq_%1").arg(n)))) << n;
    }
    EXPECT_NE(memoria.FreqCtrl[3].Dato[1].trimmed(), "10");
    EXPECT_TRUE(Rosso(w("ValFreq_3")));
    EXPECT_EQ(memoria.FreqCtrl[1].Dato[0].trimmed(), "10");
    EXPECT_EQ(memoria.FreqCtrl[2].Dato[0].trimmed(), "44");  // stored raw 22, not reached
    EXPECT_EQ(testo("FreqDef_1").trimmed(), "10");
    EXPECT_TRUE(finestra->isEnabled());
    EXPECT_TRUE(finestra->Segnalazione()->text().isEmpty());
}

TEST_F(TuningWindow, ASilentUnitEndsTheOperationWithItsMessage)
{
    ScopedBeepCounter beep;
    apro(pagina::FuoriGiri);
    scrivo("ValFG_0", "7000");
    unit.setSilent(true);
    finestra->Applica_Click(0);
    EXPECT_EQ(link.OperazioneInCorso, codice::ApplicaMessaP);
    // A late acknowledgement of another kind of frame does not count for this one.
    unit.sendRaw(QByteArray("\x02sok\x03"));
    settle();
    EXPECT_EQ(link.OperazioneInCorso, codice::ApplicaMessaP);
    EXPECT_TRUE(link.TimeOutComandi.isActive());
    link.TimeOutComandi_Timer();
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("ERRORI", "ERRORE_3"));
    EXPECT_TRUE(finestra->isEnabled());
    EXPECT_EQ(beep.count(), 1);
    EXPECT_EQ(memoria.FuoriGiri[0].Dato[1].trimmed(), "6000");
}

// A unit that sends acknowledgements of other frames keeps the frame on the wire waiting no
// longer than its own reply time-out: each stray reply put the 5 s off again, and a unit
// repeating them held the window disabled for ever.
TEST_F(TuningWindow, StrayRepliesDoNotPutOffTheReplyDeadline)
{
    qint64 ora = 0;
    link.Orologio = [&ora] { return ora; };
    apro(pagina::FuoriGiri);
    scrivo("ValFG_0", "7000");
    unit.setSilent(true);
    finestra->Applica_Click(0);  // the frame goes out at 0 ms
    ASSERT_EQ(link.OperazioneInCorso, codice::ApplicaMessaP);
    for (const qint64 t : {2000, 4500}) {
        ora = t;
        unit.sendRaw(QByteArray("\x02iok\x03"));
        // Left waiting what remained of the 5 s, not 5 s more.
        EXPECT_TRUE(runUntil([this, t] { return link.TimeOutComandi.interval() == 5000 - t; }, 1000)) << t;
        EXPECT_TRUE(link.TimeOutComandi.isActive());
        EXPECT_FALSE(finestra->isEnabled());
    }
    // Past the deadline a stray reply ends the wait at once, as the time-out would have.
    ora = 5200;
    unit.sendRaw(QByteArray("\x02sok\x03"));
    ASSERT_TRUE(runUntil([this] { return link.OperazioneInCorso == -1; }, 1000));
    EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("ERRORI", "ERRORE_3"));
    EXPECT_TRUE(finestra->isEnabled());
    EXPECT_EQ(memoria.FuoriGiri[0].Dato[1].trimmed(), "6000");
}

TEST_F(TuningWindow, ASilentReadLeavesOnlyEsci)
{
    ScopedBeepCounter beep;
    AproConLetturaInterrotta();
    EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("ERRORI", "ERRORE_18"));
    EXPECT_TRUE(finestra->isEnabled());
    EXPECT_TRUE(finestra->Esci()->isEnabled());
    EXPECT_FALSE(finestra->MP1()->isEnabled());
    EXPECT_FALSE(finestra->Applica(0)->isEnabled());
    EXPECT_EQ(testo("ValFG_0"), "    6000");
    EXPECT_EQ(testo("ValFG_1").trimmed(), "");
    // F1 does nothing; Esc leaves (nothing differs that was read).
    finestra->Form_KeyDown(Qt::Key_F1, Qt::NoModifier);
    EXPECT_EQ(link.OperazioneInCorso, -1);
}

TEST_F(TuningWindow, LeavingAfterASilentReadWritesNothingBack)
{
    // The first threshold's stored value differs from its working one; the second threshold
    // is never read, so its stored value is not known.
    metto(unit.eeprom, 3150, 2, 5800);
    AproConLetturaInterrotta();
    ASSERT_EQ(testo("ValFG_1").trimmed(), "");

    // A restore would send the value never read as 0: leaving asks nothing and sends nothing.
    const int prima = int(unit.received().size());
    risposte = {RispostaSi, RispostaSi};
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    settle();
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_EQ(ricevute(prima), QStringList{});
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_EQ(leggo(unit.liveMemory, 41, 2), 5000);
    EXPECT_TRUE(finestra->Chiusa());
}

TEST_F(TuningWindow, LeavingAsksAboutEditsAndRestoresTheStoredValues)
{
    apro(pagina::FuoriGiri);
    // An edit not applied: one question; No keeps the window.
    scrivo("ValFG_0", "7000");
    risposte = {RispostaNo};
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(domande, QStringList{settings.LeggoTesto("MessaP", "SEGNALAZIONE_1")});
    EXPECT_FALSE(finestra->Chiusa());

    // Applied: working differs from stored; Yes restores them under code 120, then closes.
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    domande.clear();
    const int prima = int(unit.received().size());
    risposte = {RispostaSi};
    finestra->Esci_Click();
    EXPECT_EQ(domande, QStringList{settings.LeggoTesto("MessaP", "SEGNALAZIONE_2")});
    EXPECT_EQ(link.OperazioneInCorso, codice::RipristinoMessaP);
    EXPECT_FALSE(finestra->Chiusa());
    ASSERT_TRUE(fine());
    EXPECT_EQ(ricevute(prima), (QStringList{"W003900021770", "W004100021388"}));
    EXPECT_EQ(leggo(unit.liveMemory, 39, 2), 6000);
    EXPECT_TRUE(finestra->Chiusa());
}

// A stored value the unit's record cannot hold leaves no restore to send: Yes to putting the
// stored values back keeps the window and says which value it is, instead of doing nothing
// without a word.
TEST_F(TuningWindow, ALeaveWhoseRestoreCannotBeBuiltSaysWhy)
{
    apro(pagina::FuoriGiri);
    memoria.FuoriGiri[0].Dato[0] = QStringLiteral("   70000");  // past the two bytes it is written in
    const int prima = int(unit.received().size());
    risposte = {RispostaSi};
    finestra->Esci_Click();
    EXPECT_EQ(domande, QStringList{settings.LeggoTesto("MessaP", "SEGNALAZIONE_2")});
    settle(30);
    EXPECT_TRUE(ricevute(prima).isEmpty());
    EXPECT_EQ(link.OperazioneInCorso, -1);
    EXPECT_FALSE(finestra->Chiusa());
    EXPECT_TRUE(finestra->isEnabled());
    EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", finestra->Pagina()->ChiaveControllo()));
    EXPECT_FALSE(settings.LeggoTesto("MessaP", finestra->Pagina()->ChiaveControllo()).isEmpty());
}

// Times kept in half seconds show their half, and their boxes take the point as it is typed:
// "15.5" typed into the idle page's rich-control time or the self-adaptation disable time
// became 155.
TEST_F(TuningWindow, HalfSecondTimesTakeThePointAsTyped)
{
    const struct {
        int pagina;
        const char* casella;
    } casi[] = {{pagina::CutOff, "ValCut_12"}, {pagina::Minimo, "ValMin_11"}, {pagina::AutoA, "ValAuto_2"}};
    unit.liveMemory[256] = 1;  // self-adaptation on: its boxes take keys
    for (const auto& c : casi) {
        SCOPED_TRACE(c.casella);
        apro(c.pagina, test::vxa());
        auto* box = w<CasellaValore>(QString::fromLatin1(c.casella));
        box->Entro();
        box->clear();
        QTest::keyClicks(box, QStringLiteral("15.5"));
        QTest::keyClick(box, Qt::Key_Tab);
        box->LascioSeInModifica();  // as the Tab's focus change does in a window on screen
        EXPECT_EQ(box->text(), "    15.5");
        EXPECT_EQ(box->Valore(), 15.5);
    }
}

TEST_F(TuningWindow, CloseBoxAsksAndStaysOpenWhileTheRestoreRuns)
{
    apro(pagina::FuoriGiri);
    scrivo("ValFG_0", "7000");
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    risposte = {RispostaSi};
    EXPECT_TRUE(finestra->Form_QueryUnload(0));   // kept open: the restore runs
    EXPECT_EQ(link.OperazioneInCorso, codice::RipristinoMessaP);
    ASSERT_TRUE(fine());
    EXPECT_TRUE(finestra->Chiusa());
    // A close ordered by the program asks nothing.
    domande.clear();
    apro(pagina::FuoriGiri);
    scrivo("ValFG_0", "7000");
    EXPECT_FALSE(finestra->Form_QueryUnload(1));
    EXPECT_TRUE(domande.isEmpty());
}

TEST_F(TuningWindow, KeysActOnlyWithoutModifiersAndOnlyOnEnabledButtons)
{
    apro(pagina::FuoriGiri);
    scrivo("ValFG_0", "7000");
    const int prima = int(unit.received().size());
    finestra->Form_KeyDown(Qt::Key_F1, Qt::ShiftModifier);
    finestra->Form_KeyDown(Qt::Key_Escape, Qt::ControlModifier);
    settle();
    EXPECT_EQ(unit.received().size(), prima);
    EXPECT_TRUE(domande.isEmpty());
    finestra->Applica(0)->setEnabled(false);
    finestra->Form_KeyDown(Qt::Key_F1, Qt::NoModifier);
    settle();
    EXPECT_EQ(unit.received().size(), prima);
}

TEST_F(TuningWindow, AFailedCheckRecoloursTheHeadingsAndSendsNothing)
{
    apro(pagina::FuoriGiri);
    QFile::remove(folder.file("TXMESS.TXT"));
    const int prima = int(unit.received().size());
    scrivo("ValFG_1", "5851");
    finestra->Applica_Click(0);
    settle();
    EXPECT_EQ(unit.received().size(), prima);
    EXPECT_EQ(finestra->Segnalazione()->text(), settings.LeggoTesto("MessaP", "CTRLFG"));
    EXPECT_TRUE(Rosso(w("LabTxt_8")));
    EXPECT_FALSE(QFile::exists(folder.file("TXMESS.TXT")));
    EXPECT_EQ(link.OperazioneInCorso, -1);
}

TEST_F(TuningWindow, CloseBoxDuringTheRestoreOnLeavingLetsTheRestoreFinish)
{
    apro(pagina::FuoriGiri);
    finestra->show();
    scrivo("ValFG_0", "7000");
    scrivo("ValFG_1", "5500");
    finestra->Applica_Click(0);
    ASSERT_TRUE(fine());
    ASSERT_EQ(leggo(unit.liveMemory, 39, 2), 7000);
    risposte = {RispostaSi};
    finestra->Esci_Click();
    ASSERT_EQ(link.OperazioneInCorso, codice::RipristinoMessaP);
    // The installer, tired of waiting, presses the close box while the write-back runs.
    QCloseEvent chiusura;
    QCoreApplication::sendEvent(finestra->windowHandle(), &chiusura);
    // The program holds the window only as long as it is open (its exec returns on the close).
    if (finestra->Chiusa())
        finestra.reset();
    fine();
    settle();
    // The stored values must be back in the unit's working memory, whatever became of the window.
    EXPECT_EQ(leggo(unit.liveMemory, 39, 2), 6000);
    EXPECT_EQ(leggo(unit.liveMemory, 41, 2), 5000);
}

TEST_F(TuningWindow, AWheelOverAListOrBarTheInstallerIsNotInLeavesItAndThePageAlone)
{
    struct Caso {
        int pagina;
        const char* controllo;
    } casi[] = {
        {pagina::Lambda, "ScelgoMAP"},
        {pagina::CutOff, "TipoCutOff"},
        {pagina::Minimo, "SogliaMin"},
        {pagina::AutoAE, "VeloAutoE"},
    };
    // Self-adaptation on, so its page shows its boxes.
    unit.liveMemory[256] = 1;
    unit.eeprom[3842] = 1;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.controllo);
        apro(c.pagina, test::vxa());
        finestra->show();
        QApplication::setActiveWindow(finestra.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
        QWidget* controllo = w(QString::fromLatin1(c.controllo));
        ASSERT_TRUE(controllo && controllo->isVisible());
        const auto rossi = [this] {
            QStringList nomi;
            for (QWidget* x : finestra->findChildren<QWidget*>())
                if (Rosso(x))
                    nomi << x->objectName();
            return nomi;
        };
        // The installer is in a value box of the page and scrolls with the pointer resting
        // on the control, both ways.
        CasellaValore* box = nullptr;
        for (CasellaValore* b : finestra->findChildren<CasellaValore*>())
            if (!box && b->isVisible() && b->isEnabled())
                box = b;
        ASSERT_TRUE(box);
        box->setFocus(Qt::MouseFocusReason);
        const int prima = test::shownPosition(controllo);
        const QStringList rossiPrima = rossi();
        const auto inviate = unit.received().size();
        EXPECT_TRUE(test::wheelMovesNothing(controllo));
        settle(30);
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(rossi(), rossiPrima);
        EXPECT_EQ(unit.received().size(), inviate);
        // Once he has put the focus on it, the wheel turns it.
        controllo->setFocus(Qt::TabFocusReason);
        test::realWheel(controllo, -1);
        if (test::shownPosition(controllo) == prima)
            test::realWheel(controllo, 1);
        EXPECT_NE(test::shownPosition(controllo), prima);
    }
}

} // namespace
} // namespace torvex
