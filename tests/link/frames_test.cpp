// Frame building, request parsing, reply reading and the queue operations.
#include "link/Link.h"

#include <gtest/gtest.h>

using namespace torvex;

namespace {

QString framed(const QString& body)
{
    return QString(STX) + body + QString(ETX);
}

} // namespace

TEST(Frames, BuildsCommandsWithFourDigitFields)
{
    struct Case {
        QChar lettera;
        int indirizzo, conteggio;
        QString dati, corpo;
    } cases[] = {
        {u'L', 0, 32, {}, "L00000032"},
        {u'O', 3936, 16, {}, "O39360016"},
        {u'W', 177, 2, "04D2", "W0177000204D2"},
        {u'S', 3172, 2, "0FFF", "S317200020FFF"},
        {u'R', 12345, 1, {}, "R23450001"},  // only the last four digits fit
    };
    for (const Case& c : cases)
        EXPECT_EQ(TramaSeriale(c.lettera, c.indirizzo, c.conteggio, c.dati), framed(c.corpo)) << c.corpo.toStdString();
    EXPECT_EQ(TramaSeriale(u"W0127000100"), framed("W0127000100"));
    EXPECT_EQ(TramaIdentificazione(), framed("X327680010"));
}

TEST(Frames, ParsesOnlyWholeRequests)
{
    struct Case {
        QString trama;
        bool valida;
        QChar lettera;
        int indirizzo, conteggio;
    } cases[] = {
        {framed("L00320032"), true, u'L', 32, 32},
        {framed("X327680010"), true, u'X', 32768, 10},
        {framed("W01270001AA"), true, u'W', 127, 1},
        {framed("R09990001"), true, u'R', 999, 1},
        {framed("O39360016"), true, u'O', 3936, 16},
        {framed("S317200020FFF"), true, u'S', 3172, 2},
        {framed("W0127001"), false, {}, 0, 0},                    // count cut short
        {"x" + framed("L00000032").mid(1), false, {}, 0, 0},      // no STX in front
        {framed("W01270001A" + QString(ETX) + "A"), false, {}, 0, 0}, // an ETX inside
        {framed("R0127"), false, {}, 0, 0},          // cut short
        {framed("O3A720016"), false, {}, 0, 0},      // not a number
        {framed("L00000032FF"), false, {}, 0, 0},    // a read carries no data
        {framed("PI"), false, {}, 0, 0},             // firmware frames are not requests
        {"L00000032", false, {}, 0, 0},              // no delimiters
    };
    for (const Case& c : cases) {
        const auto r = LeggoRichiesta(c.trama);
        ASSERT_EQ(r.has_value(), c.valida) << c.trama.toStdString();
        if (r) {
            EXPECT_EQ(r->lettera, c.lettera);
            EXPECT_EQ(r->indirizzo, c.indirizzo);
            EXPECT_EQ(r->conteggio, c.conteggio);
        }
    }
}

TEST(Frames, ReadsRepliesWithoutLeavingThePayload)
{
    EXPECT_TRUE(RispostaOk(framed("wok")));
    EXPECT_FALSE(RispostaOk(framed("wOK")));
    EXPECT_FALSE(RispostaOk(framed("wo")));
    EXPECT_FALSE(RispostaOk(framed("w")));

    const QString r = framed("r04D2ff");
    EXPECT_EQ(DatiRisposta(r), "04D2ff");
    EXPECT_EQ(ByteRisposta(r, 2), 255);
    EXPECT_EQ(ValoreRisposta(r, 0, 2), 1234);
    EXPECT_THROW(ByteRisposta(r, 3), ErroreEsecuzione);            // past the payload: not the ETX
    EXPECT_THROW(ValoreRisposta(r, 2, 2), ErroreEsecuzione);
    EXPECT_THROW(ByteRisposta(r, -1), ErroreEsecuzione);
    EXPECT_THROW(ByteRisposta(framed("r0G"), 0), ErroreEsecuzione); // not hexadecimal
    EXPECT_THROW(ByteRisposta(framed("r0"), 0), ErroreEsecuzione);  // half a byte
}

TEST(CommandQueue, HeadDropAndRemainder)
{
    const QString a = framed("W01270001AA"), b = framed("S307200020000");
    EXPECT_EQ(PrimaTrama(a + b), a);
    EXPECT_EQ(TolgoPrimaTrama(a + b), b);
    EXPECT_TRUE(ContieneTrama(b));
    EXPECT_EQ(TolgoPrimaTrama(b), QString());
    EXPECT_FALSE(ContieneTrama(TolgoPrimaTrama(b)));
    // A remainder without ETX is no frame, and a queue without ETX stays as it is.
    EXPECT_EQ(PrimaTrama(u"W0127"), QString());
    EXPECT_EQ(TolgoPrimaTrama(u"W0127"), "W0127");
}
