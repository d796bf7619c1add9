// The whole program connecting to a unit: the first live frame leads to the identification
// and the read of both memories, the commands come on; a unit that goes quiet puts the
// program back to waiting, and its next frame is a new connection.
#include "E2eFixture.h"

#include "live/Spie.h"

#include <QLabel>
#include "support/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>

namespace torvex {
namespace {

using E2eConnection = test::E2eFixture;

TEST_F(E2eConnection, ReadsTheUnitOnItsFirstFrameAndAfterASilenceWaitsForTheNextOne)
{
    // Nothing is sent before the unit speaks.
    settle(50);
    EXPECT_TRUE(unit.received().isEmpty());
    EXPECT_TRUE(ctx->linkState.AttesaRiconnessione);

    unit.startLiveStream(30); // live data keeps flowing through the read
    ASSERT_TRUE(connected());
    EXPECT_EQ(sentFrom(0), QStringList{"X327680010"} + wholeRead());
    EXPECT_EQ(folder.read(FileEEEsterna), records(0));
    EXPECT_EQ(folder.read(FileEEInterna), records(3072));
    EXPECT_TRUE(ctx->unit.EEPROMProgrammata);
    EXPECT_EQ(ctx->unit.IdentificativoEEPROM, "1234567_3");
    EXPECT_FALSE(ctx->linkState.AttesaRiconnessione);
    EXPECT_TRUE(w->isEnabled());
    for (QAction* a : w->MainMenu)
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction* a : w->MenuEEPROM)
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(w->Pulsante("Apri_File")->isEnabled());
    EXPECT_TRUE(w->Pulsante("EEprom_File")->isEnabled());
    EXPECT_FALSE(w->Pulsante("Chiudi_File")->isEnabled());

    // The frames that follow are shown, not taken for a new connection.
    ASSERT_TRUE(runUntil([&] { return samples() >= 3; }));
    EXPECT_EQ(unit.received().size(), 65);
    EXPECT_TRUE(ctx->link.TimeOutDati.isActive());
    EXPECT_NE(ctx->live.Lampade.StatoSpie, -1);
    auto* rpm = w->Grafici()->findChild<QLabel*>("DatiMot_0");
    ASSERT_NE(rpm, nullptr);
    EXPECT_FALSE(rpm->text().trimmed().isEmpty());

    // The unit goes quiet while the installer has a card window open: the watchdog's
    // expiry closes it and puts the program back to waiting.
    unit.stopLiveStream();
    settle(100);
    QString aperta;
    test::onNextModal([&](QWidget* m) {
        aperta = m->objectName();
        ctx->link.TimeOutDati_Timer();
    });
    w->MenuPrincipale_ButtonClick("Apri_File");
    EXPECT_EQ(aperta, "Memorf");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ctx->linkState.AttesaRiconnessione);
    EXPECT_FALSE(ctx->link.TimeOutDati.isActive());
    EXPECT_EQ(ctx->unit.TipoEEPROM, -1);
    EXPECT_EQ(ctx->live.Lampade.RxOK, colore::Bianco);
    EXPECT_EQ(ctx->live.Lampade.RxKO, colore::Bianco);
    EXPECT_EQ(ctx->live.Lampade.StatoSpie, -1);
    EXPECT_EQ(w->RxOK->palette().color(QPalette::Window), colore::Bianco);
    EXPECT_EQ(w->RxKO->palette().color(QPalette::Window), colore::Bianco);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->Grafici()->isVisible());
    EXPECT_TRUE(rpm->text().trimmed().isEmpty()) << "no stale value after a lost link";
    EXPECT_TRUE(w->Pulsante("Apri_File")->isEnabled());

    // Its next frame is a new connection, read whole again.
    const qsizetype before = unit.received().size();
    unit.sendLiveFrame();
    ASSERT_TRUE(connected());
    EXPECT_EQ(sentFrom(before), QStringList{"X327680010"} + wholeRead());
    EXPECT_FALSE(ctx->linkState.AttesaRiconnessione);
    EXPECT_TRUE(ctx->link.TimeOutDati.isActive());
    EXPECT_TRUE(systemMessages.isEmpty());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_EQ(endings, 0);
}

} // namespace
} // namespace torvex
