// Texts that become one folder or file name: what is refused, and why.
#include "core/FileNames.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

struct CasoNome {
    const char16_t* testo;
    EsitoNomeFile esito;
};

const CasoNome casi[] = {
    {u"FIAT", EsitoNomeFile::Valido},
    {u"  Alfa Romeo  ", EsitoNomeFile::Valido},   // trimmed as the paths use it
    {u"D'Angelo", EsitoNomeFile::Valido},
    {u"1.6 16V", EsitoNomeFile::Valido},
    {u"Škoda", EsitoNomeFile::Valido},
    {u"COM10", EsitoNomeFile::Valido},           // only COM1..COM9 are devices
    {u"CONSOLE", EsitoNomeFile::Valido},
    {u"", EsitoNomeFile::Vuoto},
    {u"   ", EsitoNomeFile::Vuoto},
    {u"a/b", EsitoNomeFile::Separatore},
    {u"..\\..\\x", EsitoNomeFile::Separatore},
    {u"/etc", EsitoNomeFile::Separatore},
    {u".", EsitoNomeFile::Punti},
    {u"..", EsitoNomeFile::Punti},
    {u"a..b", EsitoNomeFile::Punti},
    {u"*", EsitoNomeFile::Jolly},
    {u"AB?", EsitoNomeFile::Jolly},
    {u"C:", EsitoNomeFile::Vietato},
    {u"a<b", EsitoNomeFile::Vietato},
    {u"a>b", EsitoNomeFile::Vietato},
    {u"a\"b", EsitoNomeFile::Vietato},
    {u"a|b", EsitoNomeFile::Vietato},
    {u"a\tb", EsitoNomeFile::Controllo},
    {u"FIAT\n", EsitoNomeFile::Controllo},     // a line end around the name still counts
    {u"a\u0001", EsitoNomeFile::Controllo},
    {u"a\u007Fb", EsitoNomeFile::Controllo},
    {u"a\u0085b", EsitoNomeFile::Controllo},
    {u"CON", EsitoNomeFile::Riservato},
    {u"nul", EsitoNomeFile::Riservato},
    {u"Aux.txt", EsitoNomeFile::Riservato},      // an extension does not free the name
    {u"PRN ", EsitoNomeFile::Riservato},
    {u"com1", EsitoNomeFile::Riservato},
    {u"LPT9", EsitoNomeFile::Riservato},
};

TEST(FileNames, RefusesWhatCannotBeAFolderOrFileName)
{
    for (const CasoNome& c : casi) {
        const QString testo = QString::fromUtf16(c.testo);
        EXPECT_EQ(ControlloNomeFile(testo), c.esito) << testo.toStdString();
        EXPECT_EQ(NomeFileValido(testo), c.esito == EsitoNomeFile::Valido) << testo.toStdString();
    }
}

// The archive was kept on a file system that ignores case: a card typed "FIAT" after one
// filed as "Fiat" must land in the same folder, over the same file, not beside them.
TEST(FileNames, ArchivePathsReuseWhatExistsInAnotherCase)
{
    test::TempProgramFolder folder(false);
    folder.write(QStringLiteral("DIR_DATI/Fiat/Punto/ab1.DAT"), "x");
    const QString base = folder.file(QStringLiteral("DIR_DATI"));

    EXPECT_EQ(PercorsoInArchivio(base, {QStringLiteral("FIAT "), QStringLiteral("punto"), QStringLiteral("AB1")}, QStringLiteral(".DAT")),
              base + QStringLiteral("/Fiat/Punto/ab1.DAT"));
    EXPECT_EQ(PercorsoInArchivio(base + QStringLiteral("/"), {QStringLiteral("Fiat"), QStringLiteral("Panda"), QStringLiteral("X")}, QStringLiteral(".DAT")),
              base + QStringLiteral("/Fiat/Panda/X.DAT"));
    EXPECT_EQ(PercorsoInArchivio(base, {QStringLiteral("Fiat"), QStringLiteral("../x"), QStringLiteral("X")}, QStringLiteral(".DAT")), QString());
}

// A program folder copied over from a file system that ignores case: each level missing as
// spelt takes the spelling it has on disk; the exact one wins, and what exists in no spelling
// stays as given (so it is created as the program names it).
TEST(FileNames, PathsTakeTheSpellingOnDisk)
{
    test::TempProgramFolder folder(false);
    folder.write(QStringLiteral("Archivi/Archivio.mdb"), "x");
    folder.write(QStringLiteral("Archivi/EEPROM/FIAT/a.QVN"), "x");
    folder.write(QStringLiteral("torvx.ini"), "x");
    folder.write(QStringLiteral("CONFIG.INI"), "x");
    folder.write(QStringLiteral("config.ini"), "x");
    const QString base = folder.path() + u'/';
    const struct {
        const char* chiesto;
        const char* trovato;
    } casi[] = {
        {"ARCHIVI/ARCHIVIO.MDB", "Archivi/Archivio.mdb"},
        {"TORVX.INI", "torvx.ini"},
        {"CONFIG.INI", "CONFIG.INI"},                    // the exact spelling first
        {"config.INI", "config.ini"},
        {"ARCHIVI/eeprom/Fiat/A.qvn", "Archivi/EEPROM/FIAT/a.QVN"},
        {"ARCHIVI/EEPROM/LANCIA/Y.QVN", "Archivi/EEPROM/LANCIA/Y.QVN"}, // a new card
        {"ARCHIVI/ARCHDATI.MDB", "Archivi/ARCHDATI.MDB"},
        {"SOFTWARE/FILES19/X.S19", "SOFTWARE/FILES19/X.S19"},
        {"archivi/./ARCHIVIO.MDB", "Archivi/./Archivio.mdb"},
        {"archivi//ARCHIVIO.MDB", "Archivi//Archivio.mdb"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(PercorsoSulDisco(base + QLatin1String(c.chiesto)), base + QLatin1String(c.trovato)) << c.chiesto;
}

} // namespace
} // namespace torvex
