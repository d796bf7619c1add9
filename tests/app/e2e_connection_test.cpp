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


// An erased unit that asks for no calibration run: what the installer may do with it.
struct ErasedUnitCase {
    const char* edition;
    QStringList enabled; // menu items and toolbar buttons that stay usable
    bool watchdog;       // the live-data watchdog running after the read
    bool charts;         // the graph window enabled
};

class E2eErasedUnit : public test::E2eFixture, public ::testing::WithParamInterface<ErasedUnitCase> {
    void SetUp() override
    {
        edition = QString::fromLatin1(GetParam().edition);
        E2eFixture::SetUp();
    }
};

TEST_P(E2eErasedUnit, OffersOnlyTheCommandsAnUnprogrammedUnitAllows)
{
    unit.eeprom.fill(char(0xFF));
    unit.live.status1 = '0';
    unit.startLiveStream(30); // live data keeps flowing through the read
    ASSERT_TRUE(connected());
    EXPECT_EQ(ctx->link.TimeOutDati.isActive(), GetParam().watchdog);
    unit.stopLiveStream();
    settle(100);
    EXPECT_FALSE(ctx->unit.EEPROMProgrammata);

    auto usable = [&] {
        QStringList on;
        for (const QList<QAction*>* level : {&w->MainMenu, &w->MenuDati, &w->MenuEEPROM, &w->MenuImp, &w->Pulsanti})
            for (QAction* a : *level)
                if (!a->isSeparator() && a->isEnabled() && a->isVisible())
                    on << a->objectName();
        return on.join(' ').toStdString();
    };
    EXPECT_EQ(usable(), GetParam().enabled.join(' ').toStdString());
    EXPECT_FALSE(ctx->linkState.AttesaRiconnessione);
    EXPECT_EQ(ctx->linkState.ModoAcquisizione, -1);
    EXPECT_EQ(w->Grafici()->isEnabled(), GetParam().charts);
    EXPECT_TRUE(w->isEnabled());

    // The frames that follow are live data again, watched by the watchdog; the set stays.
    ASSERT_TRUE(oneFrame());
    EXPECT_TRUE(ctx->link.TimeOutDati.isActive());
    EXPECT_FALSE(ctx->linkState.AttesaRiconnessione);
    EXPECT_EQ(usable(), GetParam().enabled.join(' ').toStdString());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// Base and VXA: the reduced set (no filing, erasing, tuning, faults or recording); the EN
// edition its own short list, with the charts off (its data-file item stays on, unreachable
// under the File menu that is off).
const QStringList reduced{"MainMenu_0", "MainMenu_1", "MainMenu_2", "MainMenu_4", "MainMenu_6", "MainMenu_7",
                          "MainMenu_8", "MainMenu_9", "MenuDati_2", "MenuEEPROM_1", "MenuEEPROM_2", "MenuEEPROM_3",
                          "MenuImp_16", "EEprom_Prog", "OffLine", "Programma", "Impostazioni", "Utilita",
                          "Configurazione", "Esci"};
INSTANTIATE_TEST_SUITE_P(Editions, E2eErasedUnit,
                         ::testing::Values(ErasedUnitCase{"", reduced, false, true},
                                           ErasedUnitCase{"VXA", reduced, false, true},
                                           ErasedUnitCase{"EN",
                                                          {"MainMenu_1", "MainMenu_2", "MainMenu_7", "MainMenu_8",
                                                           "MainMenu_9", "MenuDati_2", "MenuEEPROM_1", "MenuImp_0", "MenuImp_1",
                                                           "MenuImp_3", "MenuImp_4", "EEprom_Prog", "Programma",
                                                           "Utilita", "Configurazione", "Esci"},
                                           true, false}),
                         [](const auto& info) { return info.param.edition[0] ? std::string(info.param.edition) : std::string("Base"); });

} // namespace
} // namespace torvex
