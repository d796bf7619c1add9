/*
 * Tests the functions that keep a unit's memory image as text files: one record per line of hex
 * digits ending in CR LF, holding an external region that starts at byte 0 and an internal region
 * that starts at byte 3072. Each test builds the content with ImageBuilder and writes it into a
 * temporary program folder. It then checks the status that reading, writing, appending or patching
 * returns, and the exact bytes left in the file. Every refused or failed write is checked to leave
 * the earlier file unchanged, byte for byte.
 */
#include "model/ImageFile.h"

#include "decode_fixture.h"
#include "support/FullDisk.h"
#include "support/ProgramFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace torvex;
using torvex::test::ImageBuilder;
using torvex::test::TempProgramFolder;

namespace {

// Turns a run of digits into one record line as the files store it, with the CR LF added.
QByteArray record(const char* digits) { return QByteArray(digits) + "\r\n"; }

// Thirty-two hex digits, so one record of sixteen bytes.
const char* const kRecord = "00112233445566778899AABBCCDDEEFF";

} // namespace

TEST(ImageFile, WholeImageRoundTripIsUpperCaseRecordsWithCrLf)
{
    TempProgramFolder folder(false);
    ImageBuilder b(0xFF);
    // Marks the first and last two bytes of the external region and the first and last bytes of
    // the internal region, so both region edges show up in the text. A word is written high byte
    // first: 0x1234 reads back as "1234".
    b.byte(0, 0xab).word(1022, 0x1234).byte(3072, 0x00).word(4094, 0xbeef);
    ASSERT_EQ(writeImage(folder.file("A.QVN"), b.image()), ImageStatus::Ok);

    const QByteArray text = folder.read("A.QVN");
    ASSERT_EQ(text.size(), LunghezzaImmagine);
    for (int r = 0; r < 2 * RigheBlocco; ++r)
        EXPECT_EQ(text.mid(r * LunghezzaRigaImmagine + CifreRiga, 2), "\r\n") << "record " << r;
    EXPECT_TRUE(text.startsWith("ABFF"));
    EXPECT_TRUE(text.endsWith("BEEF\r\n"));
    // Record 64 ends with external bytes 1022-1023, record 65 starts with internal byte 3072.
    EXPECT_EQ(text.mid(63 * LunghezzaRigaImmagine + 28, 4), "1234");
    // The internal region follows the external one directly in the file, so record index 64 starts
    // with byte 3072. The addresses between the regions have no lines.
    EXPECT_EQ(text.mid(64 * LunghezzaRigaImmagine, 2), "00");

    ImmagineEEPROM letta;
    ASSERT_EQ(readImage(folder.file("A.QVN"), letta), ImageStatus::Ok);
    EXPECT_EQ(letta.cifre(0, 1), "AB");
    EXPECT_EQ(letta.cifre(1022, 2), "1234");
    EXPECT_EQ(letta.cifre(4094, 2), "BEEF");
    // testo() rebuilds text that equals the file just written.
    EXPECT_EQ(letta.testo(), text);
}

TEST(ImageFile, ReadersKeepLowerCaseDigitsAsStored)
{
    TempProgramFolder folder(false);
    QByteArray text = ImageBuilder(0xFF).image().testo();
    text.replace(0, 4, "abcd");
    ImageBuilder::write(folder.file("L.QVN"), text);
    ImmagineEEPROM letta;
    ASSERT_EQ(readImage(folder.file("L.QVN"), letta), ImageStatus::Ok);
    EXPECT_EQ(letta.cifre(0, 2), "abcd");
    // testoComeLetto() returns the file's text as read, lower-case digits included.
    EXPECT_EQ(letta.testoComeLetto(), text);
}

TEST(ImageFile, MalformedWholeImagesAreRefused)
{
    const QByteArray good = ImageBuilder(0x5A).image().testo();
    QByteArray nonHex = good;
    // Every malformed copy keeps the file's length, so only the record check can refuse it. Here a
    // digit inside record 70 is changed.
    nonHex[34 * 70 + 5] = 'G';
    QByteArray lfOnly = good;
    lfOnly[32] = 'F'; // "...F\n" shifts the record: same length, no CR LF at 32
    QByteArray lastNonHex = good;
    lastNonHex[34 * 70 + 31] = 'G';
    QByteArray crOnly = good;
    // Replaces the LF of record 5, which leaves its CR standing alone.
    crOnly[34 * 5 + 33] = 'F';
    struct Case {
        const char* name;
        QByteArray content;
        ImageStatus expected;
    } cases[] = {
        {"one byte short", good.left(good.size() - 1), ImageStatus::WrongLength},
        {"one byte over", good + "0", ImageStatus::WrongLength},
        {"empty", QByteArray(), ImageStatus::WrongLength},
        {"non-hex digit", nonHex, ImageStatus::BadRecord},
        {"record without CR LF", lfOnly, ImageStatus::BadRecord},
        {"non-hex last digit of a record", lastNonHex, ImageStatus::BadRecord},
        {"CR without its LF", crOnly, ImageStatus::BadRecord},
    };
    TempProgramFolder folder(false);
    for (const Case& c : cases) {
        ImageBuilder::write(folder.file("X.QVN"), c.content);
        ImmagineEEPROM letta;
        EXPECT_EQ(readImage(folder.file("X.QVN"), letta), c.expected) << c.name;
    }
    ImmagineEEPROM letta;
    // A file that does not exist reports Missing, not a length error.
    EXPECT_EQ(readImage(folder.file("NONE.QVN"), letta), ImageStatus::Missing);
}

