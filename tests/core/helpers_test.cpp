#include "core/Colori.h"
#include "core/Helpers.h"
#include "core/Numbers.h"

#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace torvex;
using torvex::test::TempProgramFolder;

namespace {

struct NumberCase {
    const char* text;
    double expected;
};

class ConvertoNumeroCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ConvertoNumeroCases, ReadsTheLeadingNumber)
{
    EXPECT_DOUBLE_EQ(ConvertoNumero(QString::fromUtf8(GetParam().text)), GetParam().expected)
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvertoNumeroCases, ::testing::Values(
    NumberCase{"12,5", 12.5},
    NumberCase{"3.75 V", 3.75},
    NumberCase{"1,234,5", 1.234},     // only the first comma is a decimal point
    NumberCase{"", 0},
    NumberCase{"abc", 0},
    NumberCase{" -7,25e1", -72.5},
    NumberCase{"1 2 3", 123},          // blanks between digits are skipped
    NumberCase{"\t+4.5D2x", 450},      // D exponent, reading stops at x
    NumberCase{"2E", 2},               // exponent without digits is ignored
    NumberCase{"1.2.3", 1.2},
    NumberCase{".5", 0.5},
    NumberCase{"-", 0},
    NumberCase{"&HFF", 255},
    NumberCase{"&hff", 255},
    NumberCase{"&HFFFF", -1},          // four digits are a signed 16-bit value
    NumberCase{"&H10000", 65536},
    NumberCase{"&H1G", 1},
    NumberCase{"&HG1", 0},
    NumberCase{"1e999", 0}));          // too large: nothing usable

// A numeric locale with "," as decimal point for the running process: an installed Italian
// one, or one built into a temporary folder when the system has the locale sources.
class LocaleConVirgola {
public:
    LocaleConVirgola() : prima_(std::setlocale(LC_NUMERIC, nullptr)), locpath_(qgetenv("LOCPATH"))
    {
        for (const char* nome : {"it_IT.UTF-8", "it_IT.utf8", "it_IT", "de_DE.UTF-8", "fr_FR.UTF-8"})
            if (Virgola(nome))
                return;
        if (cartella_.isValid() &&
            QProcess::execute("localedef", {"-i", "it_IT", "-f", "UTF-8", cartella_.filePath("it_IT.UTF-8")}) == 0) {
            qputenv("LOCPATH", cartella_.path().toLocal8Bit());
            Virgola("it_IT.UTF-8");
        }
    }
    ~LocaleConVirgola()
    {
        std::setlocale(LC_NUMERIC, prima_.c_str());
        if (locpath_.isNull())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", locpath_);
    }
    bool attivo() const { return attivo_; }

private:
    bool Virgola(const char* nome)
    {
        attivo_ = std::setlocale(LC_NUMERIC, nome) && std::localeconv()->decimal_point == std::string(",");
        return attivo_;
    }
    std::string prima_;
    QByteArray locpath_;
    QTemporaryDir cartella_;
    bool attivo_ = false;
};

