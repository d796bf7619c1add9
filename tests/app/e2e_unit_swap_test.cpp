// The whole program when the unit at the far end is replaced under it: whatever the
// program held for the first unit (its recording, its read memory) must not take in the
// second one, which is identified and read as a new connection.
#include "E2eFixture.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

using E2eUnitSwap = test::E2eFixture;

// The installer pulls the adapter of one car's unit and plugs in that of another car's unit
// before the watchdog's 4 s are over: the port comes back, but behind it is another unit.
TEST_F(E2eUnitSwap, AnAdapterSwappedBeforeTheWatchdogRunsOutBringsANewConnection)
{
    Live& live = ctx->live;
    unit.live.giri = 1111;
    unit.sendLiveFrame();
    ASSERT_TRUE(connected());
    ASSERT_TRUE(oneFrame());

    // A recording of the first car (as the data card window starts it).
    ASSERT_TRUE(live.AvvioRegistrazione("Fiat", "Punto", "AB1"));
    ASSERT_TRUE(live.RegistrazioneInCorso());
    constexpr int N = 5;
    for (int i = 0; i < N; ++i)
        ASSERT_TRUE(oneFrame()) << i;

    unit.hangUp();
    ASSERT_TRUE(runUntil([&] { return !ctx->link.portaAperta(); }, 3000));
    ASSERT_FALSE(ctx->linkState.AttesaRiconnessione) << "the watchdog has not run out yet";

    test::SimulatedUnit altra;
    altra.fillTestImage();
    for (int i = 0; i < 7; ++i)
        altra.eeprom[4016 + i] = char('7' - i); // identifier 7654321_5
    altra.eeprom[4062] = '5';
    altra.eeprom[5] = char(0x5A);
    altra.live.giri = 2222;
    ASSERT_TRUE(altra.linkAs(folder.file(QStringLiteral("COM1"))));
    ctx->link.Riapertura_Timer();
    ASSERT_TRUE(ctx->link.portaAperta());

    // The first car's recording ends with the first car's frames only.
    EXPECT_FALSE(live.RegistrazioneInCorso());
    EXPECT_TRUE(ctx->linkState.AttesaRiconnessione);
    EXPECT_EQ(ctx->unit.TipoEEPROM, -1);

    // The other unit's first frame starts a connection: it is identified and read whole.
    altra.sendLiveFrame();
    ASSERT_TRUE(connected());
    const QStringList richieste = [&] {
        QStringList out;
        for (const QByteArray& r : altra.received())
            out << QString::fromLatin1(r);
        return out;
    }();
    EXPECT_EQ(richieste, QStringList{"X327680010"} + wholeRead());
    EXPECT_EQ(ctx->unit.IdentificativoEEPROM, "7654321_5");
    EXPECT_EQ(folder.read(FileEEEsterna).left(34), altra.eeprom.left(16).toHex().toUpper() + "\r\n");

    QList<QByteArray> registrate = folder.read("ARCHIVI/DIR_DATI/Fiat/Punto/AB1.DAT").split('\n');
    if (!registrate.isEmpty() && registrate.back().isEmpty())
        registrate.pop_back();
    EXPECT_EQ(registrate.size(), 2 + N);
    for (const QByteArray& riga : registrate)
        EXPECT_FALSE(riga.contains("2222")) << riga.toStdString();
    EXPECT_EQ(endings, 0);
}

} // namespace
} // namespace torvex