TEST(ImageFile, HalfFilesAcceptShortButNotMalformedOrOverlong)
{
    const QByteArray r = record(kRecord);
    struct Case {
        const char* name;
        QByteArray content;
        ImageStatus expected;
        int digits;
    } cases[] = {
        {"64 records", r.repeated(64), ImageStatus::Ok, 2048},
        {"10 records", r.repeated(10), ImageStatus::Ok, 320},
        {"empty file", QByteArray(), ImageStatus::Ok, 0},
        {"last record without CR LF", r.repeated(2) + kRecord, ImageStatus::Ok, 96},
        {"65 records", r.repeated(65), ImageStatus::TooManyRecords, 0},
        {"a trailing blank line", r.repeated(64) + "\r\n", ImageStatus::TooManyRecords, 0},
        {"a cut record", r + QByteArray(kRecord).left(20), ImageStatus::BadRecord, 0},
        {"a record with a blank", r + record("0011223344556677 899AABBCCDDEEFF"),
         ImageStatus::BadRecord, 0},
        {"LF only", QByteArray(kRecord) + "\n" + r, ImageStatus::BadRecord, 0},
    };
    TempProgramFolder folder(false);
    for (const Case& c : cases) {
        ImageBuilder::write(folder.file("FILEEEINT.APP"), c.content);
        // The output starts out non-empty. A refused file must report 0 digits, so a failed read
        // clears it.
        QString digits = QStringLiteral("stale");
        EXPECT_EQ(readImageHalf(folder.file("FILEEEINT.APP"), digits), c.expected) << c.name;
        // Each accepted record gives 32 digits: 10 records give 320, and two records plus an
        // unterminated third give 96.
        EXPECT_EQ(digits.size(), c.digits) << c.name;
    }
    QString digits;
    EXPECT_EQ(readImageHalf(folder.file("FILEEEEXT.APP"), digits), ImageStatus::Missing);
    // The folder itself is a directory, so it cannot be read as a file.
    EXPECT_EQ(readImageHalf(folder.path(), digits), ImageStatus::Unreadable);
}

TEST(ImageFile, FailedWriteKeepsThePreviousImage)
{
    TempProgramFolder folder(false);
    ASSERT_EQ(writeImage(folder.file("A.QVN"), ImageBuilder(0x11).image()), ImageStatus::Ok);
    const QByteArray before = folder.read("A.QVN");

    ImmagineEEPROM incompleta = ImageBuilder(0x22).image();
    // Dropping two digits leaves the internal region one byte short.
    incompleta.BloccoInterno.chop(2);
    EXPECT_EQ(writeImage(folder.file("A.QVN"), incompleta), ImageStatus::BadRecord);
    EXPECT_EQ(folder.read("A.QVN"), before);
    ImmagineEEPROM nonHex = ImageBuilder(0x22).image();
    nonHex.BloccoEsterno[7] = QLatin1Char('G');
    ImmagineEEPROM overlong = ImageBuilder(0x22).image();
    overlong.BloccoInterno += QStringLiteral("22");
    for (const ImmagineEEPROM* guasta : {&nonHex, &overlong}) {
        EXPECT_EQ(writeImage(folder.file("A.QVN"), *guasta), ImageStatus::BadRecord);
        EXPECT_EQ(folder.read("A.QVN"), before);
    }

    // The directory is absent, so the write fails rather than creating it.
    EXPECT_EQ(writeImage(folder.file("NO/SUCH/A.QVN"), ImageBuilder().image()),
              ImageStatus::WriteFailed);
}

// A disk that takes only part of the new text (full, or a stick pulled out): the older image
// stays whole and the write says it failed, whichever way the image is rewritten.
TEST(ImageFile, AWriteTheDiskTakesOnlyInPartKeepsThePreviousImage)
{
    TempProgramFolder folder(false);
    const QString path = folder.file("A.QVN");
    const ImmagineEEPROM nuova = ImageBuilder(0x22).image();
    // The same cut-short write is tried through each of the three ways an image file gets
    // rewritten.
    const std::pair<const char*, std::function<ImageStatus()>> scritture[] = {
        {"whole", [&] { return writeImage(path, nuova); }},
        {"whole as read", [&] { return writeImageAsRead(path, nuova); }},
        {"patched", [&] { return patchImageFile(path, 3072, u"22"); }},
    };
    for (const auto& [nome, scrivo] : scritture) {
        SCOPED_TRACE(nome);
        // Each way starts again from a freshly written image, so an earlier case cannot leave a
        // partial file behind.
        ASSERT_EQ(writeImage(path, ImageBuilder(0x11).image()), ImageStatus::Ok);
        const QByteArray prima = folder.read("A.QVN");
        {
            // The disk limit lasts only for this block, so the file is read back with the limit
            // gone.
            torvex::test::FullDisk disco(LunghezzaImmagine / 2);
            EXPECT_EQ(scrivo(), ImageStatus::WriteFailed);
        }
        EXPECT_EQ(folder.read("A.QVN"), prima);
    }
}

