/*
 * Builds the serial frame queues that the unit-information windows send, by joining `TramaSeriale`
 * frames, and decodes their replies through `ByteRisposta`. The identification read and write, the
 * fault-memory read and clear, and the history read and clear are each one queue. Nothing here
 * keeps state. The order of frames in a queue is the order of the replies, which
 * `AnomalieInRisposta` relies on through its `indice`.
 */
#include "eeprom/InfoUnita.h"

#include "link/Link.h"

namespace torvex {

namespace {

// Each character becomes its low byte in two upper-case hex digits, for example "A" (0x41) becomes
// "41".
QString HexCaratteri(const QString& testo)
{
    QString hex;
    for (QChar c : testo)
        hex += QStringLiteral("%1").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return hex;
}

} // namespace

// ---- identification -----------------------------------------------------------------------------

QString CodaLetturaIdent()
{
    return TramaSeriale(u"O40160012") + TramaSeriale(u"O40280012") + TramaIdentificazione() +
           TramaSeriale(u"O40480008") + TramaSeriale(u"O40620001") + TramaSeriale(u"O40640010") +
           TramaSeriale(u"O40800008");
}

QString MaiuscoleAscii(QString testo)
{
    // Only 'a'..'z' move down by 32, for example 'b' (98) becomes 'B' (66), so code 255 and
    // accented letters stay as they are.
    for (QChar& c : testo)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return testo;
}

QString CaratteriRisposta(QStringView trama, int n, bool maiuscole)
{
    QString testo;
    for (int k = 0; k < n; ++k)
        testo += QChar(ByteRisposta(trama, k));
    return maiuscole ? MaiuscoleAscii(testo) : testo;
}

QString CodiceProdotto(const QString& dodici)
{
    // For example, "ABCDEFGH1234" becomes "ABCDEFGH-1234".
    return dodici.left(8) + u'-' + dodici.mid(8, 4);
}

std::array<QString, NumeroCampiCodice> CampiDaCodice(const QString& otto)
{
    // For example, "ABCDEFGH" becomes {"B", "F", "CDE", "GH", "A"}.
    return {otto.mid(1, 1), otto.mid(5, 1), otto.mid(2, 3), otto.mid(6, 2), otto.left(1)};
}

QString CodaScritturaIdent(const std::array<QString, NumeroCampiCodice>& campi)
{
    std::array<QString, NumeroCampiCodice> c;
    for (int i = 0; i < NumeroCampiCodice; ++i)
        c[size_t(i)] = campi[size_t(i)].trimmed();
    // Boxes 0 and 1 go out together as one 2-byte frame at 46, so "X" and "Y" give four hex
    // digits.
    return TramaSeriale(u'I', 46, 2, HexCaratteri(c[0] + c[1])) +
           TramaSeriale(u'I', 182, LarghezzaCampo[2], HexCaratteri(c[2])) +
           TramaSeriale(u'I', 250, LarghezzaCampo[3], HexCaratteri(c[3])) +
           TramaSeriale(u'I', 319, LarghezzaCampo[4], HexCaratteri(c[4]));
}

// ---- fault memory -------------------------------------------------------------------------------

QString CodaLetturaAnomalie()
{
    return TramaSeriale(u"O39360016") + TramaSeriale(u"O39520016");
}

QString CodaCancelloAnomalie()
{
    return TramaSeriale(u'S', 3950, 2, u"FFFF") + TramaSeriale(u'S', 3952, 16, QString(32, u'F'));
}

std::vector<int> AnomalieInRisposta(int indice, QStringView trama)
{
    std::vector<int> presenti;
    if (indice == 0) {
        if (ByteRisposta(trama, 14) != 0xFF)
            presenti.push_back(9);
    } else if (indice == 1) {
        // Bytes 0, 2, …, 14 stand for faults 1 to 8, so a non-FF byte 4 reports fault 3.
        for (int k = 0; k < 8; ++k)
            if (ByteRisposta(trama, 2 * k) != 0xFF)
                presenti.push_back(k + 1);
    }
    return presenti;
}

// ---- self-adaptation history ----------------------------------------------------------------------

QString CodaLetturaStorico()
{
    return TramaSeriale(u'L', 32, 16) + TramaSeriale(u'O', 3150, 2) + TramaSeriale(u'L', 0, 16) +
           TramaSeriale(u'L', 16, 14) + TramaSeriale(u"R14710016");
}

QString CodaCancelloStorico()
{
    return TramaSeriale(u'W', 1471, 16, QString(32, u'0')) + TramaSeriale(u'S', 3808, 16, QString(32, u'0'));
}

QString CellaStorico(QStringView trama, int riga, int colonna)
{
    // Row 0 reads bit 7, so row 2 reads bit 5.
    const int bit = RigheStorico - 1 - riga;
    return (ByteRisposta(trama, colonna) >> bit) & 1 ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace torvex
