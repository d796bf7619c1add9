// The whole program with a connected unit opening the offline editor from the toolbar: a
// card's saved image is opened, saved and left, and the unit hears nothing of it.
#include "E2eFixture.h"
#include "archive/ArchiveDb.h"
#include "model/ImageFile.h"
#include "offline/VisOff.h"
#include "support/Dialogs.h"

#include <QDir>
#include <QListWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace torvex {
namespace {

using E2eOffline = test::E2eFixture;

TEST_F(E2eOffline, AnOfflineSessionSendsNothingToTheUnit)
{
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    ImmagineEEPROM immagine;
    ASSERT_NO_FATAL_FAILURE(cardWithTheUnitsImage(&immagine));
    const qsizetype prima = unit.received().size();
    // Building the editor's pages holds the event loop; on a loaded machine, under the
    // sanitizers, past the 4 s live-data watchdog, whose new connection would send frames that
    // are not the editor's. The watchdog is given room: this test is about the editor.
    ctx->link.TimeOutDati.setInterval(60000);

    bool pagine = false;
    test::onNextModal([&](QWidget* m) {
        auto* w = qobject_cast<VisOff*>(m);
        ASSERT_TRUE(w);
        // The live frames are handled between the steps, as under a real installer: a callback
        // holding the event loop past the 4 s watchdog (a loaded machine) would start a new
        // connection, whose frames are not the editor's.
        w->Browser()->ElencoEsi()->setCurrentRow(0);
        w->Visualizza_Click();
        pagine = w->Cartelle()->isVisible();
        settle(50);
        w->Salva_Click();
        settle(50);
        w->Indietro_Click();
        settle(50);
        w->close();
    });
    w->MenuPrincipale_ButtonClick("OFFLINE");
    EXPECT_TRUE(pagine);
    settle(300);
    EXPECT_EQ(unit.received().size(), prima);
    unit.stopLiveStream();
    EXPECT_EQ(folder.read("ARCHIVI/EEPROM/Fiat/Punto/AB12.QVN"), immagine.testo());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

} // namespace
} // namespace torvex
