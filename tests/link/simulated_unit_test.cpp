// The simulated unit answers each command letter from the right memory, and keeps quiet
// on requests a unit would not take.
#include "support/LinkFixture.h"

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
