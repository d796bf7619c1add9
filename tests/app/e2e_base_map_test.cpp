// The whole program on the base map: the tuning menu's last item opens the base-map window,
// which reads the map through the program's own dispatch while live data keeps coming and
// marks the engine's operating point from those live frames.
#include "E2eFixture.h"

#include "support/Dialogs.h"
#include "tuning/MessaL1.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace torvex {
namespace {

using E2eBaseMap = test::E2eFixture;

TEST_F(E2eBaseMap, TheLastTuningItemOpensTheMapAndMarksTheOperatingPoint)
{
    for (int k = 0; k < 16; ++k) {
        unit.eeprom[2 * k] = char(((1000 + 500 * k) >> 8) & 0xFF);
        unit.eeprom[2 * k + 1] = char((1000 + 500 * k) & 0xFF);
    }
    unit.eeprom[3150] = char(8500 >> 8);
    unit.eeprom[3151] = char(8500 & 0xFF);
    for (int i = 0; i < 128; ++i)
        unit.liveMemory[1064 + i] = char(30 + i);
    unit.live.giri = 1600;  // column 1 (1250 to 1750)
    unit.startLiveStream(30);
    ASSERT_TRUE(connected());
    const qsizetype prima = unit.received().size();

    QString titolo;
    QString cella;
    int evidenziata = -2;
    test::onNextModal([&](QWidget* m) {
        auto* finestra = qobject_cast<MessaL1*>(m);
        ASSERT_TRUE(finestra);
        titolo = finestra->windowTitle();
        ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
        cella = finestra->LambdaRicco(8)->text();
        ASSERT_TRUE(runUntil([&] {
            finestra->TVis_Timer();
            return finestra->CellaEvidenziata() >= 0;
        }));
        evidenziata = finestra->CellaEvidenziata();
        finestra->Esci_Click();
    });
    w->MenuPunto.last()->trigger();
    EXPECT_EQ(titolo, "Mappatura");
    EXPECT_EQ(cella, "38");
    EXPECT_EQ(evidenziata / 8, 1);
    const QStringList mappa = sentFrom(prima).filter(QRegularExpression("^[LO]"));
    EXPECT_EQ(mappa, (QStringList{"L00320016", "O31500002", "L00000016", "L00160014"}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

} // namespace
} // namespace torvex
