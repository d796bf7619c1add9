/*
 * Tests ProgramSettings over a temporary program folder. ImpostoLingua picks the language file and
 * reads the Computer mode, and may repair that key. LeggoTesto reads texts from the current
 * language's file. CreoIniDefault writes the default TORVX.INI. ScrivoImpostazione writes one key
 * and reports a failure through the ScritturaNonRiuscita callback. file joins a name to the
 * folder. NomeLingua and ModoComputer hold their values only after ImpostoLingua has run, and
 * LeggoTesto reads whichever language NomeLingua names at the moment of each call.
 */
#include "core/ProgramSettings.h"

#include "support/FileRights.h"
#include "support/FullDisk.h"
#include "support/ProgramFolder.h"

#include <QFile>

#include <gtest/gtest.h>
#include <ostream>

using torvex::ProgramSettings;
using torvex::test::TempProgramFolder;

namespace {

// The default folder holds both shipped language files; the tests that build their folder without
// false rely on this.
TEST(ProgramFolder, CopiesLanguageFiles)
{
    TempProgramFolder folder;
    EXPECT_TRUE(folder.exists("INGLESE.LNG"));
    EXPECT_TRUE(folder.exists("ITALIANO.LNG"));
}

struct LanguageCase {
    const char* name;
    QByteArray ini;         // null: no TORVX.INI
    QStringList languages;  // .LNG files in the folder
    // Expected NomeLingua after ImpostoLingua, spelt like the chosen file's name without its
    // extension, e.g. "Inglese" for "Inglese.lng".
    const char* nomeLingua;
};

// The case's name in the test list, not a dump of its bytes.
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImpostoLinguaChoice : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ImpostoLinguaChoice, FollowsTheFallbackOrder)
{
    TempProgramFolder folder(false);
    const LanguageCase& c = GetParam();
    for (const QString& l : c.languages)
        folder.write(l, "[ERRORI]\nTITOLO_2=" + l.toUtf8() + "\n");
    if (!c.ini.isNull())
        folder.write("TORVX.INI", c.ini);
    ProgramSettings settings(folder.path());
    settings.ImpostoLingua();
    EXPECT_EQ(settings.NomeLingua, c.nomeLingua);
    // The texts come from the file of that language, whatever the case it is spelt in.
    QString testo;
    for (const QString& l : c.languages) {
        // chopped(4) drops the ".LNG" extension in whatever case it is spelt, and the match
        // ignores case. testo stays empty when no file matches, as in NoLanguageFileAtAll, where
        // every text must then be empty.
        if (l.chopped(4).compare(QLatin1String(c.nomeLingua), Qt::CaseInsensitive) == 0)
            testo = l;
    }
    EXPECT_EQ(settings.LeggoTesto("ERRORI", "TITOLO_2"), testo);
}