TEST(ImageFile, AppendWritesWholeRecordsOnly)
{
    TempProgramFolder folder(false);
    const QString path = folder.file("FILEEEEXT.APP");
    // 64 digits, so two records, the first in lower case. The final file keeps each record's case.
    const QString reply = QString::fromLatin1(kRecord).toLower() + QString::fromLatin1(kRecord);
    ASSERT_EQ(appendImageRecords(path, reply), ImageStatus::Ok);
    // 40 digits is not a whole number of records, and the final file check shows that nothing from
    // it was appended.
    EXPECT_EQ(appendImageRecords(path, reply.left(40)), ImageStatus::BadRecord);
    EXPECT_EQ(appendImageRecords(path, QString(32, QLatin1Char('Z'))), ImageStatus::BadRecord);
    EXPECT_EQ(appendImageRecords(path, u""), ImageStatus::BadRecord);
    EXPECT_EQ(folder.read("FILEEEEXT.APP"),
              record(kRecord).toLower() + record(kRecord));
}

TEST(ImageFile, CellsOutsideARegionReadEmptyAndAreNotWritten)
{
    ImmagineEEPROM image = ImageBuilder(0x00).image();
    // Keeps only bytes 3072 to 3087 of the internal region.
    image.BloccoInterno.truncate(2 * 16); // one record of the internal region
    EXPECT_EQ(image.cifre(3087, 1), "00");
    // A span that runs past the end returns only the digits that exist.
    EXPECT_EQ(image.cifre(3087, 2), "00"); // the second byte is past the end
    // A span that starts past the end returns nothing.
    EXPECT_EQ(image.cifre(3088, 2), "");
    EXPECT_EQ(image.cifre(1024, 1), "");   // between the regions
    EXPECT_EQ(image.cifre(-1, 1), "");
    // A write is refused unless every byte it touches lies inside a region.
    EXPECT_FALSE(image.impostoValore(3087, 2, 0x1234));
    EXPECT_FALSE(image.impostoValore(1024, 1, 0));
    EXPECT_TRUE(image.impostoValore(3086, 2, 0x1234));
    EXPECT_EQ(image.cifre(3086, 2), "1234");
    EXPECT_FALSE(image.impostoValore(-1, 1, 0));
    // A value too wide for its bytes keeps its low bytes.
    EXPECT_TRUE(image.impostoValore(3086, 1, 0x1234));
    // Byte 3086 now holds 0x34, and byte 3087 still holds the 0x34 written just before.
    EXPECT_EQ(image.cifre(3086, 2), "3434");
    EXPECT_FALSE(image.completa());
    // An image with short regions is not complete, and its text comes out empty.
    EXPECT_TRUE(image.testo().isEmpty());
}

// The PC's copy of the unit's memory takes the bytes the unit accepted, in upper case, and
// keeps its other digits as they were read; bytes it does not hold leave the file alone.
TEST(ImageFile, PatchesLayAcceptedBytesOverTheFileOnly)
{
    TempProgramFolder folder(false);
    QByteArray text = ImageBuilder(0x00).image().testo();
    // Lower-case digits at bytes 0 and 1 show whether a patch rewrites anything beyond its own
    // bytes.
    text.replace(0, 4, "abcd");
    struct Case {
        const char* name;
        int indirizzo;
        QString dati;
        ImageStatus expected;
    } cases[] = {
        {"internal bytes", 3072, "cd", ImageStatus::Ok},
        {"the last two external bytes", 1022, "0011", ImageStatus::Ok},
        {"past the external region", 1023, "0011", ImageStatus::BadRecord},
        {"before the first byte", -1, "00", ImageStatus::BadRecord},
        {"half a byte", 3072, "A", ImageStatus::BadRecord},
        {"not hex", 3072, "GG", ImageStatus::BadRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuilder::write(folder.file("A.QVN"), text);
        ASSERT_EQ(patchImageFile(folder.file("A.QVN"), c.indirizzo, c.dati), c.expected);
        if (c.expected != ImageStatus::Ok) {
            EXPECT_EQ(folder.read("A.QVN"), text);
            continue;
        }
        ImmagineEEPROM letta;
        ASSERT_EQ(readImage(folder.file("A.QVN"), letta), ImageStatus::Ok);
        // The patched bytes read back in upper case, whatever case they were given in.
        EXPECT_EQ(letta.cifre(c.indirizzo, int(c.dati.size() / 2)), c.dati.toUpper());
        // Digits outside the patch keep the case they were stored in.
        EXPECT_EQ(letta.cifre(0, 2), "abcd");
    }
}
