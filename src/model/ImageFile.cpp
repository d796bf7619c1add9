/*
 * Reads, checks, edits and writes the EEPROM image as hex text. The image is two regions, external
 * then internal, each of ByteBlocco bytes, kept as digit strings in ImmagineEEPROM. On disk each
 * region is records of CifreRiga hex digits, each record ending in CR LF. readFile caps how much
 * is read, parseRecords checks the records and joins them into digits, and regione maps an
 * absolute address to a region and an offset within it. The writers rebuild record text from the
 * digits, and the patch functions read a file, replace bytes in place and write the file back.
 */
#include "model/ImageFile.h"

#include "core/SaveFile.h"

#include <QFile>
#include <QFileInfo>

namespace torvex {

namespace {

// Two hex digits per byte, so this is the digit length of one complete region.
constexpr int CifreBlocco = 2 * ByteBlocco;

// Accepts both letter cases; only some writers upper-case the digits.
bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// Splits file text into records of 32 hex digits + CR LF. The last record may lack its CR LF
// only when allowOpenEnd is set. More than maxRecords records gives TooManyRecords.
ImageStatus parseRecords(const QByteArray& data, int maxRecords, bool allowOpenEnd,
                         QString& digits)
{
    // digits is assigned only on Ok, so a failure leaves the caller's string as it was. Empty data
    // gives Ok with no digits.
    QString out;
    out.reserve(maxRecords * CifreRiga);
    qsizetype pos = 0;
    int records = 0;
    while (pos < data.size()) {
        // The check runs at the start of each pass, so exactly maxRecords records are accepted;
        // only more data after them gives TooManyRecords.
        if (records == maxRecords)
            return ImageStatus::TooManyRecords;
        if (data.size() - pos < CifreRiga)
            return ImageStatus::BadRecord;
        for (int i = 0; i < CifreRiga; ++i) {
            if (!isHexDigit(QLatin1Char(data[pos + i])))
                return ImageStatus::BadRecord;
        }
        out += QLatin1StringView(data.constData() + pos, CifreRiga);
        pos += CifreRiga;
        // With allowOpenEnd, 32 digits at the very end of the data count as a record. Without it,
        // or with 33 bytes, the missing CR LF gives BadRecord.
        if (pos == data.size() && allowOpenEnd) {
            ++records;
            break;
        }
        if (data.size() - pos < 2 || data[pos] != '\r' || data[pos + 1] != '\n')
            return ImageStatus::BadRecord;
        pos += 2;
        ++records;
    }
    digits = out;
    return ImageStatus::Ok;
}

// A path that exists but is not a regular file, such as a directory, gives Unreadable rather than
// Missing. data holds at most maxSize + 1 bytes.
ImageStatus readFile(const QString& path, qint64 maxSize, QByteArray& data, bool& tooLong)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ImageStatus::Missing;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return ImageStatus::Unreadable;
    // One byte more than allowed tells an over-long file without reading all of it.
    data = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError)
        return ImageStatus::Unreadable;
    tooLong = data.size() > maxSize;
    return ImageStatus::Ok;
}

// The text of the region holding an absolute address, and the address within it.
template <class Immagine>
auto& regione(Immagine& image, int indirizzo, int& relativo)
{
    // Every address below IndirizzoBloccoInterno, including a negative one, maps to the external
    // region with relativo equal to the address. Callers reject a negative relativo.
    if (indirizzo >= IndirizzoBloccoInterno) {
        relativo = indirizzo - IndirizzoBloccoInterno;
        return image.BloccoInterno;
    }
    relativo = indirizzo;
    return image.BloccoEsterno;
}

bool regionComplete(const QString& digits)
{
    return digits.size() == CifreBlocco && isHexText(digits);
}

} // namespace

bool isHexText(QStringView text)
{
    for (const QChar c : text) {
        if (!isHexDigit(c))
            return false;
    }
    return true;
}

// Both regions are filled with 'F' digits, so every byte is FF and the image counts as complete.
ImmagineEEPROM ImmagineEEPROM::cancellata()
{
    ImmagineEEPROM image;
    image.BloccoEsterno = QString(CifreBlocco, QLatin1Char('F'));
    image.BloccoInterno = image.BloccoEsterno;
    return image;
}

