// Write frames of the tuning pages: the value digits, the "W", "I", "S" and block forms,
// and the refusal of a value too wide for its record (never cut to its low bytes).
#include "link/Link.h"
#include "model/Parametro.h"
#include "tuning/TrameScrittura.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

Parametro record(int indirizzo, int ram, int nByte)
{
    Parametro p;
    p.Indirizzo = qint16(indirizzo);
    p.IndirizzoRAM = qint16(ram);
    p.NByte = quint8(nByte);
    p.Formato = QStringLiteral("#0");
    return p;
}

QString corpo(const QString& trama)
{
    EXPECT_TRUE(trama.startsWith(STX) && trama.endsWith(ETX));
    return trama.mid(1, trama.size() - 2);
}

TEST(CifreValore, RoundsHalvesToEvenAndRefusesWhatDoesNotFit)
{
    struct Caso {
        int nByte;
        double grezzo;
        const char* cifre; // nullptr: refused
    } casi[] = {
        {2, 1234.5, "04D2"}, {2, 1235.5, "04D4"}, {1, 14.5, "0E"}, {1, 0, "00"},   {1, 255, "FF"},
        {1, -1, "FF"},       {2, -1, "FFFF"},     {1, -128, "80"}, {2, 65535, "FFFF"},
        {4, 70000, "00011170"}, {1, 256, nullptr}, {1, 300, nullptr}, {1, -129, nullptr}, {2, 65536, nullptr},
    };
    for (const Caso& c : casi) {
        const auto cifre = CifreValore(c.nByte, c.grezzo);
        if (c.cifre)
            EXPECT_EQ(cifre.value_or(QStringLiteral("refused")), QString::fromLatin1(c.cifre)) << c.grezzo;
        else
            EXPECT_FALSE(cifre.has_value()) << c.grezzo;
    }
}

TEST(CodaScrittura, FramesByLetterAndWhatTheirAcknowledgementRecords)
{
    Parametro fg = record(3150, 39, 2);
    Parametro freq = record(3262, 177, 2);
    Parametro esterno = record(100, 12, 1);
    Parametro st[3] = {record(3172, 128, 1), record(3173, 130, 1), record(3174, 129, 1)};

    CodaScrittura coda;
    coda.W({&freq, 1234.5, 7, 11});
    coda.EEPROM({&fg, 4000, 4000, 0}, Aggiorna::Salvato);
    coda.EEPROM({&st[0], 14.7, 14.7, 0}, Aggiorna::Salvato);
    coda.EEPROM({&esterno, 200, 200, 3}, Aggiorna::Niente);
    coda.BloccoEEPROM({{&st[0], 14, 14, 0}, {&st[1], 14.5, 14.5, 1}, {&st[2], 15, 15, 2}}, Aggiorna::Niente, true);
    coda.BloccoW({{&st[0], 1, 1, 0}, {&st[1], 2, 2, 1}});
    ASSERT_TRUE(coda.Valida());
    ASSERT_EQ(coda.trame.size(), 6u);
    EXPECT_EQ(corpo(coda.trame[0].trama), "W0177000204D2");
    EXPECT_EQ(corpo(coda.trame[1].trama), "S315000020FA0");
    EXPECT_EQ(corpo(coda.trame[2].trama), "S317200020FFF");   // one byte filled to a word
    EXPECT_EQ(corpo(coda.trame[3].trama), "I01000001C8");     // no fill on "I"
    EXPECT_EQ(corpo(coda.trame[4].trama), "S317200040E0E0FFF");
    EXPECT_EQ(corpo(coda.trame[5].trama), "W012800020102");

    EXPECT_EQ(coda.trame[0].aggiorna, Aggiorna::Lavoro);
    EXPECT_EQ(coda.trame[1].aggiorna, Aggiorna::Salvato);
    EXPECT_EQ(coda.trame[3].aggiorna, Aggiorna::Niente);
    // The value text recorded is the shown value the frame carried, in the record's format.
    EXPECT_EQ(coda.trame[0].valori[0].testo, "       7");
    EXPECT_EQ(coda.trame[4].valori.size(), 3u);
    EXPECT_EQ(coda.trame[4].valori[2].controllo, 2);
    EXPECT_EQ(coda.Testo(), coda.trame[0].trama + coda.trame[1].trama + coda.trame[2].trama + coda.trame[3].trama
                                + coda.trame[4].trama + coda.trame[5].trama);

    // A block the unit takes only as "S" goes so at any address, filled to whole words.
    CodaScrittura soloS;
    soloS.BloccoEEPROM({{&esterno, 200, 200, 3}}, Aggiorna::Niente, true);
    EXPECT_EQ(corpo(soloS.trame[0].trama), "S01000002C8FF");
}

TEST(CodaScrittura, AValueTooWideMakesTheQueueInvalidAndNamesItsControl)
{
    Parametro st[2] = {record(3172, 128, 1), record(3173, 130, 1)};
    CodaScrittura coda;
    coda.W({&st[0], 12, 12, 0});
    coda.W({&st[1], 300, 300, 1});
    coda.W({&st[0], 999, 999, 0});
    EXPECT_FALSE(coda.Valida());
    EXPECT_EQ(coda.ControlloFuoriCampo(), 1);
}

TEST(RichiesteLettura, LetterByAddressAndFourDigitFields)
{
    EXPECT_EQ(corpo(RichiestaSalvato(record(3071, 16, 2))), "L30710002");
    EXPECT_EQ(corpo(RichiestaSalvato(record(3072, 16, 2))), "O30720002");
    EXPECT_EQ(corpo(RichiestaLavoro(record(3072, 16, 1))), "R00160001");
    EXPECT_EQ(corpo(RichiestaLavoro(record(3072, 16, 1), 14)), "R00160014");
}

} // namespace
} // namespace torvex
