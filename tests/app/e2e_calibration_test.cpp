// The whole program running a calibration with a simulated unit: a blank unit asking for
// it by its status character gets the set-up page, the choices go out frame by frame and
// are recorded in the acquisition file, the rpm dividers follow; a programmed unit is
// calibrated from the menu, its step reading two settings first.
#include "E2eFixture.h"

#include "calibration/AutoTar.h"
#include "calibration/Calibrazione.h"
#include "core/Feedback.h"
#include "core/Helpers.h"
#include "model/Conversioni.h"
#include "support/FileRights.h"
#include "support/Palettes.h"
#include "support/RealWheel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct E2eCalibration : test::E2eFixture {
    test::Required<AutoTar> finestra() const { return {ctx->calibrazione.Finestra(), "the calibration window"}; }
    QString testo(const char* sezione, const char* chiave) const
    {
        return ctx->settings.LeggoTesto(QString::fromLatin1(sezione), QString::fromLatin1(chiave));
    }
    bool libero() { return runUntil([&] { return ctx->link.OperazioneInCorso == -1; }, 5000); }
    // The unit's command byte cleared: the last thing a store or an exit sends.
    bool azzerato()
    {
        return runUntil([&] { return !unit.received().isEmpty() && unit.received().last() == "W0127000100"; }, 5000);
    }

    // A blank unit connected while asking for nothing, then asking for a calibration. Live
    // data keep flowing, as from a running engine.
    void calibrazioneRichiesta()
    {
        unit.eeprom[3072] = char(0xFF);  // not programmed
        unit.live.status1 = '0';
        unit.startLiveStream(30);
        ASSERT_TRUE(connected());
        ASSERT_FALSE(ctx->unit.EEPROMProgrammata);
        ASSERT_EQ(ctx->linkState.ModoAcquisizione, -1);
        if (!ctx->live.GraficoInUso())
            ctx->live.DisegnoGrafici(canale::Giri, false);
        ASSERT_TRUE(ctx->live.GraficoInUso());  // the status copy follows only while a chart shows
        ASSERT_TRUE(runUntil([&] { return ctx->live.ValoriCanali[0].Valore[canale::Commut].startsWith(u'0'); }));
        unit.live.status1 = '1';
        ASSERT_TRUE(runUntil([&] { return finestra() != nullptr; }, 5000));
    }

    // A programmed unit connected, its status characters allowing a calibration.
    void programmataConnessa()
    {
        unit.live.status4 = '1';
        if (ctx->linkState.AttesaRiconnessione) {
            unit.sendLiveFrame();
            ASSERT_TRUE(connected());
        }
        ASSERT_TRUE(oneFrame());
        ASSERT_TRUE(ctx->unit.EEPROMProgrammata);
    }

    // The steps' clock, advanced by the tests.
    double ora = 36000;
    void orologio() { ctx->calibrazione.Orologio = [this] { return ora; }; }

    // One live frame with these readings, `dopo` seconds after the previous one, handed to
    // the running step once nothing is pending.
    void frame(int giri, int map, int tps, int lambda, double dopo = 0, int temperatura = 80)
    {
        ASSERT_TRUE(libero());
        ora += dopo;
        unit.live.giri = giri;
        unit.live.map = map;
        unit.live.tps = tps;
        unit.live.lambda = lambda;
        unit.live.temperatura = temperatura;
        ASSERT_TRUE(oneFrame());
    }
    int fase() const { return ctx->calibrazione.Passo.PassoAcquisizione; }

    // The MAP step up to the rpm calibration: atmospheric reading, engine running 5 s.
    void finoAiGiri(int atmosferica, int minimo)
    {
        frame(0, atmosferica, 100, 450);
        frame(0, atmosferica, 100, 450, 10);      // engine stopped for 10 s
        frame(0, atmosferica, 100, 450, 10);      // atmospheric window
        ASSERT_EQ(ctx->Tarature.MAP[1].Dato, atmosferica);
        frame(850, minimo, 100, 450);
        frame(850, minimo, 100, 450, 5);          // running 5 s: the rpm calibration offered
        ASSERT_TRUE(finestra()->Accetta->isVisible());
    }

    // The run ended on a failed write: window gone, beeped, said so, main window back.
    void finitaConErrore(const ScopedBeepCounter& beep, const char* chiave = "SCRITTURA_NON_RIUSCITA")
    {
        EXPECT_EQ(finestra(), nullptr);
        EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
        EXPECT_GE(beep.count(), 1);
        // The box comes from an event of its own, once the link's step has returned.
        ASSERT_TRUE(runUntil([&] { return !boxes.isEmpty(); }, 2000));
        EXPECT_TRUE(boxes.last().endsWith(testo("AutoTar", chiave))) << boxes.last().toStdString();
        EXPECT_TRUE(w->isEnabled());
    }

    // Runs `corpo` with the acquisition file read-only, as a full disk or a locked file leaves it.
    template <class Corpo>
    void fileAMPBloccato(Corpo corpo)
    {
        const QString amp = folder.file("APPACQ.AMP");
        const auto diritti = QFile::permissions(amp);
        ASSERT_TRUE(QFile::setPermissions(amp, QFile::ReadOwner));
        {
            test::ObeyFileRights obbedisco;
            corpo();
        }
        ASSERT_TRUE(QFile::setPermissions(amp, diritti));
    }

    // A blank unit asking for calibration, set up (probe range 1) and on the graph page at the
    // start of its MAP step.
    void alPassoMAP()
    {
        calibrazioneRichiesta();
        unit.stopLiveStream();
        orologio();
        scelgo({1, 0, 1, 1, 1, 2, 0}, "6200");
        finestra()->Avanti_Click();
        ASSERT_TRUE(runUntil([&] { return ctx->linkState.ModoAcquisizione == 1 && ctx->link.OperazioneInCorso == -1; }));
    }

    // The same unit through its MAP step (atmosphere 900, idle 300) to the start of the TPS step.
    void alPassoTPS()
    {
        alPassoMAP();
        passoMAP(900, 300);
        ASSERT_TRUE(libero());
        frame(850, 300, 100, 450);
        frame(850, 300, 100, 450, 2);
        ASSERT_EQ(ctx->linkState.ModoAcquisizione, 2);
    }

    // A blank unit asking for calibration, set up and taken to its rpm step (900 rpm read).
    void finoAiGiriDiUnaCentralinaVuota()
    {
        ASSERT_NO_FATAL_FAILURE(alPassoMAP());
        finoAiGiri(900, 300);
    }

    // The next divider write refused by the unit.
    void rifiutoDivisori()
    {
        settle(50);
        unit.refuseAt(int(unit.received().size()));
    }

    // A whole MAP step: atmospheric reading, the rpm calibration, the idle reading.
    void passoMAP(int atmosferica, int minimo, int giriMinimo = 850, bool rifiutoP1 = false)
    {
        finoAiGiri(atmosferica, minimo);
        finestra()->GiriAlMin1->setText("850");
        finestra()->Accetta_Click();
        ASSERT_TRUE(libero());
        ASSERT_EQ(fase(), 11);
        frame(giriMinimo, minimo, 100, 450);
        frame(giriMinimo, minimo, 100, 450, 5);   // idle 5 s
        if (rifiutoP1) {
            settle(50);
            unit.refuseAt(int(unit.received().size()));
        }
        frame(giriMinimo, minimo, 100, 450, 10);  // idle window: the evaluation
    }

    // A whole TPS step: closed throttle at 100, three presses to 900.
    void passoTPS()
    {
        frame(850, 300, 100, 450);
        frame(850, 300, 100, 450, 1);
        frame(850, 300, 100, 450, 10);
        ASSERT_EQ(ctx->Tarature.TPS[1].Dato, 100);
        ASSERT_EQ(fase(), 10);
        const StatoPasso& p = ctx->calibrazione.Passo;
        // With the throttle closed at 100: a press starts above 250 and ends below 170.
        const struct {
            int tps;
            double massimo;
            int pressioni;
            const char* cosa;
        } passi[] = {
            {250, -1, 0, "250 is not a press"},
            {900, 900, 0, "a press"},
            {170, 900, 0, "170 does not end it"},
            {169, -1, 1, "169 ends it"},
            {990, -1, 0, "far above the first press: counted again"},
            {100, -1, 0, "released"},
            {251, 251, 0, "251 is a press"},
        };
        for (const auto& c : passi) {
            frame(850, 300, c.tps, 450);
            EXPECT_EQ(p.MassimoRilevato, c.massimo) << c.cosa;
            EXPECT_EQ(p.ConteggioPressioni, c.pressioni) << c.cosa;
        }
        for (int i = 0; i < 3; ++i) {
            frame(850, 300, 900, 450);
            frame(850, 300, 100, 450);
        }
        EXPECT_EQ(ctx->Tarature.TPS[2].Dato, 900);
    }

    void scelgo(const std::array<int, 7>& scelte, const QString& soglia)
    {
        AutoTar& f = *finestra();
        const std::array<QComboBox*, 7> liste{f.TipoS, f.DirInv, f.Assorb, f.TTPS, f.AutoAdatt, f.Fonica, f.CompP1};
        for (size_t i = 0; i < liste.size(); ++i)
            liste[i]->setCurrentIndex(scelte[i]);
        f.SogliaFG->setText(soglia);
    }
};

