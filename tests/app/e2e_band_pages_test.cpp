// The whole program on the transients and releases pages while the unit streams live data:
// the menu item opens the page and reads it, and an apply ends with the frame of the band
// the engine is running in, taken from the live engine speed (none outside every band).
#include "E2eFixture.h"

#include "support/Dialogs.h"
#include "tuning/MessaP.h"

#include <QAction>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace torvex {
namespace {

class E2eBandPages : public test::E2eFixture {
protected:
    static void metto(QByteArray& memoria, int indirizzo, int nByte, int valore)
    {
        for (int i = 0; i < nByte; ++i)
            memoria[indirizzo + i] = char((valore >> (8 * (nByte - 1 - i))) & 0xFF);
    }

    // A band table in the unit: breakpoints 1000 .. 5000, column 2 50 .. 80, and the other
    // columns within their ranges (the test image's bytes are a pattern).
    void tabella(int ram, int ee2, int ee3, int ee45)
    {
        for (int i = 0; i < 5; ++i) {
            metto(unit.liveMemory, ram + 2 * i, 2, 1000 * (i + 1));
            metto(unit.eeprom, ee2 - 16 + 2 * i, 2, 1000 * (i + 1));
        }
        for (int z = 0; z < 4; ++z) {
            metto(unit.eeprom, ee2 + 2 * z, 2, 50 + 10 * z);
            metto(unit.eeprom, ee3 + 2 * z, 2, 20);
            metto(unit.eeprom, ee45 + 2 * z, 2, 100);
            unit.eeprom[ee45 + 8 + z] = char(200);
        }
    }

    // Opens the page from its menu item and applies twice: the engine at 2500 rpm, then at
    // 7000 rpm, above every band. The frames of each apply.
    std::pair<QStringList, QStringList> applico(const char* voce)
    {
        unit.live.giri = 2500;
        unit.startLiveStream(30);
        EXPECT_TRUE(connected());
        QStringList prima;
        QStringList seconda;
        test::onNextModal([&](QWidget* m) {
            auto* finestra = qobject_cast<MessaP*>(m);
            ASSERT_TRUE(finestra);
            ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
            for (int giri : {2500, 7000}) {
                unit.live.giri = giri;
                ASSERT_TRUE(runUntil(
                    [&] { return ctx->live.ValoriCanali[0].Valore[0].trimmed() == QString::number(giri); }));
                const qsizetype da = unit.received().size();
                finestra->Form_KeyDown(Qt::Key_F1, Qt::NoModifier);
                ASSERT_TRUE(runUntil([&] { return finestra->isEnabled() && ctx->link.OperazioneInCorso == -1; }));
                (giri == 2500 ? prima : seconda) = sentFrom(da).filter(QRegularExpression("^[WS]"));
            }
            unit.stopLiveStream();
            ctx->link.TimeOutDati_Timer();
        });
        test::child<QAction>(w.get(), QString::fromLatin1(voce))->trigger();
        return {prima, seconda};
    }
};

TEST_F(E2eBandPages, TransientsApplyEndsWithTheFrameOfTheBandTheEngineRunsIn)
{
    unit.liveMemory[152] = char(0);  // transients on
    metto(unit.liveMemory, 185, 2, 100);  // a throttle threshold within range on either scale
    tabella(142, 3600, 3616, 3632);
    const qsizetype inizio = unit.received().size();
    const auto [prima, seconda] = applico("MenuPunto_6");
    const QStringList lette = sentFrom(inizio).filter(QRegularExpression("^[RO]"));
    ASSERT_GE(lette.size(), 23);
    // The base edition's read: the transients frames, then the releases table's limits.
    EXPECT_TRUE(lette.contains("O30770001"));
    EXPECT_TRUE(lette.contains("O37280008"));
    ASSERT_EQ(prima.size(), 16);
    EXPECT_EQ(prima.last(), "W01740002003C");  // band 1 (2000 to 3000): column 2 is 60
    ASSERT_EQ(seconda.size(), 15);
    EXPECT_TRUE(seconda.last().startsWith("S3728"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

class E2eReleasesPage : public E2eBandPages {
protected:
    E2eReleasesPage() { edition = QStringLiteral("VXA"); }
};

TEST_F(E2eReleasesPage, ReleasesApplySendsTheBreakpointsAndTheBandTheEngineRunsIn)
{
    unit.liveMemory[167] = char(0);  // releases on
    tabella(155, 3728, 3752, 3760);
    const auto [prima, seconda] = applico("MenuPunto_7");
    ASSERT_EQ(prima.size(), 7);
    EXPECT_EQ(prima[2], "W0155001003E807D00BB80FA01388");
    EXPECT_EQ(prima.last(), "W01720002003C");
    ASSERT_EQ(seconda.size(), 6);
    EXPECT_TRUE(seconda.last().startsWith("S3760"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

} // namespace
} // namespace torvex
