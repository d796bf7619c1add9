// Cutting the receive buffer into frames: stray characters, incomplete and nested frames,
// stale live-data frames on a slow computer, and text that never makes a frame.
#include "link/Link.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace torvex;

namespace {

QString framed(const QString& body)
{
    return QString(STX) + body + QString(ETX);
}

// A frame of exactly n characters with the given letter.
QString frameOf(QChar letter, int n)
{
    // The frame length counts both delimiters, so frameOf(u'D', 51) is STX, D, forty-eight '5'
    // characters and ETX, which is 51 in all.
    return framed(QString(letter) + QString(n - 3, u'5'));
}

// Each copy is the same 51-character D frame, so liveFrames(3) is 153 characters long.
QString liveFrames(int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += frameOf(u'D', 51);
    return s;
}

// One case for TaglioTrama: the input buffer, the flag passed as its second argument, the frame
// expected back (nullopt when none) and what must remain in the buffer afterwards.
struct Case {
    const char* name;
    QString buffer;
    bool computerVeloce;
    std::optional<QString> trama;
    QString resto;
};

} // namespace

TEST(ReceiveCutting, HandsOverOneFrameByTheRules)
{
    const QString d = frameOf(u'D', 51);
    const QString r = frameOf(u'r', 50);
    const QString w5 = QString(frameOf(u'w', 50)).repeated(5);
    // This is 241 characters with no ETX, so it never closes.
    const QString incomplete = QString(STX) + QString(240, u'7');
    // The slow cases turn on the distance from a frame's end to the end of the buffer. In "exactly
    // 240 behind", d is followed by 4×51+36 = 240 characters and is still handed over. In "the
    // newest complete live frame", the first d is followed by 51+190 = 241 characters, so it is
    // skipped and the second is handed over.
    const Case cases[] = {
        {"stray characters before a frame", "ab" + framed("wok"), true, framed("wok"), ""},
        {"incomplete frame waits", QString(STX) + "r12", true, std::nullopt, QString(STX) + "r12"},
        {"nested STX keeps the last part", framed(QString("D12") + STX + "wok") + "x", true, framed("wok"), "x"},
        {"several nested STX", QString(STX) + "a" + STX + "b" + framed("s00"), true, framed("s00"), ""},
        {"slow: stale live frames skipped up to a reply", liveFrames(3) + r + w5, false, r, w5},
        {"fast: the first live frame is handled", liveFrames(3) + r + w5, true, d, liveFrames(2) + r + w5},
        {"slow: exactly 240 behind is not stale", d + liveFrames(4) + frameOf(u'w', 36), false, d,
         liveFrames(4) + frameOf(u'w', 36)},
        {"slow: the newest complete live frame", liveFrames(2) + QString(190, u'x'), false, d, QString(190, u'x')},
        {"slow: last frame cut is handled when none follows", d + incomplete, false, d, incomplete},
        {"blank buffer untouched", "   ", true, std::nullopt, "   "},
        {"empty buffer", "", false, std::nullopt, ""},
        {"stray characters stay until an STX", "ab", true, std::nullopt, "ab"},
        {"ETX without STX stays", QString(ETX) + "zz", true, std::nullopt, QString(ETX) + "zz"},
        {"lone delimiters make a frame of no letter", framed(""), true, framed(""), ""},
        {"endless stray text is dropped", QString(MassimaAttesa + 1, u'x'), true, std::nullopt, ""},
        {"endless blanks are dropped", QString(MassimaAttesa + 1, u' '), true, std::nullopt, ""},
        {"a frame that never ends is dropped", QString(STX) + QString(MassimaAttesa, u'9'), true, std::nullopt, ""},
        {"a frame that never ends yields to a later STX",
         QString(STX) + QString(MassimaAttesa, u'9') + STX + "r0", true, std::nullopt, QString(STX) + "r0"},
    };
    // Each case works on a copy because the call trims the buffer it is given.
    for (const Case& c : cases) {
        QString buffer = c.buffer;
        const auto trama = TaglioTrama(buffer, c.computerVeloce);
        EXPECT_EQ(trama, c.trama) << c.name;
        EXPECT_EQ(buffer, c.resto) << c.name;
    }
}

