// The whole program with the unit-information windows while the unit streams live data: the
// identification window of the VXA edition writes a new code and the link reset reads the unit
// again; the fault list and the history open from the toolbar and the menu.
#include "E2eFixture.h"

#include "core/Helpers.h"
#include "eeprom/Anomalie.h"
#include "eeprom/Ident.h"
#include "eeprom/StoricoA.h"

#include "support/Dialogs.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct E2eInfoUnita : test::E2eFixture {
    E2eInfoUnita() { edition = QStringLiteral("VXA"); }
};

TEST_F(E2eInfoUnita, AWrittenIdentificationCodeLandsInTheUnitAndTheUnitIsReadAgain)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    const qsizetype prima = unit.received().size();

    bool chiusa = false;
    QString caption;
    test::onNextModal([&](QWidget* m) {
        auto* w = qobject_cast<Ident*>(m);
        ASSERT_TRUE(w);
        caption = w->windowTitle();
        ASSERT_TRUE(runUntil([&] { return w->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        for (int i = 0; i < 5; ++i)
            w->DatiCentr(i)->setText(QStringList{"F", "P", "XYZ", "12", "H"}[i]);
        w->Salva()->click();
        // The link reset after the last write closes the window.
        chiusa = runUntil([&] { return !w->isVisible(); });
    });
    w->MenuImp.last()->trigger();
    EXPECT_TRUE(chiusa);
    EXPECT_EQ(caption, TolgoAmpersand(w->MenuImp.last()->text()));
    EXPECT_EQ(sentFrom(prima).mid(7), QStringList({"I004600024650", "I0182000358595A", "I025000023132", "I0319000148"}));
    EXPECT_EQ(unit.eeprom.mid(46, 2), "FP");
    EXPECT_EQ(unit.eeprom.mid(182, 3), "XYZ");
    EXPECT_EQ(unit.eeprom.mid(250, 2), "12");
    EXPECT_EQ(unit.eeprom.mid(319, 1), "H");
    EXPECT_TRUE(ctx->linkState.AttesaRiconnessione);

    // The next live frame identifies and reads the unit again.
    ASSERT_TRUE(connected());
    EXPECT_EQ(folder.read("FILEEEEXT.APP"), records(0));
    unit.stopLiveStream();
}

// A code the unit refuses halfway stays half written, and the window says so: the image read
// before no longer holds, and the pages wait for a new read, which starts by itself once the
// window is closed.
TEST_F(E2eInfoUnita, AnIdentificationCodeRefusedHalfwayLeavesTheUnitUnread)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    unit.refuseFrame("I0182000358595A");
    test::onNextModal([&](QWidget* m) {
        auto* w = qobject_cast<Ident*>(m);
        ASSERT_TRUE(w);
        ASSERT_TRUE(runUntil([&] { return w->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        for (int i = 0; i < 5; ++i)
            w->DatiCentr(i)->setText(QStringList{"F", "P", "XYZ", "12", "H"}[i]);
        w->Salva()->click();
        ASSERT_TRUE(runUntil([&] { return w->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        EXPECT_EQ(unit.eeprom.mid(46, 2), "FP");
        EXPECT_EQ(w->Segnalazione()->text(), ctx->settings.LeggoTesto("InEEPROM", "SEGNALAZIONE_2"));
        // Not read again while the window is open: a read that has started leaves the unit
        // unread too until it is decoded, so what tells is that none starts.
        const qsizetype da = unit.received().size();
        const qint32 campioni = samples();
        ASSERT_TRUE(runUntil([&] { return samples() >= campioni + 5; }));
        EXPECT_EQ(sentFrom(da).filter(QRegularExpression("^(X32768|[LO])")), QStringList{});
        EXPECT_EQ(ctx->connessione.Finestra(), nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(ctx->unit.TipoEEPROM, -1);
        w->close();
    });
    w->MenuImp.last()->trigger();
    EXPECT_EQ(ctx->unit.TipoEEPROM, -1);
    ASSERT_TRUE(connected());
    unit.stopLiveStream();
}

TEST_F(E2eInfoUnita, TheFaultListAndTheHistoryOpenFromTheirCommands)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    unit.eeprom[3950] = 0;

    QString primaAnomalia, caption;
    test::onNextModal([&](QWidget* m) {
        auto* w = qobject_cast<Anomalie*>(m);
        ASSERT_TRUE(w);
        EXPECT_TRUE(runUntil([&] { return w->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        primaAnomalia = w->ElencoAnomalie()->item(0, 1)->text();
        auto* esci = w->findChild<QPushButton*>("Esci");
        ASSERT_TRUE(esci);
        esci->click();
    });
    w->MenuPrincipale_ButtonClick("Anomalie");
    EXPECT_EQ(primaAnomalia, ctx->settings.LeggoTesto("ELENCO_ANOMALIE", "NOME_9"));

    test::onNextModal([&](QWidget* m) {
        auto* w = qobject_cast<StoricoA*>(m);
        ASSERT_TRUE(w);
        caption = w->windowTitle();
        EXPECT_TRUE(runUntil([&] { return w->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        auto* esci = w->findChild<QPushButton*>("Esci");
        ASSERT_TRUE(esci);
        esci->click();
    });
    w->MenuStorico[0]->trigger();
    EXPECT_EQ(caption, "Storico autoadattativita'");

    // Live data goes on under the watchdog, with no new connection.
    const qint32 campioni = samples();
    ASSERT_TRUE(runUntil([&] { return samples() >= campioni + 3; }, 5000));
    EXPECT_TRUE(ctx->link.TimeOutDati.isActive());
    EXPECT_FALSE(ctx->linkState.AttesaRiconnessione);
    unit.stopLiveStream();
}

} // namespace
} // namespace torvex