// A laptop's 1366 x 768 screen leaves a window 1093 x 614 at 125 % scaling and 911 x 512 at
// 150 %: the graph page, wider than either, fits them scrolling, its far side in reach; on a
// screen that holds the page the window asks for the whole of it.
TEST_F(E2eCalibration, TheGraphPageFitsALaptopScreenAtAnyScaling)
{
    ASSERT_NO_FATAL_FAILURE(alPassoMAP());
    AutoTar& f = *finestra();
    ASSERT_TRUE(f.BoxPAcq[1]->isVisible());
    EXPECT_EQ(f.sizeHint().expandedTo(f.BoxPAcq[1]->sizeHint()), f.sizeHint());
    const QSize cornice = f.frameGeometry().size() - f.size();
    for (const double scala : {1.25, 1.5}) {
        const QSize libero = QSize(1366, 768) / scala - cornice;
        EXPECT_EQ(f.minimumSizeHint().boundedTo(libero), f.minimumSizeHint())
            << scala << ": " << f.minimumSizeHint().width() << " x " << f.minimumSizeHint().height();
        f.resize(libero);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.size(), libero) << scala;
        // The calibrated values at the far right are brought into view by scrolling.
        QWidget* valori = f.BoxTar[1];
        QScrollArea* area = nullptr;
        for (QWidget* p = valori; p && !area; p = p->parentWidget())
            area = qobject_cast<QScrollArea*>(p);
        if (area)
            area->ensureWidgetVisible(valori, 0, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.rect().contains(QRect(valori->mapTo(&f, QPoint()), valori->size()))) << scala;
    }
}

// Opened from the menu, each page comes up whole, values panel and buttons included, on any
// screen that holds it, and within the screen, scrolling, on one that does not.
TEST_F(E2eCalibration, TheWindowOpensAtTheSizeOfItsPage)
{
    ASSERT_NO_FATAL_FAILURE(programmataConnessa());
    orologio();
    for (const int pagina : {0, 1}) {
        SCOPED_TRACE(pagina);
        w->MenuImp[size_t(pagina)]->trigger();
        ASSERT_TRUE(libero());
        ASSERT_TRUE(finestra()) << "the calibration did not open";
        AutoTar& f = *finestra();
        ASSERT_TRUE(f.BoxPAcq[size_t(pagina)]->isVisible());
        settle(50);
        EXPECT_EQ(f.sizeHint().expandedTo(f.BoxPAcq[size_t(pagina)]->sizeHint()), f.sizeHint());
        const QSize cornice = f.frameGeometry().size() - f.size();
        const QSize libero = f.screen()->availableGeometry().size() - cornice;
        EXPECT_EQ(f.size(), f.sizeHint().boundedTo(libero));
        f.close();
        ASSERT_TRUE(azzerato());
        ASSERT_EQ(finestra(), nullptr);
        ctx->link.TimeOutDati_Timer();  // the unit read again, as after any run
        ASSERT_NO_FATAL_FAILURE(programmataConnessa());
    }
}

