// A wide cell that ends on the next viewer page: that page starts with covered positions, and
// every other position must still show, and write, the byte at its own address.
#include "core/Profile.h"
#include "eeprom/CelleEEPROM.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

TEST(ViewerPageStart, PositionsAfterCoveredOnesKeepTheirOwnAddress)
{
    test::TempProgramFolder folder{false};
    const QString nomi = folder.file("CONFEE.INI");
    // A 4-byte cell at 3150, position 78 of internal page 0: it covers 3151..3153, the first two
    // positions of page 1 (3152..3231). The names editor writes exactly this across its pages.
    const auto scrivo = [&](int indirizzo, const QString& nome, const QString& nByte) {
        ASSERT_TRUE(writeProfileString(nomi, "CONFIG", "Nome_" + QString::number(indirizzo), nome));
        ASSERT_TRUE(writeProfileString(nomi, "CONFIG", "NByte_" + QString::number(indirizzo), nByte));
    };
    scrivo(3150, "CONTATOR", "3");
    for (int a : {3151, 3152, 3153})
        scrivo(a, "", "-1");
    scrivo(3154, "SOGLIA", "0");

    // Byte at image offset o is o mod 251: a shifted byte shows.
    ImmagineEEPROM immagine;
    for (int o = 0; o < 2048; ++o)
        (o < 1024 ? immagine.BloccoEsterno : immagine.BloccoInterno) +=
            QStringLiteral("%1").arg(o % 251, 2, 16, QLatin1Char('0')).toUpper();

    PaginaCelle celle;
    LeggoNomiCelle(nomi, 3152, celle);
    ValoriDaImmagine(immagine, 1024 + 80, celle);
    ASSERT_EQ(celle.NByte[0], -1);
    ASSERT_EQ(celle.Nome[2], "SOGLIA");
    const struct {
        int posizione;
        int indirizzo;
    } casi[] = {{2, 3154}, {3, 3155}, {40, 3192}};
    for (const auto& c : casi) {
        EXPECT_EQ(IndirizzoCella(celle, 3072, 1, c.posizione), c.indirizzo) << c.posizione;
        EXPECT_EQ(celle.Valore[size_t(c.posizione)].toStdString(), immagine.cifre(c.indirizzo, 1).toStdString())
            << c.posizione;
    }
}

} // namespace
} // namespace torvex
