// The whole program running a calibration with a simulated unit: a blank unit asking for
// it by its status character gets the set-up page, the choices go out frame by frame and
// are recorded in the acquisition file, the rpm dividers follow; a programmed unit is
// calibrated from the menu, its step reading two settings first.
#include "E2eFixture.h"

#include "calibration/AutoTar.h"
#include "calibration/Calibrazione.h"
#include "core/Feedback.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct E2eCalibration : test::E2eFixture {
    AutoTar* finestra() const { return ctx->calibrazione.Finestra(); }
    QString testo(const char* sezione, const char* chiave) const
    {
        return ctx->settings.LeggoTesto(QString::fromLatin1(sezione), QString::fromLatin1(chiave));
    }
    bool libero() { return runUntil([&] { return ctx->link.OperazioneInCorso == -1; }, 5000); }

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

    void scelgo(const std::array<int, 7>& scelte, const QString& soglia)
    {
        AutoTar& f = *finestra();
        const std::array<QComboBox*, 7> liste{f.TipoS, f.DirInv, f.Assorb, f.TTPS, f.AutoAdatt, f.Fonica, f.CompP1};
        for (size_t i = 0; i < liste.size(); ++i)
            liste[i]->setCurrentIndex(scelte[i]);
        f.SogliaFG->setText(soglia);
    }
};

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

    // A box without a choice takes the focus; a threshold below 4000 beeps; nothing goes out.
    const qsizetype prima = unit.received().size();
    {
        ScopedBeepCounter beep;
        scelgo({1, 0, 1, 1, 1, -1, 0}, "6200");
        f.Avanti_Click();
        EXPECT_EQ(beep.count(), 0);
        scelgo({1, 0, 1, 1, 1, 2, 0}, "3999");
        f.Avanti_Click();
        EXPECT_EQ(beep.count(), 1);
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
    {
        ScopedBeepCounter beep;
        f.GiriAlMin1->setText("");
        f.Accetta_Click();  // no number typed
        EXPECT_EQ(beep.count(), 1);
    }
    const qsizetype primaGiri = unit.received().size();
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

TEST_F(E2eCalibration, AProgrammedUnitsMapStepReadsTwoSettingsFirstAndClosingTheWindowLeavesIt)
{
    unit.live.status4 = '1';
    unit.sendLiveFrame();
    ASSERT_TRUE(connected());
    ASSERT_TRUE(oneFrame());
    ASSERT_TRUE(ctx->unit.EEPROMProgrammata);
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
    ASSERT_TRUE(runUntil([&] { return unit.received().size() > poi; }, 3000));
    EXPECT_EQ(sentFrom(poi), QStringList{"W0127000100"});
    EXPECT_EQ(finestra(), nullptr);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_TRUE(w->isEnabled());
}

} // namespace
} // namespace torvex