TEST_F(E2eCalibration, ABlankUnitAskingForCalibrationIsSetUpFrameByFrameAndItsDividersFollow)
{
    calibrazioneRichiesta();
    AutoTar& f = *finestra();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.BoxPAcq[0]->isVisible());
    EXPECT_FALSE(f.BoxPAcq[1]->isVisible());
    EXPECT_EQ(f.windowTitle(), testo("AutoTar", "CAPTION"));
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, 0);
    EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(f.Avanti->isVisible());
    EXPECT_FALSE(f.Conferma[0]->isVisible());
    EXPECT_EQ(f.SogliaFG->text(), "6200");
    EXPECT_EQ(f.CompP1->count(), 2);  // a blank unit gets the two-item pressure list
    EXPECT_EQ(f.TipoS->currentIndex(), 0);

    // A box without a choice takes the focus; a threshold below 4000, or beyond the two
    // bytes the unit keeps it in (70000 would become 4464 rpm), beeps; nothing goes out.
    const qsizetype prima = unit.received().size();
    {
        ScopedBeepCounter beep;
        scelgo({1, 0, 1, 1, 1, -1, 0}, "6200");
        f.Avanti_Click();
        EXPECT_EQ(beep.count(), 0);
        int attesi = 0;
        for (const char* soglia : {"3999", "65536", "70000"}) {
            scelgo({1, 0, 1, 1, 1, 2, 0}, soglia);
            f.TipoS->setFocus();
            f.Avanti_Click();
            EXPECT_EQ(beep.count(), ++attesi) << soglia;
            EXPECT_EQ(f.focusWidget(), f.SogliaFG) << soglia;
        }
        settle(100);
    }
    EXPECT_EQ(unit.received().size(), prima);
    EXPECT_FALSE(QFile::exists(folder.file("APPACQ.AMP")));

    scelgo({1, 0, 1, 1, 1, 2, 0}, "6200");
    f.Avanti_Click();
    ASSERT_TRUE(runUntil([&] { return ctx->linkState.ModoAcquisizione == 1 && ctx->link.OperazioneInCorso == -1; }));
    EXPECT_EQ(sentFrom(prima), QStringList({"W00000003010001", "W00040002FF01", "W00770001AA", "W0122000111"}));
    const QByteArray righe = "*SogliaFG.Dato=6200\r\nW00000003010001\r\nW00040002FF01\r\n*RuotaFonica.Dato=2\r\n"
                             "W00770001AA\r\n*Sonda_Lambda(0).Dato=1\r\n*Sonda_Lambda(1).Dato=0\r\n"
                             "*Sonda_Lambda(2).Dato=1\r\n*TPS(0).Dato=1\r\n*TPS(5).Dato=1\r\n";
    EXPECT_EQ(folder.read("APPACQ.AMP"), righe);
    const TabellaTarature& t = ctx->Tarature;
    EXPECT_EQ(t.Sonda_Lambda[0].DatoSalvato, 1);
    EXPECT_EQ(t.TPS[0].DatoSalvato, 1);
    EXPECT_EQ(t.RuotaFonica.DatoSalvato, 2);
    EXPECT_EQ(t.P1.DatoSalvato, 1);
    EXPECT_EQ(t.SogliaFG.DatoSalvato, 6200);

    // The MAP step: a blank unit reads nothing first.
    ASSERT_EQ(finestra(), &f);
    EXPECT_EQ(sentFrom(prima).size(), 4);
    EXPECT_EQ(ctx->calibrazione.Passo.PassoAcquisizione, 1);
    EXPECT_TRUE(f.BoxPAcq[1]->isVisible());
    EXPECT_EQ(f.NomeA->text(), testo("AutoTar", "TMAP.0"));
    EXPECT_TRUE(f.GiriAlMin1->isVisible());
    EXPECT_TRUE(f.Annulla[1]->isVisible());
    EXPECT_FALSE(f.Esci[1]->isVisible());

    // The rpm calibration: the installer reads twice the speed the unit reports.
    unit.live.giri = 850;
    ASSERT_TRUE(runUntil([&] { return ctx->live.ValoriCanali[0].Grezzo[canale::Giri].toInt() == 850; }));
    // No number, or a speed of 0 (what a cleared box leaves), would make dividers of 1.
    const qsizetype primaGiri = unit.received().size();
    for (const char* digitato : {"", "0", "    0"}) {
        ScopedBeepCounter beep;
        f.GiriAlMin1->setText(digitato);
        f.Accetta_Click();
        EXPECT_EQ(beep.count(), 1) << digitato;
        EXPECT_EQ(ctx->link.OperazioneInCorso, -1) << digitato;
    }
    settle(100);
    EXPECT_EQ(unit.received().size(), primaGiri);
    f.GiriAlMin1->setText("1700");
    f.Accetta_Click();
    ASSERT_TRUE(runUntil([&] { return ctx->calibrazione.Passo.PassoAcquisizione == 11 && ctx->link.OperazioneInCorso == -1; }));
    EXPECT_EQ(sentFrom(primaGiri), QStringList({"W0003000114", "W0066000207D0"}));
    EXPECT_EQ(t.DivGiri[0].DatoSalvato, 20);
    EXPECT_EQ(t.DivGiri[1].DatoSalvato, 2000);
    EXPECT_EQ(folder.read("APPACQ.AMP"),
              righe + "*DIVGIRI_10=20\r\nW0003000114\r\n*DIVGIRI_1000=2000\r\nW0066000207D0\r\n");
    EXPECT_TRUE(f.isEnabled());
    EXPECT_FALSE(f.Accetta->isVisible());

    // Closing the window by its frame acts as its cancel button: the run ends, the main
    // window comes back with the reduced commands of a blank unit.
    f.close();
    settle(50);
    EXPECT_EQ(finestra(), nullptr);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(ctx->linkState.AttesaRiconnessione);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(E2eCalibration, ARefusedSetUpFrameEndsTheRunWithAMessageAndSavesNothing)
{
    calibrazioneRichiesta();
    const qsizetype prima = unit.received().size();
    unit.refuseAt(int(prima) + 2);  // the third set-up frame
    const TabellaTarature& t = ctx->Tarature;
    const double p1 = t.P1.DatoSalvato;
    scelgo({1, 0, 1, 1, 1, 2, 0}, "4000");  // 4000 is a valid threshold
    finestra()->Avanti_Click();
    ASSERT_TRUE(runUntil([&] { return finestra() == nullptr; }));
    settle(100);
    // The fourth frame never went out: each waits for the acknowledgement of the one before.
    EXPECT_EQ(sentFrom(prima), QStringList({"W00000003010001", "W00040002FF01", "W00770001AA"}));
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_EQ(t.Sonda_Lambda[0].DatoSalvato, -1);
    EXPECT_EQ(t.P1.DatoSalvato, p1);
    EXPECT_NE(t.SogliaFG.DatoSalvato, 4000);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].endsWith(testo("AutoTar", "SCRITTURA_RIFIUTATA")));
    EXPECT_TRUE(w->isEnabled());
}

// The unit stops answering the set-up page: the run ends and its window goes, and the
// installer is told so, as for every other write of the run, not left with a bare beep.
TEST_F(E2eCalibration, AnUnansweredSetUpPageEndsTheRunAndSaysSo)
{
    calibrazioneRichiesta();
    const qsizetype prima = unit.received().size();
    unit.silentAt(int(prima) + 1);  // the second set-up frame
    ScopedBeepCounter beep;
    scelgo({1, 0, 1, 1, 1, 2, 0}, "4000");
    finestra()->Avanti_Click();
    ASSERT_TRUE(runUntil([&] { return unit.received().size() >= prima + 2; }));
    settle(50);
    ASSERT_EQ(ctx->link.OperazioneInCorso, 82);
    ctx->link.TimeOutComandi_Timer();
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    EXPECT_FALSE(isHourglass());
    finitaConErrore(beep);
    EXPECT_EQ(boxes.size(), 1);
}

// The unit took the whole set-up page, but the acquisition file could not record the choices:
// the run stops, and the installer is told it is the file, not that the unit failed a write.
TEST_F(E2eCalibration, AnAcknowledgedSetUpPageTheAcquisitionFileCannotTakeEndsTheRunAndSaysWhy)
{
    calibrazioneRichiesta();
    unit.stopLiveStream();
    const qsizetype prima = unit.received().size();
    ScopedBeepCounter beep;
    scelgo({1, 0, 1, 1, 1, 2, 0}, "6200");
    finestra()->Avanti_Click();  // the page's first lines begin the file
    fileAMPBloccato([&] {
        ASSERT_TRUE(runUntil([&] { return finestra() == nullptr; }, 5000));
        settle(100);
    });
    EXPECT_EQ(sentFrom(prima).mid(0, 4),
              QStringList({"W00000003010001", "W00040002FF01", "W00770001AA", "W0122000111"}));
    EXPECT_EQ(ctx->Tarature.Sonda_Lambda[0].DatoSalvato, 1);  // what the unit now holds
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    finitaConErrore(beep, "FILE_NON_SCRITTO");
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(E2eCalibration, AProgrammedUnitsMapStepReadsTwoSettingsFirstAndClosingTheWindowLeavesIt)
{
    programmataConnessa();
    unit.eeprom[3100] = char(0x07);  // a non-zero setting reads as 1
    unit.eeprom[3102] = char(0x00);
    const qsizetype prima = unit.received().size();

    w->MenuImp[1]->trigger();
    ASSERT_NE(finestra(), nullptr);
    ASSERT_TRUE(libero());
    EXPECT_EQ(sentFrom(prima), QStringList({"W01270001FF", "O31000001", "O31020001"}));
    EXPECT_EQ(ctx->Memoria.CutOff[2].Dato[0].trimmed(), "1");
    EXPECT_EQ(ctx->Memoria.Minimo[2].Dato[0].trimmed(), "0");
    AutoTar& f = *finestra();
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, 1);
    EXPECT_EQ(ctx->calibrazione.Passo.PassoAcquisizione, 1);
    EXPECT_TRUE(f.isEnabled());
    EXPECT_TRUE(f.Esci[1]->isVisible());
    EXPECT_FALSE(f.Annulla[1]->isVisible());
    EXPECT_FALSE(w->isEnabled());

    // The window's frame acts as Esci: the command byte cleared, the run over.
    const qsizetype poi = unit.received().size();
    f.close();
    ASSERT_TRUE(azzerato());
    EXPECT_EQ(sentFrom(poi), QStringList{"W0127000100"});
    EXPECT_EQ(finestra(), nullptr);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_TRUE(w->isEnabled());
}