// Returns an empty string when the start lies outside the region. Near the end of a region the
// result is shorter, with no padding: the last byte asked for with nByte 2 gives two digits.
QString ImmagineEEPROM::cifre(int indirizzo, int nByte) const
{
    int relativo = 0;
    const QString& testoRegione = regione(*this, indirizzo, relativo);
    if (relativo < 0 || nByte <= 0 || 2 * relativo >= testoRegione.size())
        return {};
    return testoRegione.mid(2 * relativo, 2 * nByte);
}

// The value is upper-cased and zero-padded. For example, 5 with nByte 2 becomes "0005", and 0x1234
// with nByte 1 becomes "1234", of which "34" is stored.
bool ImmagineEEPROM::impostoValore(int indirizzo, int nByte, quint32 valore)
{
    if (nByte < 1 || nByte > 4)
        return false;
    int relativo = 0;
    QString& testoRegione = regione(*this, indirizzo, relativo);
    if (relativo < 0 || 2 * (relativo + nByte) > testoRegione.size())
        return false;
    const QString hex =
        QString::number(valore, 16).toUpper().rightJustified(2 * nByte, QLatin1Char('0'));
    // A value too wide for its bytes keeps its low bytes, as the unit would store it.
    testoRegione.replace(2 * relativo, 2 * nByte, hex.right(2 * nByte));
    return true;
}

bool ImmagineEEPROM::completa() const
{
    return regionComplete(BloccoEsterno) && regionComplete(BloccoInterno);
}

namespace {
// An incomplete image gives empty text, which scrivoTesto refuses. Otherwise the external region's
// RigheBlocco records come first. When maiuscole is false the digits keep the case they had.
QByteArray testoImmagine(const ImmagineEEPROM& image, bool maiuscole)
{
    if (!image.completa())
        return {};
    QByteArray out;
    out.reserve(LunghezzaImmagine);
    for (const QString* blocco : {&image.BloccoEsterno, &image.BloccoInterno}) {
        for (int riga = 0; riga < RigheBlocco; ++riga) {
            const QString cifre = blocco->mid(riga * CifreRiga, CifreRiga);
            out += (maiuscole ? cifre.toUpper() : cifre).toLatin1();
            out += "\r\n";
        }
    }
    return out;
}

// Empty text means an incomplete image, so nothing is written and the file stays as it was.
ImageStatus scrivoTesto(const QString& path, const QByteArray& text)
{
    if (text.isEmpty())
        return ImageStatus::BadRecord;
    return ScrivoFileIntero(path, text) == SaveResult::Saved ? ImageStatus::Ok : ImageStatus::WriteFailed;
}
} // namespace

QByteArray ImmagineEEPROM::testo() const
{
    return testoImmagine(*this, true);
}

QByteArray ImmagineEEPROM::testoComeLetto() const
{
    return testoImmagine(*this, false);
}

const char* ChiaveImmagineNonSalvata(const QString& path, SaveResult esito)
{
    if (esito == SaveResult::NameTooLong)
        return "NOME_TROPPO_LUNGO";
    // A failed write makes no file: one there now was there before, and is unchanged.
    return QFileInfo::exists(path) ? "SALVATAGGIO_FALLITO" : "FILE_NON_CREATO";
}

// The cap is RigheBlocco full records and the last record may lack its CR LF. Fewer records are
// accepted, and on failure digits stays cleared.
ImageStatus readImageHalf(const QString& path, QString& digits)
{
    digits.clear();
    QByteArray data;
    bool tooLong = false;
    const ImageStatus status =
        readFile(path, qint64(RigheBlocco) * LunghezzaRigaImmagine, data, tooLong);
    if (status != ImageStatus::Ok)
        return status;
    if (tooLong)
        return ImageStatus::TooManyRecords;
    return parseRecords(data, RigheBlocco, true, digits);
}

