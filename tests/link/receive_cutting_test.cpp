// Cutting the receive buffer into frames: stray characters, incomplete and nested frames,
// stale live-data frames on a slow computer, and text that never makes a frame.
#include "link/Link.h"

#include <gtest/gtest.h>

using namespace torvex;

namespace {

QString framed(const QString& body)
{
    return QString(STX) + body + QString(ETX);
}

// A frame of exactly n characters with the given letter.
QString frameOf(QChar letter, int n)
{
    return framed(QString(letter) + QString(n - 3, u'5'));
}

QString liveFrames(int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += frameOf(u'D', 51);
    return s;
}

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
    const QString incomplete = QString(STX) + QString(240, u'7');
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
    for (const Case& c : cases) {
        QString buffer = c.buffer;
        const auto trama = TaglioTrama(buffer, c.computerVeloce);
        EXPECT_EQ(trama, c.trama) << c.name;
        EXPECT_EQ(buffer, c.resto) << c.name;
    }
}

TEST(ReceiveCutting, BacklogDrainsOneFramePerCall)
{
    QString buffer = framed("wok") + framed("r0102") + "junk" + framed("iok");
    QStringList handed;
    while (auto t = TaglioTrama(buffer, true))
        handed << *t;
    EXPECT_EQ(handed, (QStringList{framed("wok"), framed("r0102"), framed("iok")}));
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(ReceiveCutting, KeepsOnlyTheNewestLiveFramesOfABacklog)
{
    auto live = [](int n) { return framed(QString("D%1").arg(n, 2, 10, QChar(u'0'))); };
    auto lives = [&](int from, int to) {
        QString s;
        for (int n = from; n <= to; ++n)
            s += live(n);
        return s;
    };
    const QString unfinished = QString(STX) + "D99";
    struct Backlog {
        const char* name;
        QString buffer;
        int dropped;
        QString rest;
    } cases[] = {
        {"one second of frames stays whole", lives(1, 10), 0, lives(1, 10)},
        {"the oldest go", lives(1, 13), 3, lives(4, 13)},
        {"replies and text stay in place", live(1) + "xy" + framed("wok") + lives(2, 11) + unfinished, 1,
         "xy" + framed("wok") + lives(2, 11) + unfinished},
        {"a reply nested in a broken live frame is a reply",
         QString(STX) + "D12" + framed("wok") + lives(1, 10), 0, QString(STX) + "D12" + framed("wok") + lives(1, 10)},
    };
    for (const Backlog& c : cases) {
        QString buffer = c.buffer;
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
    for (const Reply& c : cases)
        EXPECT_EQ(ContieneRisposta(c.buffer), c.found) << c.buffer.toStdString();
}
