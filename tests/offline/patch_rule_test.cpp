// How a value shown on a page becomes digits of a saved image.
#include "model/ImageFile.h"
#include "offline/ImmagineOff.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace torvex {
namespace {

TEST(PatchRule, ValuesBecomeTheirLowDigitsRoundedHalfToEven)
{
    struct Caso {
        double valore;
        int nByte;
        const char* cifre;
    };
    for (const Caso& c : {Caso{300, 1, "2C"}, Caso{-44, 1, "D4"}, Caso{0.5, 1, "00"}, Caso{1.5, 1, "02"},
                          Caso{2.5, 1, "02"}, Caso{254.5, 1, "FE"}, Caso{300, 2, "012C"}, Caso{255, 1, "FF"},
                          Caso{256, 1, "00"}, Caso{-1, 2, "FFFF"}}) {
        ImmagineEEPROM img = ImmagineEEPROM::cancellata();
        ASSERT_TRUE(offline::ScrivoValoreOff(img, 3252, c.nByte, c.valore));
        EXPECT_EQ(img.cifre(3252, c.nByte), QString::fromLatin1(c.cifre)) << c.valore;
        EXPECT_EQ(img.cifre(3252 + c.nByte, 1), "FF") << "the next byte is left alone";
    }
    ImmagineEEPROM img = ImmagineEEPROM::cancellata();
    EXPECT_FALSE(offline::ScrivoValoreOff(img, 4095, 2, 1)); // runs past the internal block
    EXPECT_FALSE(offline::ScrivoValoreOff(img, 100, 1, std::numeric_limits<double>::quiet_NaN()));
}

TEST(PatchRule, ASaveKeepsTheCaseOfEveryUntouchedDigitAnd128Records)
{
    test::TempProgramFolder folder;
    ImmagineEEPROM img = ImmagineEEPROM::cancellata();
    img.BloccoEsterno = img.BloccoEsterno.toLower();
    folder.write("IMG.QVN", img.testoComeLetto());
    ASSERT_TRUE(offline::SalvoImmagineOff(folder.file(QStringLiteral("IMG.QVN")), folder.file(QStringLiteral("EEPROM.APP")),
                                          [](ImmagineEEPROM& i) { return offline::ScrivoValoreOff(i, 0, 1, 0xAB); }));
    const QByteArray scritto = folder.read("IMG.QVN");
    ASSERT_EQ(scritto.size(), LunghezzaImmagine);
    EXPECT_TRUE(scritto.startsWith("ABffffffffffffffffffffffffffffff\r\n"));
    EXPECT_TRUE(scritto.endsWith("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\r\n"));
    EXPECT_FALSE(folder.exists("EEPROM.APP"));
}

} // namespace
} // namespace torvex