// A file longer than LunghezzaImmagine is reported as WrongLength from its first bytes alone;
// parseImage catches a file that is too short.
ImageStatus readImage(const QString& path, ImmagineEEPROM& image)
{
    QByteArray data;
    bool tooLong = false;
    const ImageStatus status = readFile(path, LunghezzaImmagine, data, tooLong);
    if (status != ImageStatus::Ok)
        return status;
    return tooLong ? ImageStatus::WrongLength : parseImage(data, image);
}

// The exact length, with no open end allowed, requires every record, the last one included, to end
// in CR LF. The first CifreBlocco digits become the external region.
ImageStatus parseImage(const QByteArray& text, ImmagineEEPROM& image)
{
    if (text.size() != LunghezzaImmagine)
        return ImageStatus::WrongLength;
    QString digits;
    const ImageStatus status = parseRecords(text, 2 * RigheBlocco, false, digits);
    if (status != ImageStatus::Ok)
        return status;
    image.BloccoEsterno = digits.left(CifreBlocco);
    image.BloccoInterno = digits.mid(CifreBlocco);
    return ImageStatus::Ok;
}

ImageStatus writeImage(const QString& path, const ImmagineEEPROM& image)
{
    return scrivoTesto(path, image.testo());
}

ImageStatus writeImageAsRead(const QString& path, const ImmagineEEPROM& image)
{
    return scrivoTesto(path, image.testoComeLetto());
}

// Accepts only whole records. Digits are written in the case given, and Ok requires every byte
// written and flushed.
ImageStatus appendImageRecords(const QString& path, QStringView digits)
{
    if (digits.isEmpty() || digits.size() % CifreRiga != 0 || !isHexText(digits))
        return ImageStatus::BadRecord;
    QByteArray out;
    out.reserve(digits.size() / CifreRiga * LunghezzaRigaImmagine);
    for (qsizetype pos = 0; pos < digits.size(); pos += CifreRiga) {
        out += digits.mid(pos, CifreRiga).toLatin1();
        out += "\r\n";
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return ImageStatus::WriteFailed;
    return file.write(out) == out.size() && file.flush() ? ImageStatus::Ok
                                                          : ImageStatus::WriteFailed;
}

namespace {
// The digits of bytes at relative address r of a region, replaced in place when they fit.
bool sostituisco(QString& regione, int relativo, QStringView dati)
{
    // For example, relativo 10 with "ab12" replaces digits 20 to 23 with "AB12". Data of odd
    // length, or data that would run past the end of the region, is refused.
    if (relativo < 0 || dati.isEmpty() || dati.size() % 2 != 0 || !isHexText(dati)
        || 2 * qsizetype(relativo) + dati.size() > regione.size())
        return false;
    regione.replace(2 * relativo, dati.size(), dati.toString().toUpper());
    return true;
}
} // namespace

ImageStatus patchImageFile(const QString& path, int indirizzo, QStringView dati)
{
    ImmagineEEPROM image;
    if (const ImageStatus letto = readImage(path, image); letto != ImageStatus::Ok)
        return letto;
    int relativo = 0;
    QString& cifre = regione(image, indirizzo, relativo);
    if (!sostituisco(cifre, relativo, dati))
        return ImageStatus::BadRecord;
    return writeImageAsRead(path, image);
}

// indirizzo is taken relative to primoIndirizzo. The half keeps its number of records, but is
// written back with CR LF after its last record even if the file lacked one.
ImageStatus patchImageHalf(const QString& path, int primoIndirizzo, int indirizzo, QStringView dati)
{
    QString cifre;
    if (const ImageStatus letto = readImageHalf(path, cifre); letto != ImageStatus::Ok)
        return letto;
    if (indirizzo - primoIndirizzo >= ByteBlocco || !sostituisco(cifre, indirizzo - primoIndirizzo, dati))
        return ImageStatus::BadRecord;
    QByteArray testo;
    for (qsizetype i = 0; i < cifre.size(); i += CifreRiga)
        testo += cifre.mid(i, CifreRiga).toLatin1() + "\r\n";
    return scrivoTesto(path, testo);
}

} // namespace torvex