// Worked cases: with no settings file the choice is INGLESE. A setting naming a missing TEDESCO
// file gives INGLESE. With no language file at all, or a setting holding a path or a wildcard, the
// choice is ITALIANO, even though SUB/X.LNG exists.
INSTANTIATE_TEST_SUITE_P(Cases, ImpostoLinguaChoice, ::testing::Values(
    LanguageCase{"NoIniMeansInglese", QByteArray(), {"ITALIANO.LNG", "INGLESE.LNG"}, "INGLESE"},
    LanguageCase{"SettingWins", "[IMPOSTAZIONI]\nLingua=ITALIANO\n", {"INGLESE.LNG", "ITALIANO.LNG"}, "ITALIANO"},
    LanguageCase{"MissingFileTakesFirstListed", "[IMPOSTAZIONI]\nLingua=TEDESCO\n", {"ITALIANO.LNG", "INGLESE.LNG"}, "INGLESE"},
    LanguageCase{"OtherCaseMeansThatFile", "[IMPOSTAZIONI]\nLingua=italiano\n", {"INGLESE.LNG", "ITALIANO.LNG"}, "ITALIANO"},
    LanguageCase{"FileInOtherCaseFromAnotherPC", "[IMPOSTAZIONI]\nLingua=INGLESE\n", {"ITALIANO.LNG", "Inglese.lng"}, "Inglese"},
    LanguageCase{"OnlyFilesInOtherCase", QByteArray(), {"tedesco.lng", "Italiano.Lng"}, "Italiano"},
    LanguageCase{"NoLanguageFileAtAll", "[IMPOSTAZIONI]\nLingua=INGLESE\n", {}, "ITALIANO"},
    LanguageCase{"PathInSettingIsRefused", "[IMPOSTAZIONI]\nLingua=SUB/X\n", {"ITALIANO.LNG", "SUB/X.LNG"}, "ITALIANO"},
    LanguageCase{"WildcardInSettingIsRefused", "[IMPOSTAZIONI]\nLingua=*\n", {"ITALIANO.LNG"}, "ITALIANO"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImpostoLingua, ComputerSettingAndItsRepair)
{
    const struct {
        QByteArray ini;
        int modo;
        // A null value here means the file must be left byte for byte as it was.
        QByteArray after; // null: unchanged
    } cases[] = {
        {"[IMPOSTAZIONI]\r\nComputer=0\r\n", 0, {}},
        {"[IMPOSTAZIONI]\r\nComputer= 1 \r\n", 1, {}},
        {"[IMPOSTAZIONI]\r\nComputer=0,0\r\n", 0, {}},
        {"[IMPOSTAZIONI]\r\nComputer=2\r\n", 1, "[IMPOSTAZIONI]\r\nComputer=1\r\n"},
        {"[IMPOSTAZIONI]\r\nComputer=veloce\r\n", 1, "[IMPOSTAZIONI]\r\nComputer=1\r\n"},
        {"[IMPOSTAZIONI]\r\nComputer=0x\r\n", 1, "[IMPOSTAZIONI]\r\nComputer=1\r\n"},
        {"[IMPOSTAZIONI]\r\nLingua=INGLESE\r\n", 1, {}}, // missing key: nothing written
        {"", 1, {}},
    };
    // 0 and 1 are kept as read, with blanks trimmed and "0,0" read as 0. Any other value, such as
    // 2, "veloce" or "0x", gives mode 1 and rewrites the key as 1. A missing key or an empty file
    // gives mode 1 and leaves the file untouched.
    for (const auto& c : cases) {
        TempProgramFolder folder;
        folder.write("TORVX.INI", c.ini);
        ProgramSettings settings(folder.path());
        // Starting at 7, outside the expected 0 and 1, makes a case fail wherever ImpostoLingua
        // leaves the field unset.
        settings.ModoComputer = 7;
        settings.ImpostoLingua();
        EXPECT_EQ(settings.ModoComputer, c.modo) << c.ini.toStdString();
        EXPECT_EQ(folder.read("TORVX.INI"), c.after.isNull() ? c.ini : c.after) << c.ini.toStdString();
    }
}

TEST(ImpostoLingua, MissingSettingsFileIsNotCreated)
{
    TempProgramFolder folder;
    ProgramSettings settings(folder.path());
    // Without a settings file the mode falls to 1, and ImpostoLingua must not create the file.
    settings.ImpostoLingua();
    EXPECT_EQ(settings.ModoComputer, 1);
    EXPECT_FALSE(folder.exists("TORVX.INI"));
}

TEST(LeggoTesto, ReadsTheCurrentLanguageFileAtEveryCall)
{
    TempProgramFolder folder(false);
    folder.write("ITALIANO.LNG", "[ERRORI]\nERRORE_15=prima\n");
    ProgramSettings settings(folder.path());
    settings.NomeLingua = "ITALIANO";
    EXPECT_EQ(settings.LeggoTesto("errori", "errore_15"), "prima");
    // The rewrite between calls must be seen: no text is kept from the earlier reading, and a
    // value of 300 characters comes back cut to 254.
    folder.write("ITALIANO.LNG", "[ERRORI]\nERRORE_15=" + QByteArray(300, 'z') + "\n");
    EXPECT_EQ(settings.LeggoTesto("ERRORI", "ERRORE_15"), QString(254, 'z'));
    EXPECT_EQ(settings.LeggoTesto("ERRORI", "ERRORE_99"), "");
    // A missing key, or a language with no file, gives an empty text, not an error.
    settings.NomeLingua = "TEDESCO"; // no such file: every text empty
    EXPECT_EQ(settings.LeggoTesto("ERRORI", "ERRORE_15"), "");
}

TEST(LeggoTesto, ShippedLanguagesHaveTheStartUpTexts)
{
    TempProgramFolder folder;
    ProgramSettings settings(folder.path());
    for (const char* lingua : {"INGLESE", "ITALIANO"}) {
        settings.NomeLingua = lingua;
        EXPECT_FALSE(settings.LeggoTesto("ERRORI", "ERRORE_15").isEmpty()) << lingua;
        // Both shipped languages must hold the ERRORE_15 and SI.0 texts.
        EXPECT_FALSE(settings.LeggoTesto("TASTI", "SI.0").isEmpty()) << lingua;
    }
}

// A settings file brought over as "torvx.ini" is the program's settings file: read, written in
// place, never joined by a second one of defaults beside it.
TEST(ProgramSettings, SettingsFileInAnotherCaseIsTheSettingsFile)
{
    TempProgramFolder folder;
    folder.write("torvx.ini", "[IMPOSTAZIONI]\r\nLingua=ITALIANO\r\nComputer=0\r\n");
    ProgramSettings settings(folder.path());
    settings.ImpostoLingua();
    EXPECT_EQ(settings.NomeLingua, "ITALIANO");
    EXPECT_EQ(settings.ModoComputer, 0);
    // With torvx.ini present, CreoIniDefault must add no TORVX.INI beside it.
    settings.CreoIniDefault();
    // The upper-case name is written into the lower-case file, and the new section is appended
    // after the existing keys.
    EXPECT_TRUE(settings.ScrivoImpostazione(settings.file("TORVX.INI"), "GRAFICI", "Grafico_1", "3"));
    EXPECT_FALSE(folder.exists("TORVX.INI"));
    EXPECT_EQ(folder.read("torvx.ini"),
              "[IMPOSTAZIONI]\r\nLingua=ITALIANO\r\nComputer=0\r\n[GRAFICI]\r\nGrafico_1=3\r\n");
}

TEST(CreoIniDefault, WritesTheDefaultsOnlyWhenTheFileIsMissing)
{
    TempProgramFolder folder;
    ProgramSettings settings(folder.path());
    settings.CreoIniDefault();
    // The keys are written in exactly this order, with Grafico_3 before Grafico_2.
    EXPECT_EQ(folder.read("TORVX.INI"),
              "[GRAFICI]\r\nGrafico_1=0\r\nGrafico_3=1\r\nGrafico_2=2\r\nGrafico_4=4\r\n"
              "[SCHEMI]\r\nDirectory=\r\n");

    // An existing file, even an empty one, is left as it is.
    folder.write("TORVX.INI", "");
    settings.CreoIniDefault();
    EXPECT_EQ(folder.read("TORVX.INI"), "");
}

// The defaults go in one replacement: a creation cut short (here by a disk that takes only the
// first lines) leaves no file of some charts, which would be kept as it is; the next start
// writes them all.
TEST(CreoIniDefault, ACreationCutShortLeavesNoFileOfSomeKeys)
{
    TempProgramFolder folder;
    ProgramSettings settings(folder.path());
    {
        // The disk takes 30 bytes, fewer than the defaults need. The whole creation must then
        // fail, and the next call must write the full text.
        torvex::test::FullDisk disco(30);
        settings.CreoIniDefault();
    }
    EXPECT_FALSE(folder.exists("TORVX.INI"));
    settings.CreoIniDefault();
    EXPECT_EQ(folder.read("TORVX.INI"),
              "[GRAFICI]\r\nGrafico_1=0\r\nGrafico_3=1\r\nGrafico_2=2\r\nGrafico_4=4\r\n"
              "[SCHEMI]\r\nDirectory=\r\n");
}

// A program folder installed read-only: a settings file that may be written is written in
// place; one that may not is reported, never passed over in silence.
TEST(ProgramSettings, ReadOnlyFolderWritesInPlaceOrReportsTheFailure)
{
    TempProgramFolder folder(false);
    ProgramSettings settings(folder.path());
    QStringList reported;
    // Collects the path of each reported failed write, so the number of reports can be checked.
    settings.ScritturaNonRiuscita = [&](const QString& file) { reported << file; };
    const QString ini = folder.file("TORVX.INI");
    // The folder's rights are saved and restored before the file is prepared and at the end, so
    // the folder can be written and removed afterwards.
    const auto rights = QFile::permissions(folder.path());
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner;

    ASSERT_TRUE(QFile::setPermissions(folder.path(), readOnly));
    {
        torvex::test::ObeyFileRights obey;
        // Confirms that the read-only rights really hold before the test relies on them; if a file
        // can still be made there, the test stops.
        QFile probe(folder.file("probe"));
        ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder must refuse new files";
        // No file can be made there: the defaults report it once and stop.
        settings.CreoIniDefault();
        EXPECT_EQ(reported, QStringList{ini});
    }
    ASSERT_TRUE(QFile::setPermissions(folder.path(), rights));
    folder.write("TORVX.INI", "[IMPOSTAZIONI]\r\nComputer=1\r\n");
    ASSERT_TRUE(QFile::setPermissions(folder.path(), readOnly));
    {
        torvex::test::ObeyFileRights obey;
        // The file already exists and may be written, so the write succeeds in place even though
        // the folder refuses new files, and nothing more is reported.
        EXPECT_TRUE(settings.ScrivoImpostazione(ini, "IMPOSTAZIONI", "Computer", "0"));
        EXPECT_EQ(folder.read("TORVX.INI"), "[IMPOSTAZIONI]\r\nComputer=0\r\n");
        EXPECT_EQ(reported.size(), 1);

        ASSERT_TRUE(QFile::setPermissions(ini, QFile::ReadOwner));
        // Once the file itself is read-only, the write fails and is reported a second time.
        EXPECT_FALSE(settings.ScrivoImpostazione(ini, "IMPOSTAZIONI", "Computer", "1"));
        EXPECT_EQ(reported, (QStringList{ini, ini}));
    }
    QFile::setPermissions(folder.path(), rights);
    // Gives the write bit back so the content can be checked and the folder cleaned up.
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(folder.read("TORVX.INI"), "[IMPOSTAZIONI]\r\nComputer=0\r\n");
}

TEST(ProgramSettings, FileJoinsTheProgramFolder)
{
    // file only joins paths, so no real folder is needed. languageFile is the folder plus
    // NomeLingua plus ".LNG".
    ProgramSettings settings("/opt/torvex");
    EXPECT_EQ(settings.file("ARCHIVI/ARCHIVIO.MDB"), "/opt/torvex/ARCHIVI/ARCHIVIO.MDB");
    settings.NomeLingua = "INGLESE";
    EXPECT_EQ(settings.languageFile(), "/opt/torvex/INGLESE.LNG");
}

} // namespace