// The toolkit takes the numeric locale from the environment: an Italian system must not
// turn the "." of the program's own texts, nor the installer's "12,5", into a whole number.
TEST(ConvertoNumero, SameValueUnderACommaLocale)
{
    LocaleConVirgola locale;
    if (!locale.attivo())
        GTEST_SKIP() << "no locale with a decimal comma available";
    for (const auto& c : {NumberCase{"12,5", 12.5}, NumberCase{"12.5", 12.5}, NumberCase{"   0.45", 0.45},
                          NumberCase{" -7,25e1", -72.5}, NumberCase{"+1.5", 1.5}, NumberCase{".5", 0.5}}) {
        EXPECT_DOUBLE_EQ(ConvertoNumero(QString::fromUtf8(c.text)), c.expected) << c.text;
        EXPECT_EQ(LeggoNumero(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST(EsisteFile, FilesFoldersWildcardsAndHiddenFiles)
{
    TempProgramFolder folder(false);
    folder.write("A.LNG", "x");
    folder.write(".hidden.LNG", "x");
    QDir(folder.path()).mkdir("SUB");
    const struct {
        QString path;
        int attributes;
        bool expected;
    } cases[] = {
        {folder.file("A.LNG"), AttributoNormale, true},
        {folder.file("A.LNG"), AttributoCartella, true},   // files count with 16 too
        {folder.file("SUB"), AttributoNormale, false},
        {folder.file("SUB"), AttributoCartella, true},
        {folder.file("*.lng"), AttributoNormale, true},     // wildcards, any case
        {folder.file("?.LNG"), AttributoNormale, true},
        {folder.file("S*"), AttributoNormale, false},
        {folder.file("S*"), AttributoCartella, true},
        {folder.file(".hidden.LNG"), AttributoNormale, false},
        {folder.file("NONE.LNG"), AttributoNormale, false},
        {folder.file("NODIR/A.LNG"), AttributoCartella, false},
        {folder.file("*/A.LNG"), AttributoNormale, false},  // invalid path: no error, false
        {QString(), AttributoCartella, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EsisteFile(c.path, c.attributes), c.expected) << c.path.toStdString() << " " << c.attributes;
}

TEST(CercoInLista, TrimmedAndRegardlessOfCase)
{
    const QStringList ports{"COM1", "COM2", "com2"};
    EXPECT_EQ(CercoInLista(" com2 ", ports), 1);
    EXPECT_EQ(CercoInLista("COM3", ports), -1);
    EXPECT_EQ(CercoInLista("COM1", {}), -1);
}

TEST(CreoCartella, CreatesEveryLevelUpToTheLastSeparator)
{
    TempProgramFolder folder(false);
    EXPECT_TRUE(CreoCartella(folder.path() + "/ARCHIVI/EEPROM/FIAT/PANDA"));
    EXPECT_TRUE(QDir(folder.file("ARCHIVI/EEPROM/FIAT")).exists());
    EXPECT_FALSE(QDir(folder.file("ARCHIVI/EEPROM/FIAT/PANDA")).exists()); // no trailing "/"

    EXPECT_TRUE(CreoCartella("  " + folder.path() + "/A/B/C/  "));
    EXPECT_TRUE(QDir(folder.file("A/B/C")).exists());
    EXPECT_TRUE(CreoCartella("/"));
}

TEST(CreoCartella, FailsWhenALevelCannotBeCreated)
{
    TempProgramFolder folder(false);
    folder.write("FILE", "x");
    EXPECT_FALSE(CreoCartella(folder.path() + "/FILE/SUB/")); // a file stands where a folder should
    EXPECT_FALSE(CreoCartella(folder.path() + "/FILE/"));
}

TEST(TextHelpers, TolgoAmpersand)
{
    EXPECT_EQ(TolgoAmpersand("Salva su &file"), "Salva su file");
    EXPECT_EQ(TolgoAmpersand("A && B&"), "A  B");
}

TEST(TextHelpers, ConvertoHex)
{
    const struct {
        const char* text;
        qint32 expected;
    } cases[] = {{"0400", 1024}, {"FF", 255}, {"", 0}, {"ff01", 65281}, {"1G", 1}, {"G1", 0},
                 {"ABC", 0xAB * 256 + 0xC}, {"7FFFFFFF", 0x7FFFFFFF}, {"FFFFFFFF", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ConvertoHex(c.text), c.expected) << c.text;
}

TEST(TextHelpers, HexInCarattere)
{
    EXPECT_EQ(HexInCarattere("41"), "A");
    EXPECT_EQ(HexInCarattere("FF"), QString(QChar(0xFF)));
    EXPECT_EQ(HexInCarattere("FF").front().unicode(), 255);
    EXPECT_EQ(HexInCarattere("100"), " ");
    EXPECT_EQ(HexInCarattere("FFFF"), " ");
    EXPECT_EQ(HexInCarattere(""), QString(QChar(0)));
    EXPECT_EQ(HexInCarattere("ZZ"), QString(QChar(0)));
}

TEST(TextHelpers, AllineoDatiFF)
{
    EXPECT_EQ(AllineoDatiFF(""), "");
    EXPECT_EQ(AllineoDatiFF("12"), "12FF");
    EXPECT_EQ(AllineoDatiFF("1234"), "1234");
    EXPECT_EQ(AllineoDatiFF("123456"), "123456FF");
    EXPECT_EQ(AllineoDatiFF("12345678"), "12345678");
}

TEST(TextHelpers, DescrizioneTipoEE)
{
    EXPECT_EQ(DescrizioneTipoEE(QVariant()), "AFTM"); // Null counts as 0
    EXPECT_EQ(DescrizioneTipoEE(1), "S_OEM");
    EXPECT_EQ(DescrizioneTipoEE(QString("2")), "OEM");
    EXPECT_EQ(DescrizioneTipoEE(QString("1")), "S_OEM");
    EXPECT_EQ(DescrizioneTipoEE(0), "AFTM");
    EXPECT_EQ(DescrizioneTipoEE(QString("x")), "AFTM");
}

TEST(TextHelpers, ControlloCodiceIdent)
{
    const struct {
        QString code;
        int expected;
        QString after;
    } cases[] = {
        {"ABCDE12R3F4", 2, "ABCDE12R3F4"},
        {"ABCDE12H345X", 2, "ABCDE12H345"},  // cut to 11
        {"ABCDE12R", 2, "ABCDE12R   "},      // padded
        {"ABCDE12X345", 0, "ABCDE12X345"},
        {"ABCD112R345", 0, "ABCD112R345"},   // a digit at position 5
        {"abcde12h345", 0, "abcde12h345"},   // lower-case h at position 8
        {"ABCDE", 0, "ABCDE      "},         // too short for the two digits
        {"ABCDE 2R345", 0, "ABCDE 2R345"},   // a blank is not allowed
        {QString(11, 'S'), 1, QString(11, 'S')},
        {QString(11, QChar(0xFF)), 0, QString(11, QChar(0xFF))},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        QString code = c.code;
        EXPECT_EQ(ControlloCodiceIdent(code), c.expected) << c.code.toStdString();
        EXPECT_EQ(code, c.after) << c.code.toStdString();
    }
}

// The contrast every colour check relies on, at the points that fix its scale: the same
// colour 1, black on white 21 either way round, red on white 4, dark grey on black 1.7.
TEST(Contrasto, FollowsTheRelativeLuminanceScale)
{
    const struct {
        QColor a, b;
        double atteso;
    } casi[] = {
        {Qt::white, Qt::white, 1},
        {Qt::black, Qt::white, 21},
        {Qt::white, Qt::black, 21},
        {Qt::red, Qt::white, 4.0},
        {QColor(0x35, 0x35, 0x35), Qt::black, 1.7},
    };
    for (const auto& c : casi)
        EXPECT_NEAR(Contrasto(c.a, c.b), c.atteso, 0.05) << c.a.name().toStdString() << " " << c.b.name().toStdString();
}

} // namespace