// The blinking warning of the calibration window, blue then red, reads on a dark or a
// high-contrast desktop too.
struct E2eCalibrationTema : E2eCalibration, ::testing::WithParamInterface<int> {};

TEST_P(E2eCalibrationTema, TheBlinkingWarningReadsOnADarkDesktop)
{
    programmataConnessa();
    test::PaletteDesktop desktop(test::TemiScuri().at(size_t(GetParam())).second);
    w->MenuImp[1]->trigger();
    ASSERT_NE(finestra(), nullptr);
    ASSERT_TRUE(libero());
    QLabel* s = finestra()->Segnalazione;
    for (int volta = 0; volta < 2; ++volta) {
        finestra()->SegnalazioneAlternata(QStringLiteral("x"));
        EXPECT_GE(Contrasto(s->palette().color(QPalette::Window), s->palette().color(QPalette::WindowText)), 3)
            << s->palette().color(QPalette::WindowText).name().toStdString();
    }
    finestra()->close();
    ASSERT_TRUE(azzerato());
}
INSTANTIATE_TEST_SUITE_P(Temi, E2eCalibrationTema, ::testing::Values(0, 1));

TEST_F(E2eCalibration, ABlankUnitGoesThroughTheThreeStepsToTheBaseMap)
{
    calibrazioneRichiesta();
    unit.stopLiveStream();
    orologio();
    int cilindrata = 0;
    ctx->calibrazione.Agganci.AproCilindrata = [&] { ++cilindrata; };
    scelgo({1, 0, 1, 1, 1, 2, 0}, "6200");  // probe range 1
    finestra()->Avanti_Click();
    ASSERT_TRUE(runUntil([&] { return ctx->linkState.ModoAcquisizione == 1 && ctx->link.OperazioneInCorso == -1; }));
    const qsizetype prima = unit.received().size();

    passoMAP(900, 300);
    ASSERT_TRUE(libero());
    const TabellaTarature& t = ctx->Tarature;
    EXPECT_EQ(t.MAP[0].Dato, 300);
    EXPECT_DOUBLE_EQ(t.Altri_MAP[0].Dato, 822);
    EXPECT_DOUBLE_EQ(t.Altri_MAP[1].Dato, 797);
    for (int i = 1; i <= 7; ++i)
        EXPECT_DOUBLE_EQ(ctx->CelleMappa.ZoneMAP[i], 200 + 100 * i) << i;
    EXPECT_EQ(sentFrom(prima).last(), "W0122000111");
    EXPECT_EQ(t.P1.DatoSalvato, 1);
    EXPECT_EQ(fase(), 20);
    {
        ScopedBeepCounter beep;
        frame(850, 300, 100, 450);
        frame(850, 300, 100, 450, 2);
        EXPECT_EQ(beep.count(), 2);
    }
    ASSERT_EQ(ctx->linkState.ModoAcquisizione, 2);
    EXPECT_EQ(finestra()->NomeA->text(), testo("AutoTar", "TTPS.0"));

    passoTPS();
    {
        // The step's live panel, on the 8-bit scale of these inputs: closed throttle 100 shows
        // 25, full throttle 900 shows 224, each with its reference lines.
        finestra()->Vis_Dati_Timer();
        const auto& d = finestra()->DatiAuto;
        EXPECT_EQ(d[2]->text(), "25");
        EXPECT_EQ(d[3]->text(), "224");
        for (int linea = 0; linea < 6; ++linea)
            EXPECT_TRUE(finestra()->Linea(linea).Visible) << linea;
    }
    EXPECT_DOUBLE_EQ(t.Altri_TPS[0].Dato, 121.6);
    EXPECT_DOUBLE_EQ(t.Altri_TPS[1].Dato, 141.6);
    EXPECT_DOUBLE_EQ(t.Altri_TPS[2].Dato, 146.6);
    frame(850, 300, 100, 450);
    frame(850, 300, 100, 450, 2);
    ASSERT_EQ(ctx->linkState.ModoAcquisizione, 3);

    // Lambda swings; the rpm window excludes 1500 and 5000 themselves.
    const StatoPasso& p = ctx->calibrazione.Passo;
    frame(1500, 300, 100, 700);
    frame(5000, 300, 100, 700);
    EXPECT_EQ(p.ContaRicco, 0);
    const qsizetype primaLambda = unit.received().size();
    // A reading beyond the chosen probe range (0.7-1.6 V: 470 raw) is pointed out while it lasts.
    for (const int lambda : {471, 470}) {
        frame(2500, 300, 100, lambda);
        finestra()->Vis_Dati_Timer();
        EXPECT_EQ(finestra()->Informo1->isVisibleTo(finestra()), lambda > 470) << lambda;
        EXPECT_EQ(finestra()->Informo1->text(), lambda > 470 ? testo("AutoTar", "SEGNALAZIONE_19") : QString());
        EXPECT_EQ(finestra()->DatiAuto[1]->text(), "255") << lambda;
    }
    EXPECT_EQ(finestra()->DatiAuto[4]->text(), "0.7-1.6V");
    for (int i = 0; i < 10; ++i) {
        frame(2500, 300, 100, 700);
        frame(2500, 300, 100, 100);
    }
    EXPECT_EQ(t.Sonda_Lambda[3].Dato, 100);
    EXPECT_EQ(t.Sonda_Lambda[4].Dato, 700);
    EXPECT_EQ(fase(), 2);
    frame(2500, 300, 100, 450);
    frame(2500, 300, 100, 450, 3);
    ASSERT_TRUE(libero());
    EXPECT_EQ(sentFrom(primaLambda), QStringList({"W0123000201B3", "W0125000201A9"}));
    EXPECT_EQ(cilindrata, 1);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, 4);
    EXPECT_EQ(finestra(), nullptr);

    // Every phase left its lines in the acquisition file.
    const QString file = QString::fromLatin1(folder.read("APPACQ.AMP"));
    for (const char* riga : {"*MAP(0).Dato=300", "*MAP(1).Dato=900", "*P1.Dato=1", "*ZoneMAP(7)=900", "W0122000111",
                             "*TPS(1).Dato=100", "*TPS(2).Dato=900", "*Sonda_Lambda(3).Dato=100",
                             "*Sonda_Lambda(4).Dato=700", "W0123000201B3", "W0125000201A9"})
        EXPECT_TRUE(file.contains(QString::fromLatin1(riga) + "\r\n")) << riga;
    ctx->calibrazione.Agganci.AproCilindrata = nullptr;
}

