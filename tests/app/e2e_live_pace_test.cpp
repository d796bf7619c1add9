// The whole program while the unit streams live data faster than it is shown, or stops with
// frames still waiting: replies never queue behind live frames, and a gone unit's old frames
// are not shown for long. Each dispatch tick stands for 100 ms of the program's time.
#include "E2eFixture.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace torvex {
namespace {

struct E2eLivePace : test::E2eFixture {
    // True when the receive buffer holds a whole frame that is not live data.
    bool replyWaiting() const
    {
        const QString& b = ctx->link.BufferRicezione;
        for (qsizetype s = b.indexOf(STX); s >= 0 && s + 1 < b.size(); s = b.indexOf(STX, s + 1))
            if (b[s + 1] != u'D' && b.indexOf(ETX, s) > s)
                return true;
        return false;
    }

    // One tick: the unit sends perTick live frames (they reach the port ahead of the reply
    // it is working on), the reply comes, the dispatch tick runs. Returns the ticks the whole
    // connection took, or cap when it did not end by then.
    int ticksToConnect(int perTick, int cap)
    {
        bool opened = false;
        for (int ticks = 1; ticks <= cap; ++ticks) {
            for (int i = 0; i < perTick; ++i)
                unit.sendLiveFrame();
            test::processUntil(
                [&] {
                    return ctx->link.OperazioneInCorso == -1 ? ctx->link.BufferRicezione.contains(ETX)
                                                             : replyWaiting();
                },
                [] {}, 2000);
            w->Elaborazione_Timer();
            opened = opened || ctx->connessione.Finestra();
            if (opened && !ctx->connessione.Finestra() && ctx->link.OperazioneInCorso == -1)
                return ticks;
        }
        return cap;
    }

    // A backlog of live frames in the receive buffer, none shown yet.
    void backlog(int frames)
    {
        QByteArray all;
        for (int i = 0; i < frames; ++i)
            all += unit.liveFrame();
        unit.sendRaw(all);
        const qsizetype size = ctx->link.BufferRicezione.size() + all.size();
        ASSERT_TRUE(test::processUntil([&] { return ctx->link.BufferRicezione.size() >= size; }, [] {}, 5000));
    }

    // Samples shown over the given ticks.
    int shownOver(int ticks)
    {
        const qint32 before = samples();
        for (int i = 0; i < ticks; ++i) {
            QCoreApplication::processEvents();
            w->Elaborazione_Timer();
        }
        return samples() - before;
    }

    QLabel* rpm() const { return w->Grafici()->findChild<QLabel*>("DatiMot_0"); }
};

// 65 replies (identification and 64 blocks) in about as many ticks, at 10 and 20 live
// frames a second, on a computer set as fast and as slow.
TEST_F(E2eLivePace, TheInitialReadKeepsPaceWithAFastLiveStream)
{
    constexpr int Cap = 200;
    for (int modo : {1, 0}) {
        for (int perTick : {1, 2}) {
            ctx->settings.ModoComputer = modo;
            const int ticks = ticksToConnect(perTick, Cap);
            EXPECT_LE(ticks, 70) << "computer " << modo << ", " << 10 * perTick << " frames a second";
            EXPECT_EQ(folder.read(FileEEEsterna), records(0));
            EXPECT_EQ(folder.read(FileEEInterna), records(3072));
            // Silence: the next frame is a new connection.
            ctx->link.TimeOutDati_Timer();
            ASSERT_TRUE(ctx->linkState.AttesaRiconnessione);
        }
    }
}

TEST_F(E2eLivePace, AUnitThatStopsWithABacklogIsNotShownForLong)
{
    unit.sendLiveFrame();
    ASSERT_TRUE(connected());
    ASSERT_TRUE(oneFrame());

    // Quiet with 300 frames waiting: at most one second of them is still shown.
    backlog(300);
    EXPECT_LE(shownOver(40), 10);

    // Hung up with 300 frames waiting: nothing more is shown once the port fails, so the
    // watchdog runs out 4 s after the last frame and the display is blanked.
    backlog(300);
    unit.hangUp();
    ASSERT_TRUE(test::processUntil([&] { return !ctx->link.portaAperta(); }, [] {}, 3000));
    EXPECT_EQ(shownOver(40), 0);
    ctx->link.TimeOutDati_Timer();
    ASSERT_NE(rpm(), nullptr);
    EXPECT_TRUE(rpm()->text().trimmed().isEmpty());
    EXPECT_TRUE(ctx->linkState.AttesaRiconnessione);
}

} // namespace
} // namespace torvex
