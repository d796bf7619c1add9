// The whole program downloading firmware from the firmware menu into a unit with old firmware
// that keeps streaming live data: the installer is asked, the unit's programmed marker is
// cleared, then every record goes out.
#include "E2eFixture.h"

#include "archive/ArchiveDb.h"
#include "core/AvvisoFinestra.h"
#include "core/Feedback.h"
#include "firmware/FinestreS19.h"

#include "support/Dialogs.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace torvex {
namespace {

using E2eFirmware = test::E2eFixture;

TEST_F(E2eFirmware, AnOldUnitTakesANewerVersionFromTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(versioneInArchivio());
    unit.identity = QByteArrayLiteral("01.03 SIMU");
    unit.startLiveStream(30);
    ASSERT_TRUE(connectedContinuing());
    ASSERT_TRUE(ctx->linkState.FirmwareVecchio);
    ASSERT_EQ(unit.eeprom[3072], 0);
    QStringList domande;
    ctx->messageBox.setSostituto([&](const QString& testo, int, const QString&, int) {
        domande << testo;
        return int(RispostaSi);
    });
    const qsizetype prima = unit.received().size();

    QString caption, esito;
    test::onNextModal([&](QWidget* m) {
        auto* f = qobject_cast<ProgFlash*>(m);
        ASSERT_TRUE(f);
        caption = f->windowTitle();
        ASSERT_EQ(f->ElencoEsi()->count(), 1);
        f->ElencoEsi()->item(0)->setSelected(true);
        EXPECT_EQ(f->Scheda()->Inf_Scheda(0)->text(), "01.04");
        f->Salva()->click();
        EXPECT_TRUE(runUntil([&] { return f->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        esito = f->Segnalazione()->text();
        f->Esci()->click();
    });
    w->MenuFlash[0]->trigger();
    unit.stopLiveStream();
    EXPECT_EQ(caption, Torvex::DidascaliaMenu(w->MainMenu[2], w->MenuFlash[0]));
    EXPECT_EQ(domande, QStringList{ctx->settings.LeggoTesto("ProgFlash", "SEGNALAZIONE_12")});
    EXPECT_EQ(esito, ctx->settings.LeggoTesto("ProgFlash", "SEGNALAZIONE_7"));
    const QStringList inviati = sentFrom(prima);
    ASSERT_EQ(inviati.size(), 4);
    EXPECT_EQ(inviati[0], "S30720002FFFF");
    EXPECT_EQ(inviati[1], "PI");
    EXPECT_EQ(inviati[2], "PS1438000" + QString("0102") + QString(124, 'F') + "77");
    EXPECT_EQ(inviati[3], "PS90300E319");
    EXPECT_EQ(quint8(unit.eeprom[3072]), 0xFF);
    EXPECT_EQ(ctx->unit.TipoEEPROM, -1) << "a unit with new firmware and its marker cleared is read again first";
    EXPECT_TRUE(systemMessages.isEmpty()) << systemMessages.join('\n').toStdString();
}

// The adapter pulled before the download: nothing can go out, so the window blames the port
// (the link's own report, its one beep) and leaves no firmware to download again. When the
// adapter is back and the link's reset closes the window, no warning comes up for a download
// that never began.
TEST_F(E2eFirmware, ADownloadWithTheAdapterGoneBlamesThePortAndLeavesNoWarning)
{
    ASSERT_NO_FATAL_FAILURE(versioneInArchivio());
    unit.sendLiveFrame();
    ASSERT_TRUE(connected());
    unit.hangUp();
    ASSERT_TRUE(runUntil([&] { return !ctx->link.portaAperta(); }, 3000));
    // The watchdog and the reopening are ticked by hand below, never waited for.
    ctx->link.TimeOutDati.stop();
    ctx->linkState.FlussoDatiAttivo = false;
    ctx->link.Riapertura.stop();
    test::SimulatedUnit altra;
    altra.fillTestImage();

    int beep = -1;
    QString esito, avviso;
    bool chiusa = false;
    test::onNextModal([&](QWidget* m) {
        auto* f = qobject_cast<ProgFlash*>(m);
        ASSERT_TRUE(f);
        f->ElencoEsi()->item(0)->setSelected(true);
        {
            ScopedBeepCounter beeps;
            f->Salva()->click();
            ASSERT_TRUE(ctx->link.TimeOutComandi.isActive());
            ctx->link.TimeOutComandi_Timer();
            settle(50);
            beep = beeps.count();
        }
        esito = f->Segnalazione()->text();
        avviso = AvvisoLasciato(*f);
        EXPECT_TRUE(f->isEnabled() && f->Salva()->isEnabled()) << "ready for another try once the port works";
        EXPECT_EQ(ctx->link.OperazioneInCorso, -1);
        // The adapter back: the link is reset and the working windows closed.
        ASSERT_TRUE(altra.linkAs(folder.file("COM1")));
        ctx->link.Riapertura_Timer();
        ASSERT_TRUE(ctx->link.portaAperta());
        chiusa = !f->isVisible();
    });
    w->MenuFlash[0]->trigger();
    settle();
    EXPECT_EQ(beep, 1) << "the link's own report of the closed port, and no second beep";
    EXPECT_EQ(esito, ctx->settings.LeggoTesto("ProgFlash", "SEGNALAZIONE_13"));
    EXPECT_TRUE(avviso.isEmpty()) << avviso.toStdString();
    EXPECT_TRUE(chiusa) << "the link's reset closes the working windows";
    EXPECT_EQ(systemMessages, QStringList{ctx->settings.LeggoTesto("ERRORI", "TITOLO_1") + "|" +
                                          ctx->settings.LeggoTesto("ERRORI", "ERRORE_2")});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    for (const QByteArray& trama : altra.received())
        EXPECT_FALSE(trama.startsWith('P') || trama.startsWith("S3")) << trama.constData();
}

} // namespace
} // namespace torvex