// The MAP step's windows: the engine stopped for 10 s before the atmosphere is read, the
// highest reading of the next 10 s taken as the atmosphere, then idle (below 1300 rpm) for 5 s
// and the lowest reading of 10 s taken as idle; 35 and 150 degrees are warm enough to read.
// An atmosphere read below 420 is the other pressure sensor's: that kind is sent and kept.
TEST_F(E2eCalibration, TheMapStepTakesTheExtremesOfItsWindowsWithinItsLimits)
{
    alPassoMAP();
    const TabellaTarature& t = ctx->Tarature;
    ASSERT_EQ(t.P1.DatoSalvato, 1);
    frame(0, 400, 100, 450);
    frame(0, 400, 100, 450, 9);
    EXPECT_EQ(fase(), 1) << "the atmosphere read after 9 s of engine stopped";
    frame(0, 400, 100, 450, 1);
    ASSERT_EQ(fase(), 2);
    frame(0, 410, 100, 450, 3, 35);
    frame(0, 405, 100, 450, 3, 150);
    frame(0, 380, 100, 450, 4, 35);
    ASSERT_EQ(fase(), 10) << "a reading at 35 or 150 degrees started the window again";
    EXPECT_EQ(t.MAP[1].Dato, 410);

    frame(850, 300, 100, 450);
    frame(850, 300, 100, 450, 5);
    ASSERT_TRUE(finestra()->Accetta->isVisible());
    finestra()->GiriAlMin1->setText("850");
    finestra()->Accetta_Click();
    ASSERT_TRUE(libero());
    ASSERT_EQ(fase(), 11);
    frame(1300, 300, 100, 450);
    frame(1300, 300, 100, 450, 5);
    EXPECT_EQ(fase(), 11) << "1300 rpm taken for idle";
    frame(1299, 300, 100, 450);
    frame(1299, 300, 100, 450, 5);
    ASSERT_EQ(fase(), 12);
    const qsizetype prima = unit.received().size();
    frame(850, 320, 100, 450, 3);
    frame(850, 310, 100, 450, 3);
    frame(850, 330, 100, 450, 4);
    ASSERT_TRUE(libero());
    EXPECT_EQ(t.MAP[0].Dato, 300);
    EXPECT_EQ(t.MAP[1].Dato, 410);
    EXPECT_EQ(fase(), 20);
    EXPECT_EQ(sentFrom(prima).filter(QStringLiteral("W0122")).size(), 1);
    EXPECT_EQ(t.P1.Dato, 0);
    EXPECT_EQ(t.P1.DatoSalvato, 0) << "the sensor kind the unit took is not the one kept as stored";
}

// Atmosphere and idle less than 100 apart tell the installer to check the sensor: nothing of
// the step is taken or sent.
TEST_F(E2eCalibration, AnIdleReadingTooCloseToTheAtmosphereIsRefused)
{
    alPassoMAP();
    const qsizetype prima = unit.received().size();
    passoMAP(399, 300);
    ASSERT_TRUE(libero());
    EXPECT_EQ(fase(), 99);
    EXPECT_EQ(ctx->Tarature.MAP[0].Dato, -1);
    EXPECT_TRUE(finestra()->Annulla[1]->isVisible());
    EXPECT_TRUE(sentFrom(prima).filter(QStringLiteral("W0122")).isEmpty()) << "the sensor kind was sent";
}

// A throttle sensor that reads high when closed is a reversed one: its presses count on the
// normal scale, and the step ends on the third press, not before.
TEST_F(E2eCalibration, AReversedThrottleSensorIsRecognisedAndTheStepEndsOnTheThirdPress)
{
    alPassoTPS();
    const TabellaTarature& t = ctx->Tarature;
    frame(850, 300, 900, 450);
    frame(850, 300, 900, 450, 1);
    frame(850, 300, 900, 450, 10);
    ASSERT_EQ(fase(), 10);
    EXPECT_EQ(t.TPS[3].Dato, 1);
    EXPECT_EQ(t.TPS[1].Dato, 123);
    for (int press = 1; press <= 3; ++press) {
        frame(850, 300, 100, 450);
        frame(850, 300, 900, 450);
        EXPECT_EQ(fase(), press < 3 ? 10 : 20) << "after press " << press;
    }
    EXPECT_EQ(t.TPS[2].Dato, 923);
}

// The probe step ends once both sides have swung ten times; a refused first store frame ends
// the run there, its second frame never sent.
TEST_F(E2eCalibration, TheProbeStepWaitsForTenSwingsEachWayAndARefusedStoreEndsTheRun)
{
    alPassoTPS();
    passoTPS();
    frame(850, 300, 100, 450);
    frame(850, 300, 100, 450, 2);
    ASSERT_EQ(ctx->linkState.ModoAcquisizione, 3);
    for (int i = 0; i < 10; ++i) {
        frame(2500, 300, 100, 700);
        if (i < 9)
            frame(2500, 300, 100, 100);
    }
    EXPECT_EQ(fase(), 1) << "ten rich swings and nine lean ones ended the step";
    frame(2500, 300, 100, 100);
    ASSERT_EQ(fase(), 2);

    const qsizetype prima = unit.received().size();
    ScopedBeepCounter beep;
    frame(2500, 300, 100, 450);
    settle(50);
    unit.refuseAt(int(unit.received().size()));
    frame(2500, 300, 100, 450, 3);
    ASSERT_TRUE(libero());
    settle(100);
    EXPECT_EQ(sentFrom(prima), QStringList{"W0123000201B3"});
    finitaConErrore(beep);
}

struct E2eConfirmation : E2eCalibration {
    // A programmed unit's MAP step from the menu, both stored threshold types as given.
    void mapDaMenu(char tipo, int atmosferica, int minimo, int giriMinimo = 850)
    {
        unit.eeprom[3100] = tipo;
        unit.eeprom[3102] = tipo;
        programmataConnessa();
        orologio();
        w->MenuImp[1]->trigger();
        ASSERT_TRUE(libero());
        passoMAP(atmosferica, minimo, giriMinimo);
        ASSERT_TRUE(libero());
        frame(850, minimo, 100, 450);
        frame(850, minimo, 100, 450, 2);
        ASSERT_EQ(fase(), 99);
        ASSERT_TRUE(finestra()->Conferma[1]->isEnabled());
    }
    // The set-up page from the menu, once its command byte has reached the unit.
    void paginaImpostazioni()
    {
        w->MenuImp[0]->trigger();
        ASSERT_TRUE(libero());
        ASSERT_TRUE(finestra() && finestra()->Conferma[0]->isVisible());
        ASSERT_TRUE(runUntil([&] { return !unit.received().isEmpty() && unit.received().last() == "W01270001FF"; }));
    }
};

