// How a value shown on a page becomes digits of a saved image.
#include "model/ImageFile.h"
#include "offline/ImmagineOff.h"
#include "support/FileRights.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>

namespace torvex {
namespace {

// Each case writes a value into an erased image at 3252 and reads back its hex digits. The value
// is rounded half to even, then only its low nByte bytes are kept: 300 in one byte (0x12C) gives
// 2C, and -44 gives D4 (256 - 44 = 212).
TEST(PatchRule, ValuesBecomeTheirLowDigitsRoundedHalfToEven)
{
    struct Caso {
        double valore;
        int nByte;
        const char* cifre;
    };
    // 2.5 rounds to 2 and 254.5 to 254 (FE), both to the even neighbour; 256 in one byte wraps to
    // 00.
    for (const Caso& c : {Caso{300, 1, "2C"}, Caso{-44, 1, "D4"}, Caso{0.5, 1, "00"}, Caso{1.5, 1, "02"},
                          Caso{2.5, 1, "02"}, Caso{254.5, 1, "FE"}, Caso{300, 2, "012C"}, Caso{255, 1, "FF"},
                          Caso{256, 1, "00"}, Caso{-1, 2, "FFFF"}}) {
        ImmagineEEPROM img = ImmagineEEPROM::cancellata();
        ASSERT_TRUE(offline::ScrivoValoreOff(img, 3252, c.nByte, c.valore));
        EXPECT_EQ(img.cifre(3252, c.nByte), QString::fromLatin1(c.cifre)) << c.valore;
        // An erased image reads FF everywhere, so any spill past nByte would show here.
        EXPECT_EQ(img.cifre(3252 + c.nByte, 1), "FF") << "the next byte is left alone";
    }
    ImmagineEEPROM img = ImmagineEEPROM::cancellata();
    EXPECT_FALSE(offline::ScrivoValoreOff(img, 4095, 2, 1)); // runs past the internal block
    // NaN has no digits to keep and is refused.
    EXPECT_FALSE(offline::ScrivoValoreOff(img, 100, 1, std::numeric_limits<double>::quiet_NaN()));
    // Past what four bytes hold either way the value has no low bytes to keep.
    for (const double v : {4294967296.0, -4294967296.0, 1e30})
        EXPECT_FALSE(offline::ScrivoValoreOff(img, 100, 4, v)) << v;
    // Every refused write left these bytes as erased.
    EXPECT_EQ(img.cifre(100, 4), "FFFFFFFF");
}

TEST(PatchRule, ASaveKeepsTheCaseOfEveryUntouchedDigitAnd128Records)
{
    test::TempProgramFolder folder;
    ImmagineEEPROM img = ImmagineEEPROM::cancellata();
    // Lower-casing the external block shows whether the save rewrites digits it did not patch.
    img.BloccoEsterno = img.BloccoEsterno.toLower();
    folder.write("IMG.QVN", img.testoComeLetto());
    ASSERT_TRUE(offline::SalvoImmagineOff(folder.file(QStringLiteral("IMG.QVN")), folder.file(QStringLiteral("EEPROM.APP")),
                                          [](ImmagineEEPROM& i) { return offline::ScrivoValoreOff(i, 0, 1, 0xAB); }));
    const QByteArray scritto = folder.read("IMG.QVN");
    ASSERT_EQ(scritto.size(), LunghezzaImmagine);
    // Only the patched byte comes out in upper case; the rest of the first record keeps the case
    // it was read with.
    EXPECT_TRUE(scritto.startsWith("ABffffffffffffffffffffffffffffff\r\n"));
    EXPECT_TRUE(scritto.endsWith("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\r\n"));
    // The work file does not remain once the save succeeds.
    EXPECT_FALSE(folder.exists("EEPROM.APP"));
}

// A save that cannot write its work file or the card's image is not made: it says so, and the
// image keeps its bytes.
TEST(PatchRule, ASaveThatCannotWriteIsNotMadeAndTheImageKeepsItsBytes)
{
    for (const bool immagineBloccata : {false, true}) {
        SCOPED_TRACE(immagineBloccata ? "the card's folder read-only" : "a folder where the work file goes");
        test::TempProgramFolder folder;
        folder.write("CARD/IMG.QVN", ImmagineEEPROM::cancellata().testoComeLetto());
        const QByteArray prima = folder.read("CARD/IMG.QVN");
        const QString cartella = folder.file(QStringLiteral("CARD"));
        const auto diritti = QFile::permissions(cartella);
        // One case makes the card's folder unwritable; the other puts a directory where the work
        // file would be created, so that file cannot be written.
        if (immagineBloccata)
            ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::ExeOwner));
        else
            ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("EEPROM.APP"))));
        // Starts true so that only a save reporting failure passes the check below.
        bool salvato = true;
        {
            test::ObeyFileRights obbedisco;
            salvato = offline::SalvoImmagineOff(folder.file(QStringLiteral("CARD/IMG.QVN")),
                                                folder.file(QStringLiteral("EEPROM.APP")),
                                                [](ImmagineEEPROM& i) { return offline::ScrivoValoreOff(i, 0, 1, 0xAB); });
        }
        // The folder's rights are restored before the checks, so the temporary folder is left
        // writable whatever they find.
        QFile::setPermissions(cartella, diritti);
        EXPECT_FALSE(salvato);
        // The image on disk must match, byte for byte, what was read before the attempt.
        EXPECT_EQ(folder.read("CARD/IMG.QVN"), prima);
    }
}

} // namespace
} // namespace torvex
