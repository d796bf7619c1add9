// The identity text of the unit's "x" reply and the firmware-age rule read from it.
#include "eeprom/Connessione.h"

#include "core/Edition.h"
#include "core/ProgramSettings.h"
#include "link/Link.h"
#include "model/Conversioni.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <memory>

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
        {" 2.05", true},       {"+1.04", true},  {"01. 4", true},  // no digit first: version 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirmwareVecchioDa(QString::fromLatin1(c.identity)), c.old) << c.identity;
}

// An identity reply of any length reaches the connection through the link engine (no
// port: the request sent last is still the one the reply answers).
TEST(ConnectionIdentity, RepliesOfAnyLengthDecideTheFirmwareAndTheReadGoesOn)
{
    struct Case {
        const char* payload;
        bool old;
    } cases[] = {
        {"30312E30352053494D55", false},                  // "01.05 SIMU", the ten bytes asked
        {"30312E3035", false},                            // "01.05", shorter
        {"30312E303420544F5256455820554E4954", false},    // "01.04 TORVEX UNIT", longer
        {"30312E30350", false},                           // odd: the last pair takes the ETX
        {"30312E3035GG", false},                          // a pair that is no hex reads as code 0
        {"30312E3033", true},                             // "01.03"
        {"3031", true},                                   // "01": no minor version
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        test::TempProgramFolder folder;
        ProgramSettings settings(folder.path());
        settings.ImpostoLingua();
        StatoCollegamento stato;
        Link link(settings, stato);
        Edizione edizione;
        InputResolution risoluzione;
        auto memoria = std::make_unique<MemoriaCentralina>();
        TabellaTarature tarature;
        BaseMapCells celle;
        StatoUnita unita;
        Connessione connessione(settings, edizione, risoluzione, link,
                                ModelloDecodifica{*memoria, tarature, celle, unita});
        folder.write(FileEEEsterna, "half of an earlier read\r\n");

        connessione.AvvioConnessione();
        link.BufferRicezione = reply(QString::fromLatin1(c.payload));
        link.SmistoRisposte();

        EXPECT_EQ(stato.FirmwareVecchio, c.old);
        EXPECT_FALSE(folder.exists(FileEEEsterna)) << "the reply was not handled";
        EXPECT_EQ(link.OperazioneInCorso, CodiceLetturaIniziale);
        EXPECT_EQ(link.TimeOutComandi.interval(), 5000) << "the reply went to the error trap";
        if (c.old) {
            // Waits for the installer with no time-out running.
            EXPECT_FALSE(link.TimeOutComandi.isActive());
            EXPECT_EQ(link.CodaComandi, TramaIdentificazione());
        } else {
            EXPECT_TRUE(link.TimeOutComandi.isActive());
            EXPECT_EQ(link.CodaComandi, TramaSeriale(u'L', 0, BloccoLetturaIniziale));
        }
    }
}

} // namespace
} // namespace torvex