TEST_F(E2eConfirmation, TheMapResultsAreStoredFrameByFrameThenTheCommandByteIsCleared)
{
    struct Caso {
        char tipo;
        int giriMinimo;
        int frames;
        const char* giri;
    };
    const Caso casi[] = {{0, 49, 10, "0000"}, {1, 50, 8, "0032"}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.frames);
        mapDaMenu(c.tipo, 900, 800, c.giriMinimo);  // idle exactly 100 below passes
        // A programmed unit's kind is derived again unless it is the calibrated one (2).
        const QString p1 = CampoEsadecimale(CodiceP1(ctx->Tarature.P1.Dato), 1);
        EXPECT_EQ(sentFrom(unit.received().size() - 1), QStringList{"W01220001" + p1});
        const qsizetype prima = unit.received().size();
        finestra()->Conferma[1]->click();
        ASSERT_TRUE(libero());
        ASSERT_TRUE(azzerato());
        const QStringList inviati = sentFrom(prima);
        ASSERT_EQ(inviati.size(), c.frames + 1);
        EXPECT_EQ(inviati.last(), "W0127000100");
        EXPECT_TRUE(inviati.contains(QStringLiteral("I00020002") + c.giri));
        EXPECT_TRUE(inviati.contains(QStringLiteral("I03060002") + c.giri));
        EXPECT_TRUE(inviati.contains("S33120002" + p1 + "FF"));
        EXPECT_EQ(ctx->Tarature.MAP[0].DatoSalvato, 800);
        EXPECT_TRUE(finestra()->Esci[2]->isVisible());
        EXPECT_FALSE(finestra()->Conferma[1]->isEnabled());
        EXPECT_EQ(finestra()->Segnalazione->text(), testo("AutoTar", "SEGNALAZIONE_4"));
        finestra()->Esci_Click(2);
        settle(50);
        ASSERT_EQ(finestra(), nullptr);
    }
}

TEST_F(E2eConfirmation, ARefusedStoreFrameKeepsTheEarlierOnesSavedAndSaysSo)
{
    mapDaMenu(1, 900, 300);
    const TabellaTarature& t = ctx->Tarature;
    const double divisore = t.DivGiri[1].DatoSalvato;
    const qsizetype prima = unit.received().size();
    unit.refuseAt(int(prima) + 2);
    finestra()->Conferma[1]->click();
    ASSERT_TRUE(libero());
    ASSERT_TRUE(azzerato());
    EXPECT_EQ(sentFrom(prima).size(), 4);  // three frames, then the command byte cleared
    EXPECT_EQ(sentFrom(prima).last(), "W0127000100");
    EXPECT_EQ(t.MAP[0].DatoSalvato, 300);            // frame 1 taken
    EXPECT_EQ(t.Altri_MAP[0].DatoSalvato, t.Altri_MAP[0].Dato);
    EXPECT_NE(t.P1.DatoSalvato, -1);
    EXPECT_EQ(t.DivGiri[1].DatoSalvato, divisore);   // never sent
    EXPECT_EQ(finestra()->Segnalazione->text(), testo("AutoTar", "SEGNALAZIONE_5"));
}

TEST_F(E2eCalibration, ABlankUnitRefusingItsDividersEndsTheRunAndSaysSo)
{
    // A blank unit has no stored dividers to fall back on: going on would carry the step's
    // placeholder into the first acquisition.
    ASSERT_NO_FATAL_FAILURE(finoAiGiriDiUnaCentralinaVuota());
    rifiutoDivisori();
    finestra()->GiriAlMin1->setText("850");
    ScopedBeepCounter beep;
    finestra()->Accetta_Click();
    ASSERT_TRUE(libero());
    finitaConErrore(beep);
}

// The unit took the new dividers, but the acquisition file could not record them: the run
// stops as any step's does, and the installer is told it is the file, not the unit.
TEST_F(E2eCalibration, AcknowledgedDividersTheAcquisitionFileCannotTakeEndTheRunAndSayWhy)
{
    ASSERT_NO_FATAL_FAILURE(finoAiGiriDiUnaCentralinaVuota());
    finestra()->GiriAlMin1->setText("850");
    const qsizetype prima = unit.received().size();
    ScopedBeepCounter beep;
    fileAMPBloccato([&] {
        finestra()->Accetta_Click();
        ASSERT_TRUE(libero());
        settle(300);
    });
    EXPECT_EQ(sentFrom(prima).size(), 2);  // both dividers taken by the unit
    finitaConErrore(beep, "FILE_NON_SCRITTO");
}

TEST_F(E2eCalibration, ARefusedSensorKindEndsTheRunAndSaysSo)
{
    programmataConnessa();
    orologio();
    w->MenuImp[1]->trigger();
    ASSERT_TRUE(libero());
    ScopedBeepCounter beep;
    passoMAP(900, 300, 850, true);
    ASSERT_TRUE(libero());
    finitaConErrore(beep);
}

// The sensor kind goes unanswered: the time-out ends the run and its message waits for the
// installer while the processing tick goes on. The unit's answer landing then is too late to
// count: the ended run does not go on to the throttle step, nor takes the value as stored.
TEST_F(E2eCalibration, AnAnswerLandingWhileTheTimeOutsMessageIsUpIsTooLate)
{
    programmataConnessa();
    orologio();
    w->MenuImp[1]->trigger();
    ASSERT_TRUE(libero());
    ScopedBeepCounter beep;
    finoAiGiri(900, 300);
    finestra()->GiriAlMin1->setText("850");
    finestra()->Accetta_Click();
    ASSERT_TRUE(libero());
    frame(850, 300, 100, 450);
    frame(850, 300, 100, 450, 5);
    settle(50);
    const qsizetype prima = unit.received().size();
    unit.silentAt(int(prima));
    Taratura& p1 = ctx->Tarature.P1;
    p1.DatoSalvato = -1;  // what the unit held is known only once it answers
    frame(850, 300, 100, 450, 10);  // the evaluation: the sensor kind goes out
    ASSERT_TRUE(runUntil([&] { return unit.received().size() > prima; }));
    ASSERT_NE(ctx->link.OperazioneInCorso, -1);

    ctx->messageBox.setSostituto([&](const QString& testo, int, const QString&, int) {
        boxes << testo;
        unit.sendRaw("\x02wok\x03");
        settle(300);
        return int(RispostaOK);
    });
    ctx->link.TimeOutComandi_Timer();
    EXPECT_EQ(fase(), 0);
    EXPECT_EQ(p1.DatoSalvato, -1);
    EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
    finitaConErrore(beep);
}

TEST_F(E2eConfirmation, TheSetUpPageOfAProgrammedUnitIsCheckedBeforeItIsStored)
{
    programmataConnessa();
    ASSERT_NO_FATAL_FAILURE(paginaImpostazioni());
    AutoTar& f = *finestra();
    f.CompP1->setCurrentIndex(-1);
    const qsizetype prima = unit.received().size();
    f.Conferma[0]->click();
    settle(100);
    EXPECT_EQ(unit.received().size(), prima) << "an empty choice is never stored";
    scelgo({1, 0, 1, 1, 1, 2, 1}, "6200");
    const double p1 = ctx->Tarature.P1.DatoSalvato;
    f.Conferma[0]->click();
    ASSERT_TRUE(runUntil([&] {
        return unit.received().size() > prima + 1 &&
               (ctx->linkState.ModoAcquisizione == 1 || unit.received().last() == "W0127000100");
    }));
    const QStringList inviati = sentFrom(prima);
    ASSERT_GE(inviati.size(), 2);
    EXPECT_EQ(inviati[0].left(9), "S30740008");
    EXPECT_TRUE(inviati[0].startsWith("S30740008010001FF01"));
    EXPECT_TRUE(inviati[0].endsWith("00FF"));  // phonic choice 2 stored as 00
    EXPECT_EQ(inviati[1], "S3312000211FF");
    EXPECT_EQ(ctx->Tarature.Sonda_Lambda[0].DatoSalvato, 1);
    if (p1 != 1) {
        EXPECT_EQ(ctx->linkState.ModoAcquisizione, 1) << "a new pressure sensor goes on to its MAP step";
    } else {
        EXPECT_EQ(inviati.last(), "W0127000100");
    }
}

