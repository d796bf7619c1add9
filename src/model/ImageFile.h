#pragma once
// EEPROM image text files: the two halves written by the start-up read ("FILEEEEXT.APP",
// "FILEEEINT.APP") and the whole images (".QVN" cards, "FILEEEPROM.DAT", "FILEEE1.APP",
// base maps). Every record is 32 hex digits followed by CR LF, 34 characters; a whole image
// is 128 records, the external EEPROM (addresses 0..1023) first, then the internal EEPROM
// (addresses 3072..4095). Readers accept both cases of digits and keep them as stored;
// writers write upper case.
#include "core/SaveFile.h"

#include <QString>
#include <QStringView>

namespace torvex {

inline constexpr int LunghezzaRigaImmagine = 34;  // one record, CR LF included
inline constexpr int CifreRiga = 32;              // hex digits of one record
inline constexpr int ByteRiga = 16;
inline constexpr int RigheBlocco = 64;            // records of one region
inline constexpr int ByteBlocco = 1024;           // bytes of one region
inline constexpr int IndirizzoBloccoInterno = 3072;
inline constexpr qint64 LunghezzaImmagine = 2 * RigheBlocco * LunghezzaRigaImmagine; // 4352

// Work files of the program folder that hold images or halves of one.
namespace imagefiles {
inline constexpr char Esterna[] = "FILEEEEXT.APP";  // start-up read, external half
inline constexpr char Interna[] = "FILEEEINT.APP";  // start-up read, internal half
inline constexpr char Visore[] = "FILEEEPROM.DAT";  // service viewer's whole image
} // namespace imagefiles

enum class ImageStatus {
    Ok,
    Missing,        // the file does not exist
    Unreadable,     // the file exists but cannot be opened or read
    WrongLength,    // a whole image not exactly 4352 bytes long
    BadRecord,      // a record that is not 32 hex digits followed by CR LF
    TooManyRecords, // a half with more than 64 records
    WriteFailed,
};

// The hex digits of both regions with the line ends removed, as stored. The byte at relative
// address r of a region is at characters 2r and 2r + 1 (from 0) of its text. A region read
// from a short half file simply holds fewer digits.
struct ImmagineEEPROM {
    QString BloccoEsterno; // external EEPROM, addresses 0..1023
    QString BloccoInterno; // internal EEPROM, addresses 3072..4095

    // Every byte FF hex in both regions: the image of an erased unit.
    static ImmagineEEPROM cancellata();

    // The 2n digits of the n-byte value at an absolute address (internal region from 3072 on,
    // external below), most significant byte first. Digits past the end of the region's text
    // are simply missing, so a position past the end gives an empty text.
    QString cifre(int indirizzo, int nByte) const;

    // Writes a value of n bytes (most significant first, upper-case digits) at an absolute
    // address. Returns false, changing nothing, when any of its bytes lies outside the
    // region's current text.
    bool impostoValore(int indirizzo, int nByte, quint32 valore);

    // True when both regions hold exactly 1024 bytes of hex digits.
    bool completa() const;

    // The whole image as file text: 128 records of upper-case digits with CR LF, 4352 bytes;
    // empty when the image is not complete.
    QByteArray testo() const;
    // The same text with every digit kept in the case it was read in, for an editor whose
    // save must leave untouched bytes exactly as they were.
    QByteArray testoComeLetto() const;
};

// Reads one half file ("FILEEEEXT.APP" or "FILEEEINT.APP"): up to 64 records, each of
// 32 hex digits followed by CR LF (the CR LF of the last record may be missing). Fewer
// records are no error. On anything else the digits are left empty and the status says why.
ImageStatus readImageHalf(const QString& path, QString& digits);

// Reads a whole image: the file must be exactly 4352 bytes of 128 well-formed records.
ImageStatus readImage(const QString& path, ImmagineEEPROM& image);

// The same from the text of a whole image, however it was read.
ImageStatus parseImage(const QByteArray& text, ImmagineEEPROM& image);

// Writes a whole image atomically (a temporary file renamed over the target), so a failed
// write leaves any previous file as it was. An incomplete image is refused (BadRecord).
ImageStatus writeImage(const QString& path, const ImmagineEEPROM& image);
// The same, keeping every digit in the case it was read in.
ImageStatus writeImageAsRead(const QString& path, const ImmagineEEPROM& image);

// The key, among the service viewer's texts, of the message for an image the viewer could not
// save at path, the write having ended with esito: a name too long says so; otherwise a file
// there was left as it was, and where there was none, none was made.
const char* ChiaveImmagineNonSalvata(const QString& path, SaveResult esito = SaveResult::Failed);

// Lays the hex digits of bytes the unit accepted at an absolute address (internal EEPROM from
// 3072 on) over a copy of its memory: a whole image file (patchImageFile) or one half file of
// the start-up read whose first address is primoIndirizzo (patchImageHalf). The file keeps the
// case of its other digits. Missing when there is no such file; BadRecord, writing nothing,
// when the bytes are not in the file or the digits are not hex.
ImageStatus patchImageFile(const QString& path, int indirizzo, QStringView dati);
ImageStatus patchImageHalf(const QString& path, int primoIndirizzo, int indirizzo, QStringView dati);

// Appends records to a half or whole image file being built from read replies: the digits
// (a whole number of 32-digit records, hex only) are written as given, one record a line
// with CR LF. Nothing is written when the digits are not such records (BadRecord).
ImageStatus appendImageRecords(const QString& path, QStringView digits);

// True when the text is only hex digits (an empty text included).
bool isHexText(QStringView text);

} // namespace torvex
