// The simulated unit answers each command letter from the right memory, and keeps quiet
// on requests a unit would not take.
#include "support/InstalledImage.h"
#include "support/LinkFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <climits>

using namespace torvex;
using torvex::test::LinkFixture;

TEST_F(LinkFixture, SimulatedUnitAnswersEachLetter)
{
    QStringList answers;
    link.onReply({Codice::LetturaStorico}, u"rwlioxs", [&](const QString& trama) { answers << trama.mid(1, trama.size() - 2); });
    struct Case {
        const char* request;
        const char* answer; // nullptr: none
    } cases[] = {
        {"X327680010", "x30312E30352053494D55"},
        {"S30720002ABCD", "sok"},
        {"O30720002", "oABCD"},
        {"I00100001" "5A", "iok"},
        {"L00100001", "l5A"},
        {"W01000002" "1234", "wok"},
        {"R01000002", "r1234"},
        {"L10230002", nullptr},         // past the external EEPROM
        {"S00000001" "00", nullptr},    // the internal EEPROM starts at 3072
        {"W01000002" "12", nullptr},    // data shorter than the count
        {"R01A00002", nullptr},         // not a number
    };
    for (const Case& c : cases) {
        answers.clear();
        link.InvioTrama(Codice::LetturaStorico, TramaSeriale(QString::fromLatin1(c.request)));
        if (c.answer) {
            ASSERT_TRUE(runUntil([&] { return !answers.isEmpty(); })) << c.request;
            EXPECT_EQ(answers, QStringList{c.answer}) << c.request;
        } else {
            settle(50);
            EXPECT_TRUE(answers.isEmpty()) << c.request;
        }
        EXPECT_EQ(unit.received().last(), QByteArray(c.request));
    }
    EXPECT_EQ(unit.eeprom.mid(3072, 2), QByteArray("\xAB\xCD"));
    EXPECT_EQ(unit.eeprom.at(10), '\x5A');
    EXPECT_EQ(unit.liveMemory.mid(100, 2), QByteArray("\x12\x34"));
}

TEST(SimulatedUnit, RemovesItsLinkWhenItEndsButNotOneMadeAnew)
{
    torvex::test::TempProgramFolder folder;
    const QString com1 = folder.file("COM1"), com2 = folder.file("COM2");
    {
        torvex::test::SimulatedUnit unit;
        ASSERT_TRUE(unit.linkAs(com1));
        ASSERT_TRUE(unit.linkAs(com2));
        ASSERT_TRUE(QFile::remove(com2));
        ASSERT_TRUE(QFile::link("/dev/null", com2)); // someone else's now
    }
    EXPECT_FALSE(QFileInfo(com1).isSymLink());
    EXPECT_EQ(QFileInfo(com2).symLinkTarget(), "/dev/null");
}

TEST(SimulatedUnit, MovingChannelsStayInTheirRangesAndMove)
{
    torvex::test::SimulatedUnit unit;
    struct Channel {
        const char* name;
        int torvex::test::SimulatedUnit::LiveValues::*value;
        int low, high, digits;
    } channels[] = {
        {"rpm", &torvex::test::SimulatedUnit::LiveValues::giri, 0, 8000, 4},
        {"lambda", &torvex::test::SimulatedUnit::LiveValues::lambda, 0, 1000, 4},
        {"tps", &torvex::test::SimulatedUnit::LiveValues::tps, 0, 255, 4},
        {"map", &torvex::test::SimulatedUnit::LiveValues::map, 0, 255, 4},
        {"temperature", &torvex::test::SimulatedUnit::LiveValues::temperatura, 0, 255, 4},
        {"level", &torvex::test::SimulatedUnit::LiveValues::livello, 0, 255, 4},
        {"step", &torvex::test::SimulatedUnit::LiveValues::step, 0, 255, 3},
        {"gas pressure", &torvex::test::SimulatedUnit::LiveValues::p1, 0, 1000, 4},
    };
    for (const Channel& c : channels) {
        int least = INT_MAX, most = INT_MIN;
        for (int tenth = 0; tenth < 1200; ++tenth) {
            const int v = unit.movingValues(tenth / 10.0).*c.value;
            least = std::min(least, v);
            most = std::max(most, v);
        }
        EXPECT_GE(least, c.low) << c.name;
        EXPECT_LE(most, c.high) << c.name;
        EXPECT_GT(most - least, (c.high - c.low) / 5) << c.name << " hardly moves";
    }
    unit.setMoving(true);
    unit.sendLiveFrame();
    EXPECT_EQ(unit.liveFrame().size(), 51);
}

// The program of its own, as the README has the user start it: a programmed unit with
// moving channels, found through the program folder's COM1, gone cleanly on a kill. With
// --programmed it is an installed unit (the idle entry speed 1200 rpm stored and worked
// with); --pattern gives the test pattern of the same identifier instead. An image of one's own
// (--image, here the installed unit's) is worked with as stored, as --programmed is: on a
// working memory left at zero the pages opened on zeros and stored them.
TEST(SimulatedUnit, RunsAsAProgramWithAProgrammedImageAndMovingChannels)
{
    const struct {
        QStringList opzioni; // "FILE": the installed unit's image in a file
        QStringList risposte; // the programmed marker, the idle entry speed stored and worked with
    } casi[] = {
        {{"--programmed"}, {"0012", "04B0", "04B0"}},
        {{"--pattern"}, {"0012", "CCD3", "0000"}},
        {{"--image", "FILE"}, {"0012", "04B0", "04B0"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.opzioni.join(u' ').toStdString());
        torvex::test::TempProgramFolder folder;
        const QString com1 = folder.file("COM1");
        const QString immagine = folder.file("UNIT.QVN");
        ASSERT_EQ(writeImage(immagine, torvex::test::InstalledImage()), ImageStatus::Ok);
        QStringList argomenti{"--link", com1, "--moving", "--rate", "20"};
        for (const QString& o : c.opzioni)
            argomenti << (o == QLatin1String("FILE") ? immagine : o);
        QProcess process;
        process.start(QStringLiteral(TORVEX_PROGRAM_DIR "/simulated_unit"), argomenti);
        ASSERT_TRUE(process.waitForReadyRead(5000)) << process.errorString().toStdString();
        ASSERT_TRUE(QFileInfo(com1).isSymLink());

        ProgramSettings settings(folder.path());
        StatoCollegamento stato;
        Link link(settings, stato);
        link.CreoConfigIni();
        ASSERT_FALSE(link.AproSeriale());
        QStringList live, replies;
        link.onLiveData([&](const QString& trama) { live << trama.mid(2, 4); });
        link.onReply({Codice::LetturaIdentificativo}, u"or", [&](const QString& trama) { replies << DatiRisposta(trama); });
        const auto tick = [&] { link.SmistoRisposte(); };
        for (const QString& richiesta : {TramaSeriale(u'O', 3072, 2), TramaSeriale(u'O', 3136, 2), TramaSeriale(u'R', 51, 2)}) {
            const qsizetype prima = replies.size();
            link.InvioTrama(Codice::LetturaIdentificativo, richiesta);
            ASSERT_TRUE(torvex::test::processUntil([&] { return replies.size() > prima; }, tick, 5000));
            link.OperazioneInCorso = -1;
        }
        EXPECT_EQ(replies, c.risposte);
        ASSERT_TRUE(torvex::test::processUntil([&] { return live.size() >= 10; }, tick, 5000));
        live.removeDuplicates();
        EXPECT_GT(live.size(), 1) << "the rpm never moved";

        process.terminate();
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_FALSE(QFileInfo(com1).isSymLink()) << "a stale link would lead to another terminal";
    }
}