TEST_F(E2eConfirmation, ASetUpStoreRefusedAtItsLastFrameKeepsWhatTheFirstStoredAsSaved)
{
    // The sensor choices went into the unit with the first frame; only the pressure-sensor
    // frame was refused. The entries must say what the unit now holds, or leaving the page
    // puts the old probe kind back into every lambda reading.
    programmataConnessa();
    ASSERT_NO_FATAL_FAILURE(paginaImpostazioni());
    TabellaTarature& t = ctx->Tarature;
    const int tipo = t.Sonda_Lambda[0].DatoSalvato == 1 ? 2 : 1;
    const double p1 = t.P1.DatoSalvato;
    scelgo({tipo, 0, 1, 1, 1, 2, p1 == 1 ? 0 : 1}, "6200");
    const int prima = int(unit.received().size());
    unit.refuseAt(prima + 1);
    finestra()->Conferma[0]->click();
    ASSERT_TRUE(libero());
    ASSERT_TRUE(azzerato());
    ASSERT_EQ(sentFrom(prima).size(), 3);  // the choices, the refused sensor frame, the command byte
    EXPECT_EQ(int(unit.eeprom[3074]), tipo);
    EXPECT_EQ(finestra()->Segnalazione1->text(), testo("AutoTar", "SEGNALAZIONE_5"));
    EXPECT_EQ(t.Sonda_Lambda[0].DatoSalvato, tipo);
    EXPECT_EQ(t.Sonda_Lambda[1].DatoSalvato, 0);
    EXPECT_EQ(t.RuotaFonica.DatoSalvato, 2);
    EXPECT_EQ(t.P1.DatoSalvato, p1) << "the refused frame's entry keeps its old value";
    finestra()->Esci_Click(0);
    settle(50);
    EXPECT_EQ(t.Sonda_Lambda[0].Dato, tipo);
}

// A set-up store whose pressure-sensor frame is refused or goes unanswered says so on the
// set-up page, where the installer is looking, as its success does.
TEST_F(E2eConfirmation, AFailedSetUpStoreSaysSoOnTheSetUpPage)
{
    const struct {
        bool silenzio;
        const char* chiave;
    } casi[] = {{false, "SEGNALAZIONE_5"}, {true, "SEGNALAZIONE_17"}};
    programmataConnessa();
    for (const auto& c : casi) {
        SCOPED_TRACE(c.chiave);
        ASSERT_NO_FATAL_FAILURE(paginaImpostazioni());
        AutoTar& f = *finestra();
        scelgo({1, 0, 1, 1, 1, 2, int(ctx->Tarature.P1.DatoSalvato)}, "6200");
        const int prima = int(unit.received().size());
        if (c.silenzio)
            unit.silentAt(prima + 1);
        else
            unit.refuseAt(prima + 1);
        f.Conferma[0]->click();
        ASSERT_TRUE(runUntil([&] { return unit.received().size() >= prima + 2; }));
        if (c.silenzio) {
            settle(50);
            ctx->link.TimeOutComandi_Timer();
        }
        ASSERT_TRUE(libero());
        ASSERT_TRUE(azzerato());
        EXPECT_TRUE(f.BoxPAcq[0]->isVisibleTo(&f));
        EXPECT_TRUE(f.Segnalazione1->isVisibleTo(&f));
        EXPECT_EQ(f.Segnalazione1->text(), testo("AutoTar", c.chiave));
        EXPECT_TRUE(f.isEnabled());
        f.Esci_Click(0);
        settle(50);
        ASSERT_EQ(finestra(), nullptr);
        ctx->link.TimeOutDati_Timer();  // the cable pulled: the menu comes back with the unit read again
        programmataConnessa();
    }
}

// Leaving a page without storing puts back every entry the unit holds: the set-up page's
// defaults (an over-rev threshold of 6200) and a step's readings do not reach the base-map
// acquisition that follows, which leaves out the points above the threshold.
TEST_F(E2eConfirmation, LeavingWithoutStoringPutsBackWhatTheUnitHolds)
{
    unit.eeprom[3150] = char(8500 >> 8);
    unit.eeprom[3151] = char(8500 & 0xFF);
    programmataConnessa();
    orologio();
    const TabellaTarature& t = ctx->Tarature;
    ASSERT_EQ(t.SogliaFG.DatoSalvato, 8500);
    const struct {
        int voce;    // of the installation menu
        int esci;
    } casi[] = {{0, 0}, {1, 1}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.voce);
        w->MenuImp[size_t(c.voce)]->trigger();
        ASSERT_TRUE(libero());
        ASSERT_NE(finestra(), nullptr);
        if (c.voce == 1)
            finoAiGiri(900, 300);  // readings taken, none stored
        finestra()->Esci_Click(c.esci);
        ASSERT_TRUE(azzerato());
        settle(50);
        ASSERT_EQ(finestra(), nullptr);
        EXPECT_EQ(t.SogliaFG.Dato, 8500);
        for (const Taratura* v : ctx->Tarature.Voci())
            EXPECT_EQ(v->Dato, v->DatoSalvato);
        ctx->link.TimeOutDati_Timer();
        programmataConnessa();
    }
}

TEST_F(E2eConfirmation, TheThirdSpeedSignalKindStoredOnTheSetUpPageIsOfferedAgainAfterReconnecting)
{
    // Offered as the first kind instead, a second confirmation would store FF over it.
    programmataConnessa();
    const double p1 = ctx->Tarature.P1.DatoSalvato;  // kept, so the store ends the page
    ASSERT_GE(p1, 0);
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta);
        ASSERT_NO_FATAL_FAILURE(paginaImpostazioni());
        AutoTar& f = *finestra();
        if (volta == 0)
            scelgo({1, 0, 1, 1, 1, 2, int(p1)}, "6200");
        EXPECT_EQ(f.Fonica->currentIndex(), 2);
        const qsizetype prima = unit.received().size();
        f.Conferma[0]->click();
        ASSERT_TRUE(libero());
        ASSERT_TRUE(azzerato());
        EXPECT_TRUE(sentFrom(prima)[0].endsWith("00FF"));
        EXPECT_EQ(unit.eeprom[3080], char(0x00));
        f.Esci_Click(3);
        settle(50);
        ASSERT_EQ(finestra(), nullptr);
        ctx->link.TimeOutDati_Timer();  // the cable pulled: the next frame reads the unit again
        ASSERT_TRUE(ctx->linkState.AttesaRiconnessione);
        programmataConnessa();
        EXPECT_EQ(ctx->Tarature.RuotaFonica.DatoSalvato, 2);
    }
}

struct E2eConfirmationEN : E2eConfirmation {
    E2eConfirmationEN() { edition = QStringLiteral("EN"); }
};

