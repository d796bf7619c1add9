// The link lamps and the status lamps of the graph window.
#include "LiveFixture.h"

namespace torvex::test {
namespace {

using LampsTest = LiveFixture;

TEST_F(LampsTest, GoodFramesBlinkTheGreenLampThreeOnThreeOff)
{
    link->TimeOutDati.stop();
    std::vector<QColor> ok;
    for (int i = 0; i < 7; ++i) {
        Frame(CampiTrama());
        ok.push_back(live->Lampade.RxOK);
        EXPECT_EQ(live->Lampade.RxKO, colore::Bianco);
    }
    const QColor v = colore::Verde, b = colore::Bianco;
    EXPECT_EQ(ok, (std::vector<QColor>{v, v, v, b, b, b, v}));
}

TEST_F(LampsTest, MalformedFrames)
{
    const QString corta = CampiTrama().Trama().left(20);
    // Right after a lost link, red at once.
    live->AggiornoSpie(2);
    live->ElaboroDatiMotore(corta);
    EXPECT_EQ(live->Lampade.RxKO, colore::Rosso);
    EXPECT_EQ(live->Lampade.RxOK, colore::Bianco);

    // In the dark phase of the blink it takes up to three, counting on from the good frames.
    live->AggiornoSpie(2);
    for (int i = 0; i < 4; ++i)
        Frame(CampiTrama()); // green, +1, +2, dark (count 0)
    ASSERT_EQ(live->Lampade.StatoSpie, 2);
    live->ElaboroDatiMotore(corta);
    live->ElaboroDatiMotore(corta);
    EXPECT_EQ(live->Lampade.RxKO, colore::Bianco);
    live->ElaboroDatiMotore(corta);
    EXPECT_EQ(live->Lampade.RxKO, colore::Rosso);

    // After a red lamp good frames count as in the lit state: white on the third.
    Frame(CampiTrama());
    Frame(CampiTrama());
    EXPECT_EQ(live->Lampade.RxKO, colore::Rosso);
    Frame(CampiTrama());
    EXPECT_EQ(live->Lampade.RxKO, colore::Bianco);
    EXPECT_EQ(live->Lampade.RxOK, colore::Bianco);
}

class LedTest : public LiveFixture {
protected:
    void SetUp() override
    {
        LiveFixture::SetUp();
        live->DisegnoGrafici(canale::Giri, false); // lamps follow only while a chart is in use
    }
    void Stato(const char* s)
    {
        CampiTrama t;
        t.stato = QLatin1String(s);
        Tick(t);
    }
    std::vector<QColor> Led() const { return {live->Lampade.Led.begin(), live->Lampade.Led.end()}; }
    const QColor v = colore::Verde, b = colore::Bianco;
};

TEST_F(LedTest, CharacterOneChoosesTheChangeoverPicture)
{
    const std::pair<const char*, int> casi[] = {{"0000", 0}, {"1000", 1}, {"2000", 2}, {"3000", 3},
                                                {"9000", 3}, {"A000", 0}, {"-000", 0}};
    for (const auto& [stato, cella] : casi) {
        Stato(stato);
        EXPECT_EQ(live->Lampade.CellaCommu, cella) << stato;
    }
}

TEST_F(LedTest, CharacterFourDrivesLedC)
{
    struct Caso {
        char c;
        QColor colore;
        bool lampeggia;
    };
    const Caso casi[] = {{'1', colore::Rosso, false}, {'2', colore::Verde, false}, {'3', colore::Giallo, false},
                         {'4', colore::Rosso, true},  {'5', colore::Verde, true},  {'6', colore::Giallo, true},
                         {'A', colore::Rosso, true},  {'0', colore::Bianco, false}};
    for (const auto& caso : casi) {
        Stato(QByteArray("000").append(caso.c).constData());
        EXPECT_EQ(live->Lampade.LedC, caso.colore) << caso.c;
        EXPECT_EQ(live->Lampade.LampeggioC.isActive(), caso.lampeggia) << caso.c;
        EXPECT_EQ(live->Lampade.LampeggioC.interval(), 500);
    }
    // "4" blinks red/white; going to "1" stops it steadily red.
    Stato("0004");
    live->Lampade.LampeggioC_Timer();
    EXPECT_EQ(live->Lampade.LedC, colore::Bianco);
    live->Lampade.LampeggioC_Timer();
    EXPECT_EQ(live->Lampade.LedC, colore::Rosso);
    Stato("0001");
    EXPECT_FALSE(live->Lampade.LampeggioC.isActive());
    EXPECT_EQ(live->Lampade.LedC, colore::Rosso);
    // "A" runs red, green, yellow.
    Stato("000A");
    std::vector<QColor> passi;
    for (int i = 0; i < 3; ++i) {
        live->Lampade.LampeggioC_Timer();
        passi.push_back(live->Lampade.LedC);
    }
    EXPECT_EQ(passi, (std::vector<QColor>{colore::Verde, colore::Giallo, colore::Rosso}));
}

TEST_F(LedTest, CharactersTwoAndThreeLightTheRow)
{
    struct Caso {
        const char* stato;
        std::vector<QColor> led;
        bool lampeggia;
    };
    const Caso casi[] = {
        {"0100", {v, b, b, v}, true}, {"0200", {b, b, b, b}, false}, {"0300", {v, b, b, b}, true},
        {"0400", {v, v, b, b}, true}, {"0000", {v, b, b, b}, true},  {"0020", {v, b, b, b}, false},
        {"0030", {v, v, b, b}, false}, {"0040", {v, v, v, b}, false}, {"0050", {v, v, v, v}, false},
        {"0060", {v, v, v, v}, true},
    };
    for (const auto& caso : casi) {
        Stato("1111"); // every character changes on the next frame
        Stato(caso.stato);
        EXPECT_EQ(Led(), caso.led) << caso.stato;
        EXPECT_EQ(live->Lampade.Lampeggio.isActive(), caso.lampeggia) << caso.stato;
    }
}

TEST_F(LedTest, RunningLampSweepsBackAndForth)
{
    Stato("0300");
    std::vector<int> posizioni{0};
    for (int i = 0; i < 7; ++i) {
        live->Lampade.Lampeggio_Timer();
        const auto led = Led();
        posizioni.push_back(int(std::find(led.begin(), led.end(), v) - led.begin()));
    }
    EXPECT_EQ(posizioni, (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1}));
}

TEST_F(LedTest, CharacterTwoLeavingOneWhitensTheRowUntilCharacterThreeChanges)
{
    Stato("0150");
    Stato("0050");
    EXPECT_EQ(Led(), (std::vector<QColor>{b, b, b, b}));
    Stato("0040");
    EXPECT_EQ(Led(), (std::vector<QColor>{v, v, v, b}));
}

TEST_F(LedTest, NoChartInUseLeavesTheLampsAlone)
{
    Stato("0100");
    live->DisegnoGrafici(canale::Giri, false); // off again: no chart in use
    ASSERT_FALSE(live->GraficiAttivi);
    Stato("0400");
    EXPECT_EQ(Led(), (std::vector<QColor>{v, b, b, v}));
    // The first change afterwards compares with the characters of the last redraw.
    live->DisegnoGrafici(canale::Giri, false);
    Stato("0100");
    EXPECT_EQ(Led(), (std::vector<QColor>{v, b, b, v})) << "no change from the last redraw";
    Stato("0400");
    EXPECT_EQ(Led(), (std::vector<QColor>{v, v, b, b}));
}

} // namespace
} // namespace torvex::test