TEST(ReceiveCutting, BacklogDrainsOneFramePerCall)
{
    // The junk sits between frames and must be gone once the buffer is drained.
    QString buffer = framed("wok") + framed("r0102") + "junk" + framed("iok");
    QStringList handed;
    // The loop stops at the first nullopt, so any leftover would show up in the isEmpty check.
    while (auto t = TaglioTrama(buffer, true))
        handed << *t;
    EXPECT_EQ(handed, (QStringList{framed("wok"), framed("r0102"), framed("iok")}));
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(ReceiveCutting, KeepsOnlyTheNewestLiveFramesOfABacklog)
{
    // Numbering makes every frame distinct, so the expected rest also shows which ones were
    // dropped; live(7) is STX, "D07", ETX.
    auto live = [](int n) { return framed(QString("D%1").arg(n, 2, 10, QChar(u'0'))); };
    auto lives = [&](int from, int to) {
        QString s;
        for (int n = from; n <= to; ++n)
            s += live(n);
        return s;
    };
    // This has no ETX, so it is not counted as a live frame.
    const QString unfinished = QString(STX) + "D99";
    struct Backlog {
        const char* name;
        QString buffer;
        // This is the count LimitoDatiInAttesa must return.
        int dropped;
        QString rest;
    } cases[] = {
        {"one second of frames stays whole", lives(1, 10), 0, lives(1, 10)},
        {"the oldest go", lives(1, 13), 3, lives(4, 13)},
        {"replies and text stay in place", live(1) + "xy" + framed("wok") + lives(2, 11) + unfinished, 1,
         "xy" + framed("wok") + lives(2, 11) + unfinished},
        {"a reply nested in a broken live frame is a reply",
         QString(STX) + "D12" + framed("wok") + lives(1, 10), 0, QString(STX) + "D12" + framed("wok") + lives(1, 10)},
        {"a broken start goes with the frame after it, never joining what follows into a reply",
         QString(STX) + "l12" + live(1) + "34" + ETX + lives(2, 11), 1, "34" + QString(ETX) + lives(2, 11)},
    };
    for (const Backlog& c : cases) {
        QString buffer = c.buffer;
        // The cases expect ten live frames to survive. Thirteen frames drop 3, and eleven frames
        // drop 1.
        EXPECT_EQ(LimitoDatiInAttesa(buffer, DatiInAttesaMassimi), c.dropped) << c.name;
        EXPECT_EQ(buffer, c.rest) << c.name;
    }
}

TEST(ReceiveCutting, DroppingRepliesKeepsEachLiveFrameWholeAndOnce)
{
    const QString d1 = framed("D01"), d2 = framed("D02");
    const struct {
        const char* name;
        QString buffer;
        QString rest;
    } cases[] = {
        {"replies and text go", d1 + framed("wok") + "xy" + d2 + QString(STX) + "l00", d1 + d2},
        {"a broken start before a live frame", QString(STX) + "D1" + d1 + d2, d1 + d2},
    };
    for (const auto& c : cases) {
        QString buffer = c.buffer;
        // Only whole live frames may remain, each appearing once, in their original order.
        TengoSoloDati(buffer);
        EXPECT_EQ(buffer, c.rest) << c.name;
    }
}

TEST(ReceiveCutting, FindsAWholeReplyAmongLiveFrames)
{
    const QString d = frameOf(u'D', 51);
    struct Reply {
        QString buffer;
        bool found;
    } cases[] = {
        {d + d + framed("l00"), true},
        {d + QString(STX) + "D1" + framed("wok"), true},
        {d + d, false},
        {d + QString(STX) + "l0011", false}, // not whole yet
        {"", false},
    };
    // The unfinished reply at the end is not whole yet, so it must not count.
    for (const Reply& c : cases)
        EXPECT_EQ(ContieneRisposta(c.buffer), c.found) << c.buffer.toStdString();
}

// Random line noise: the live-data limit, the reply search and the reply drop see the frames
// the cutting hands over, and no others. Dropping live frames never joins the pieces around
// them into a frame that was not on the line.
TEST(ReceiveCutting, EveryReaderOfTheBufferSeesTheFramesTheCuttingHandsOver)
{
    // The buffer is taken by value, so cutting never touches the caller's copy.
    const auto cutAll = [](QString buffer) {
        QStringList frames;
        while (const auto t = TaglioTrama(buffer, true))
            frames << *t;
        return frames;
    };
    // A size above 2 excludes framed(""), which has no letter; such a frame is neither live nor a
    // reply.
    const auto isLive = [](const QString& t) { return t.size() > 2 && t[1] == u'D'; };
    const auto isReply = [](const QString& t) { return t.size() > 2 && t[1] != u'D'; };
    // The fixed seed makes every run draw the same 5000 buffers.
    QRandomGenerator random(69);
    // Repeating the delimiters and D makes frames, nested starts and live frames frequent. The
    // sizeof minus 1 below leaves out the terminating null.
    const char alphabet[] = "\x02\x03\x02\x03" "DDDlwo0A \x00\xff";
    for (int round = 0; round < 5000; ++round) {
        QString buffer;
        // Buffers are between 0 and 59 characters long.
        for (int i = int(random.bounded(60)); i > 0; --i)
            buffer += QLatin1Char(alphabet[random.bounded(int(sizeof alphabet) - 1)]);
        const QStringList frames = cutAll(buffer);
        // A handed-over frame must start with STX, end with ETX and contain no other delimiter.
        for (const QString& t : frames)
            ASSERT_TRUE(t.front() == STX && t.back() == ETX && t.count(STX) == 1 && t.count(ETX) == 1)
                << t.toStdString();

        // The reply search must agree with whether cutting yields any non-D frame with a letter.
        EXPECT_EQ(ContieneRisposta(buffer), std::any_of(frames.cbegin(), frames.cend(), isReply))
            << buffer.toStdString();

        QString onlyLive = buffer;
        TengoSoloDati(onlyLive);
        QStringList live;
        std::copy_if(frames.cbegin(), frames.cend(), std::back_inserter(live), isLive);
        EXPECT_EQ(cutAll(onlyLive), live) << buffer.toStdString();

        // The limit is 0, 1 or 2, so most buffers with live frames lose some.
        const int kept = int(random.bounded(3));
        QString limited = buffer;
        const int dropped = LimitoDatiInAttesa(limited, kept);
        QStringList expected;
        // The oldest live frames are the ones expected to go. For example, with 3 live frames and
        // kept 1, the first two are dropped and every other frame stays in order.
        int toDrop = std::max<int>(0, int(live.size()) - kept);
        for (const QString& t : frames) {
            if (isLive(t) && toDrop > 0)
                --toDrop;
            else
                expected << t;
        }
        EXPECT_EQ(dropped, std::max<int>(0, int(live.size()) - kept));
        // Cutting what remains must give exactly the original frames minus the dropped ones, so no
        // new frame is formed from the surrounding pieces.
        EXPECT_EQ(cutAll(limited), expected) << buffer.toStdString();
    }
}