TEST_F(E2eConfirmationEN, AnIdleSpeedOf0IsRefusedLikeNoNumber)
{
    // Stored, it would give an idle divider of 1.
    programmataConnessa();
    ASSERT_NO_FATAL_FAILURE(paginaImpostazioni());
    AutoTar& f = *finestra();
    unit.live.giri = 850;
    ASSERT_TRUE(oneFrame());
    ASSERT_EQ(f.GiriAlMin->text().trimmed(), "850");
    const qsizetype prima = unit.received().size();
    for (const char* digitato : {"", "    0"}) {
        ScopedBeepCounter beep;
        f.GiriMinimoInModifica = true;  // the installer is typing: the live speed stays out
        f.GiriAlMin->setText(digitato);
        f.Conferma[0]->click();
        EXPECT_EQ(beep.count(), 1) << digitato;
        EXPECT_EQ(ctx->link.OperazioneInCorso, -1) << digitato;
    }
    settle(100);
    EXPECT_EQ(unit.received().size(), prima);
}

TEST_F(E2eConfirmationEN, AnIdleSpeedRefusedByF5IsTypedAgainWithoutTheLiveSpeedOverwritingIt)
{
    // F5 pressed in the box refuses the empty speed and leaves the focus there: what the
    // installer types next is kept through the live frames and is what gets stored.
    programmataConnessa();
    ASSERT_NO_FATAL_FAILURE(paginaImpostazioni());
    AutoTar& f = *finestra();
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    unit.live.giri = 850;
    ASSERT_TRUE(oneFrame());
    f.GiriAlMin->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(f.GiriAlMin->hasFocus());
    ScopedBeepCounter beep;
    QTest::keyClick(f.GiriAlMin, Qt::Key_Space);
    QTest::keyClick(f.GiriAlMin, Qt::Key_F5);
    EXPECT_EQ(beep.count(), 1);
    ASSERT_EQ(ctx->link.OperazioneInCorso, -1);
    ASSERT_TRUE(f.GiriAlMin->hasFocus());
    QTest::keyClicks(f.GiriAlMin, "900");
    ASSERT_TRUE(oneFrame());
    EXPECT_EQ(f.GiriAlMin->text().trimmed(), "900");
    // The divider scales the reading to the typed speed, not to the live one.
    const double letti =
        ConvertoNumero(ctx->live.ValoriCanali[0].Grezzo[canale::Giri]) * 10 / ctx->Tarature.DivGiri[0].DatoSalvato;
    QTest::keyClick(f.GiriAlMin, Qt::Key_F5);
    ASSERT_TRUE(libero());
    EXPECT_EQ(f.FCorr->text(), QString::number(ScaloValore(letti, 900, 10)));
}

TEST_F(E2eConfirmationEN, APastedIdleSpeedIsTakenOnlyAsTypedDigits)
{
    // The keys let only digits into the idle speed; a paste (the box's menu) must not bring
    // in what they refuse. "1.000" read as 1 rpm would store an idle divider of 1, with F5
    // confirming while the box still shows "1.000".
    programmataConnessa();
    ASSERT_NO_FATAL_FAILURE(paginaImpostazioni());
    AutoTar& f = *finestra();
    const qsizetype prima = unit.received().size();
    for (const char* incollato : {"1.000", "-850", "8e2", "850abc", "0x352"}) {
        ScopedBeepCounter beep;
        f.GiriMinimoInModifica = true;  // the installer is editing: the live speed stays out
        f.GiriAlMin->setText("");
        QApplication::clipboard()->setText(QString::fromLatin1(incollato));
        f.GiriAlMin->paste();
        EXPECT_EQ(f.GiriAlMin->text(), "") << incollato;
        f.Conferma[0]->click();
        EXPECT_EQ(beep.count(), 1) << incollato;
        EXPECT_EQ(ctx->link.OperazioneInCorso, -1) << incollato;
    }
    settle(100);
    EXPECT_EQ(unit.received().size(), prima);
    // Digits paste as they type.
    QApplication::clipboard()->setText(QStringLiteral("850"));
    f.GiriAlMin->paste();
    EXPECT_EQ(f.GiriAlMin->text(), "850");
}

TEST_F(E2eConfirmation, ARpmCalibrationTheUnitDidNotTakeLeavesItsStoredDividersInTheStore)
{
    // The unit holds a divider for 10 of 20 (a wheel giving twice the pulses) and does not
    // take the new dividers; the step goes on and its results are stored.
    unit.eeprom[3100] = 1;
    unit.eeprom[3102] = 1;
    unit.eeprom[3079] = char(20);
    programmataConnessa();
    ASSERT_EQ(ctx->Tarature.DivGiri[0].DatoSalvato, 20);
    orologio();
    w->MenuImp[1]->trigger();
    ASSERT_TRUE(libero());
    finoAiGiri(900, 300);
    rifiutoDivisori();
    finestra()->GiriAlMin1->setText("1700");
    finestra()->Accetta_Click();
    ASSERT_TRUE(libero());
    ASSERT_EQ(fase(), 11);
    frame(850, 300, 100, 450);
    frame(850, 300, 100, 450, 5);
    frame(850, 300, 100, 450, 10);
    ASSERT_TRUE(libero());
    frame(850, 300, 100, 450);
    frame(850, 300, 100, 450, 2);
    ASSERT_EQ(fase(), 99);
    const qsizetype prima = unit.received().size();
    finestra()->Conferma[1]->click();
    ASSERT_TRUE(libero());
    ASSERT_TRUE(azzerato());
    const QStringList divisore = sentFrom(prima).filter(QRegularExpression("^S30780002"));
    ASSERT_EQ(divisore.size(), 1);
    EXPECT_EQ(divisore[0].mid(11, 2), "14") << "the unit kept 20: its EEPROM must not get another divider";
    EXPECT_EQ(ctx->Tarature.DivGiri[0].DatoSalvato, 20);
}

// The set-up lists are stored as they show: a wheel turned over one the installer is not in
// (typing the idle speed) leaves every choice, and him in his box.
TEST_F(E2eConfirmationEN, AWheelOverASetUpListTheInstallerIsNotInLeavesItsChoice)
{
    programmataConnessa();
    ASSERT_NO_FATAL_FAILURE(paginaImpostazioni());
    AutoTar& f = *finestra();
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    scelgo({1, 0, 1, 1, 1, 1, 1}, "6200");
    QLineEdit* box = f.GiriAlMin;
    box->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(box->hasFocus());
    for (QComboBox* lista : {f.TipoS, f.DirInv, f.Assorb, f.TTPS, f.AutoAdatt, f.Fonica, f.CompP1}) {
        SCOPED_TRACE(lista->objectName().toStdString());
        EXPECT_TRUE(test::wheelMovesNothing(lista));
        EXPECT_TRUE(box->hasFocus());
    }
    // The list he has clicked into takes the wheel.
    QComboBox* scelta = nullptr;
    for (QComboBox* lista : {f.TipoS, f.DirInv, f.Assorb, f.TTPS, f.AutoAdatt, f.Fonica, f.CompP1})
        if (!scelta && lista->isVisible() && lista->isEnabled())
            scelta = lista;
    ASSERT_TRUE(scelta);
    scelta->setFocus(Qt::MouseFocusReason);
    const int prima = scelta->currentIndex();
    test::realWheel(scelta, prima == 0 ? -1 : 1);
    EXPECT_NE(scelta->currentIndex(), prima);
}

} // namespace
} // namespace torvex
