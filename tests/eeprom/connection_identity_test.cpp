// The identity text of the unit's "x" reply and the firmware-age rule read from it.
#include "eeprom/Connessione.h"

#include "link/Link.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

QString reply(const QString& payload)
{
    return QString(STX) + u'x' + payload + QString(ETX);
}

TEST(ConnectionIdentity, EveryPairOfThePayloadIsACharacterWhateverTheLength)
{
    struct Case {
        QString frame;
        QString identity;
    } cases[] = {
        {reply("30312E3035"), "01.05"},
        {reply("30312E303420414243444546"), "01.04 ABCDEF"},  // longer than ten bytes
        {reply(""), ""},
        {QString(STX) + QChar(u'x'), ""},                         // cut before its ETX
        {QString(STX), ""},
        {QString(), ""},
        {reply("303"), QString("0") + QChar(3)},           // odd: the last pair takes the ETX ("3" then ETX)
        {reply("3G"), QString(QChar(3))},                  // a pair reads up to its first non-hex digit
        {reply("G3"), QString(QChar(0))},
        {reply("6a"), "j"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestoIdentita(c.frame), c.identity) << c.frame.toStdString();
}

TEST(ConnectionIdentity, FirmwareOlderThan0104IsOld)
{
    struct Case {
        const char* identity;
        bool old;
    } cases[] = {
        {"01.04 SIMU", false}, {"01.03 SIMU", true}, {"00.99", true},  {"02.00", false},
        {"1.04", false},       // major "1.", minor from characters 4 and 5: "4"
        {"1.03", true},        {"01.10", false}, {"01.4x", false}, {"AB.CD", true},
        {"", true},            {"10.00", false}, {"01", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirmwareVecchioDa(QString::fromLatin1(c.identity)), c.old) << c.identity;
}

} // namespace
} // namespace torvex
