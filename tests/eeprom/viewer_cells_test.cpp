// The service viewer's cells without windows: names and widths from the names file, values
// from the image, their texts, the bytes and frame of a one-cell write, and the pages of
// the cell-name editor; and the names the editor's boxes save, read back.
#include "core/Profile.h"
#include "core/ProgramSettings.h"
#include "eeprom/CelleEEPROM.h"
#include "eeprom/NomiLabel.h"
#include "model/Memoria.h"
#include "model/Tarature.h"
#include "support/ProgramFolder.h"
#include "support/RealWheel.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace torvex {
namespace {

// Every byte of the image differs from its neighbours: byte at image offset o is o mod 251.
ImmagineEEPROM immagineProva()
{
    QByteArray byte;
    for (int o = 0; o < 2048; ++o)
        byte.append(char(o % 251));
    ImmagineEEPROM immagine;
    immagine.BloccoEsterno = QString::fromLatin1(byte.left(1024).toHex().toUpper());
    immagine.BloccoInterno = QString::fromLatin1(byte.mid(1024).toHex().toUpper());
    return immagine;
}

QString cifre(int offsetImmagine, int n)
{
    return (immagineProva().BloccoEsterno + immagineProva().BloccoInterno).mid(2 * offsetImmagine, 2 * n);
}

struct NomiFixture : ::testing::Test {
    test::TempProgramFolder folder{false};
    QString nomi = folder.file("CONFEE.INI");
    void scrivo(int indirizzo, const QString& nome, const QString& nByte)
    {
        ASSERT_TRUE(writeProfileString(nomi, "CONFIG", "Nome_" + QString::number(indirizzo), nome));
        ASSERT_TRUE(writeProfileString(nomi, "CONFIG", "NByte_" + QString::number(indirizzo), nByte));
    }
    QString leggo(const char* chiave, int indirizzo)
    {
        return readProfileString(nomi, "CONFIG", QLatin1String(chiave) + QString::number(indirizzo), "<none>");
    }
};

TEST(ViewerCells, WidthCodesAsTheNamesFileHoldsThem)
{
    const struct {
        const char* testo;
        int codice;
    } casi[] = {{"", 0}, {"x", 0}, {"0", 0}, {"3", 3}, {"2.4", 2}, {"-1", -1}, {"4", -1}, {"-2", -1}};
    for (const auto& c : casi)
        EXPECT_EQ(LarghezzaDaTesto(c.testo), c.codice) << c.testo;
}

using ViewerNames = NomiFixture;

TEST_F(ViewerNames, PageCellsTakeTheirBytesInOrderAndHiddenPositionsTakeNone)
{
    // Internal page 1 (3152..3231): a 2-byte cell at position 10, a 4-byte one at 20, a
    // position with a width out of range at 30.
    scrivo(3162, "GIRI", "1");
    scrivo(3163, "", "-1");
    scrivo(3172, "CONTATOR", "3");
    for (int a : {3173, 3174, 3175})
        scrivo(a, "", "-1");
    scrivo(3182, "NOMELUNGHISSIMO", "4");
    PaginaCelle celle;
    LeggoNomiCelle(nomi, 3152, celle);
    ValoriDaImmagine(immagineProva(), 1024 + 80, celle);

    const int offset = 1024 + 80;
    EXPECT_EQ(celle.Nome[10], "GIRI");
    EXPECT_EQ(celle.Valore[10], cifre(offset + 10, 2));
    EXPECT_EQ(celle.NByte[11], -1);
    EXPECT_TRUE(celle.Valore[11].isEmpty());
    EXPECT_EQ(celle.Valore[12], cifre(offset + 12, 1));  // not shifted by the wide cell
    EXPECT_EQ(celle.Valore[20], cifre(offset + 20, 4));
    EXPECT_EQ(celle.Valore[24], cifre(offset + 24, 1));
    EXPECT_EQ(celle.Nome[30], "NOMELUNG");
    EXPECT_EQ(celle.NByte[30], -1);
    EXPECT_EQ(IndirizzoCella(celle, 3072, 1, 12), 3164);
    EXPECT_EQ(IndirizzoCella(celle, 3072, 1, 24), 3176);

    // Without a names file: unnamed 1-byte cells.
    PaginaCelle vuota;
    LeggoNomiCelle(folder.file("NONE.INI"), 0, vuota);
    for (int i = 0; i < 80; ++i)
        EXPECT_TRUE(vuota.Nome[i].isEmpty() && vuota.NByte[i] == 0) << i;
}

TEST_F(ViewerNames, AnImageFileThatIsNotWholeLeavesTheValuesEmpty)
{
    PaginaCelle celle;
    celle.Azzero();
    celle.Valore[0] = "AA";
    EXPECT_TRUE(CaricoFileCelle(0, folder.file("MISSING.DAT"), celle));
    EXPECT_EQ(celle.Valore[0], "AA");  // a missing file touches nothing

    QByteArray testo = immagineProva().testo();
    folder.write("SHORT.DAT", testo.left(4318));
    EXPECT_FALSE(CaricoFileCelle(0, folder.file("SHORT.DAT"), celle));
    EXPECT_TRUE(celle.Valore[0].isEmpty());
    testo[40] = '\x03';  // a frame end where a digit belongs: never taken as cell data
    folder.write("BAD.DAT", testo);
    EXPECT_FALSE(CaricoFileCelle(0, folder.file("BAD.DAT"), celle));

    folder.write("GOOD.QVN", immagineProva().testo());
    ASSERT_TRUE(CaricoFileCelle(960, folder.file("GOOD.QVN"), celle));
    EXPECT_EQ(celle.Valore[63], cifre(1023, 1));
}

TEST(ViewerCells, ValuesShownInHexadecimalOrAsUnsignedDecimals)
{
    const struct {
        const char* valore;
        int vista;
        const char* testo;
    } casi[] = {
        {"FF", 1, "255"},     {"FFFF", 1, "65535"}, {"8000", 1, "32768"},        {"00FF00", 1, "65280"},
        {"FFFFFFFF", 1, "4294967295"},               {"80000001", 1, "2147483649"}, {"", 1, ""},
        {"FFFF", 0, "FFFF"},  {"0A", 0, "0A"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(TestoCella(c.valore, c.vista), c.testo) << c.valore;
}

TEST(ViewerCells, PageCaptionsName16BitAddresses)
{
    EXPECT_EQ(DidascaliaPagina(0, 0), "0000H-004FH");
    EXPECT_EQ(DidascaliaPagina(0, 12), "03C0H-03FFH");
    EXPECT_EQ(DidascaliaPagina(3072, 0), "0C00H-0C4FH");
    EXPECT_EQ(DidascaliaPagina(3072, 12), "0FC0H-0FFFH");
    EXPECT_EQ(DidascaliaPaginaNomi(3072, 0), "0C00H-0C2FH");
    EXPECT_EQ(DidascaliaPaginaNomi(0, 21), "03F0H-03FFH");
    EXPECT_EQ(DidascaliaPaginaNomi(3072, 21), "0FF0H-0FFFH");
}

TEST(ViewerCells, TypedValuesBecomeTheCellsBytesWithinTheWidthsLimit)
{
    const struct {
        const char* testo;
        bool esadecimale;
        int nByte;
        const char* dati;  // nullptr: refused
    } casi[] = {
        {"5", true, 0, "05"},         {"ab", true, 0, "AB"},     {"1", true, 1, "0001"},
        {"255", false, 0, "FF"},      {"256", false, 0, nullptr}, {"65535", false, 1, "FFFF"},
        {"4294967295", false, 3, "FFFFFFFF"},                      {"4294967296", false, 3, nullptr},
        {"   ", false, 0, nullptr},   {"", true, 0, nullptr},     {"7", false, 9, "07"},
    };
    for (const auto& c : casi) {
        const auto dati = DatiCella(c.testo, c.esadecimale, c.nByte);
        if (c.dati)
            EXPECT_EQ(dati.value_or("<refused>"), c.dati) << c.testo;
        else
            EXPECT_FALSE(dati) << c.testo;
    }
    EXPECT_EQ(NormalizzoDato(" 5", true, 4), "0005");
    EXPECT_EQ(NormalizzoDato("123456", true, 4), "3456");
    EXPECT_EQ(NormalizzoDato("42", false, 10), "        42");
}

TEST(ViewerCells, InternalWritesAreWidenedToWholeWordsWithTheImagesNeighbours)
{
    ImmagineEEPROM immagine = immagineProva();
    ASSERT_TRUE(immagine.impostoValore(3952, 1, 0xAB));
    const auto intorno = [&](int indirizzo, int n) { return immagine.cifre(indirizzo, n); };
    const struct {
        int indirizzo;
        const char* dati;
        QString frame;  // body between STX and ETX; empty: refused
    } casi[] = {
        {100, "3C", "I010000013C"},                                  // external: as it is, odd or not
        {101, "1234", "I010100021234"},
        {3953, "12", "S39520002AB12"},                               // odd: from the address below
        {3952, "12", "S39520002" "12" + intorno(3953, 1)},           // even: the next byte added
        {3955, "1234", "S39540004" + intorno(3954, 1) + "1234" + intorno(3957, 1)},
        {3087, "1234", "S30860004" + intorno(3086, 1) + "1234" + intorno(3089, 1)},  // across image lines
        {4095, "12", "S40940002" + intorno(4094, 1) + "12"},
        {4093, "12345678", ""},                                      // would run past the memory
        {1023, "1234", ""},
        {3960, "1G", ""},
    };
    for (const auto& c : casi) {
        const auto scrittura = PreparoScrittura(c.indirizzo, c.dati, immagine);
        if (c.frame.isEmpty()) {
            EXPECT_FALSE(scrittura) << c.indirizzo;
            continue;
        }
        ASSERT_TRUE(scrittura) << c.indirizzo;
        EXPECT_EQ(scrittura->trama(), QChar(2) + c.frame + QChar(3)) << c.indirizzo;
        EXPECT_EQ(scrittura->codice, c.frame.startsWith('I') ? 72 : 73);
    }
    // Neighbours come only from a whole internal image.
    immagine.BloccoInterno.chop(2);
    EXPECT_FALSE(PreparoScrittura(3953, "12", immagine));
    EXPECT_TRUE(PreparoScrittura(100, "12", immagine));
}

TEST_F(ViewerNames, ChangedBytesGoIntoTheImageAcrossItsLineEnds)
{
    ImmagineEEPROM immagine = immagineProva();
    // Offset 14 of a line, four bytes: two in this line, two at the start of the next.
    ASSERT_TRUE(ScrivoDatiImmagine(immagine, 1024 + 14, "A1B2C3D4"));
    folder.write("X.QVN", {});
    ASSERT_EQ(writeImage(folder.file("X.QVN"), immagine), ImageStatus::Ok);
    const QByteArray testo = folder.read("X.QVN");
    ASSERT_EQ(testo.size(), 4352);
    EXPECT_EQ(testo.mid(64 * 34 + 28, 4), "A1B2");
    EXPECT_EQ(testo.mid(65 * 34, 4), "C3D4");
    EXPECT_EQ(testo.mid(64 * 34 + 32, 2), "\r\n");
    ImmagineEEPROM riletta;
    EXPECT_EQ(readImage(folder.file("X.QVN"), riletta), ImageStatus::Ok);

    EXPECT_FALSE(ScrivoDatiImmagine(immagine, 2047, "1234"));  // past the image
    EXPECT_FALSE(ScrivoDatiImmagine(immagine, 0, "1\x03"));
}

TEST_F(ViewerNames, AWideCellAtTheEndOfAMemoryTakesNoByteOfTheOtherOne)
{
    // Two-byte cells named on the last address of each memory: only one byte of each exists.
    scrivo(1023, "ULTIMO", "1");
    scrivo(4095, "ULTIMO", "1");
    PaginaCelle esterna;
    LeggoNomiCelle(nomi, 960, esterna);
    ValoriDaImmagine(immagineProva(), 960, esterna);
    EXPECT_EQ(esterna.Valore[63], cifre(1023, 1));  // not the internal byte at 3072 behind it
    PaginaCelle interna;
    LeggoNomiCelle(nomi, 3072 + 960, interna);
    ValoriDaImmagine(immagineProva(), 1024 + 960, interna);
    EXPECT_EQ(interna.Valore[63], cifre(2047, 1));

    // Saving such a cell in an image file must not reach the programmed marker at 3072.
    ImmagineEEPROM immagine = immagineProva();
    EXPECT_FALSE(ScrivoDatiImmagine(immagine, 1023, "1234"));
    EXPECT_FALSE(ScrivoDatiImmagine(immagine, 1020, "A1B2C3D4E5"));
    EXPECT_TRUE(immagine.testo() == immagineProva().testo());
    EXPECT_TRUE(ScrivoDatiImmagine(immagine, 1022, "1234"));
    EXPECT_EQ(immagine.cifre(1022, 2), "1234");
    EXPECT_TRUE(immagine.BloccoInterno == immagineProva().BloccoInterno);
}

TEST_F(ViewerNames, AWideCellCoversTheRowsAfterItAndReleasesThemAgain)
{
    PaginaNomi pagina;
    pagina.LeggoNomiLabel(nomi, 0, 0);
    pagina.NomiPagina[11] = "OLD";
    pagina.CambiatoNByte(10, 3);
    EXPECT_TRUE(pagina.PaginaModificata);
    for (int r : {11, 12, 13}) {
        EXPECT_EQ(pagina.NBytePagina[r], -1) << r;
        EXPECT_TRUE(pagina.NomiPagina[r].isEmpty()) << r;
    }
    EXPECT_EQ(pagina.NBytePagina[14], 0);
    ASSERT_TRUE(pagina.SalvoNomiCelle(nomi));
    EXPECT_EQ(leggo("NByte_", 10), "3");
    EXPECT_EQ(leggo("NByte_", 13), "-1");
    EXPECT_EQ(leggo("Nome_", 11), "");

    pagina.CambiatoNByte(10, 0);
    for (int r : {11, 12, 13})
        EXPECT_EQ(pagina.NBytePagina[r], 0) << r;

    // A name changed only in case or blanks leaves the page clean, but is kept as typed.
    PaginaNomi altra;
    scrivo(3072, "Giri", "0");
    altra.LeggoNomiLabel(nomi, 3072, 0);
    altra.CambiatoNome(0, " GIRI ");
    EXPECT_FALSE(altra.PaginaModificata);
    ASSERT_TRUE(altra.SalvoNomiCelle(nomi));
    EXPECT_EQ(leggo("Nome_", 3072), "GIRI");
}

TEST_F(ViewerNames, TheLastRowsWidthCoversTheNextPagesFirstAddressesInTheFile)
{
    PaginaNomi pagina;
    pagina.LeggoNomiLabel(nomi, 0, 0);
    pagina.CambiatoNByte(47, 1);
    ASSERT_TRUE(pagina.SalvoNomiCelle(nomi));
    EXPECT_EQ(leggo("NByte_", 47), "1");
    EXPECT_EQ(leggo("Nome_", 48), "");
    EXPECT_EQ(leggo("NByte_", 48), "-1");

    // Page 21 has 16 real rows; a page is saved under the memory it was read from.
    PaginaNomi ultima;
    ultima.LeggoNomiLabel(nomi, 3072, 21);
    EXPECT_TRUE(ultima.RigaReale(15));
    EXPECT_FALSE(ultima.RigaReale(16));
    PaginaNomi interna;
    interna.LeggoNomiLabel(nomi, 3072, 3);
    interna.CambiatoNome(0, "PRIMA");
    ASSERT_TRUE(interna.SalvoNomiCelle(nomi));
    EXPECT_EQ(leggo("Nome_", 3216), "PRIMA");
    EXPECT_EQ(leggo("NByte_", 3263), "0");
}

// Whatever widths are picked, the file the editor leaves lets the viewer put each cell at its
// own address: a covered address always lies under a wider cell before it.
TEST_F(ViewerNames, WidthsChangedInTheEditorKeepEveryViewerCellAtItsOwnAddress)
{
    const auto celleAlloStessoIndirizzo = [&](const char* caso) {
        PaginaCelle celle;
        LeggoNomiCelle(nomi, 0, celle);
        for (int i = 0; i < celle::Posizioni; ++i) {
            if (celle.NByte[i] != celle::Nascosta) {
                EXPECT_EQ(IndirizzoCella(celle, 0, 0, i), i) << caso << ", position " << i;
            }
        }
    };
    struct Passo {
        const char* caso;
        int riga;
        int larghezza;
    };
    // Each step on external page 0, saved as the window saves it.
    const Passo passi[] = {
        {"32 bit at the last row", 47, 3},
        {"the last row narrowed", 47, 0},
        {"32 bit two rows before the end", 46, 3},
        {"the row before the end narrowed", 46, 0},
        {"16 bit at row 10", 10, 1},
        {"16 bit at row 9 over it", 9, 1},
        {"row 9 narrowed", 9, 0},
    };
    PaginaNomi pagina;
    pagina.LeggoNomiLabel(nomi, 0, 0);
    for (const Passo& p : passi) {
        pagina.CambiatoNByte(p.riga, p.larghezza);
        ASSERT_TRUE(pagina.SalvoNomiCelle(nomi));
        celleAlloStessoIndirizzo(p.caso);
    }
    // A two-byte cell that starts the next page keeps the address it covers.
    scrivo(48, "GIRI", "1");
    scrivo(49, "", "-1");
    pagina.CambiatoNome(0, "PRIMA");
    ASSERT_TRUE(pagina.SalvoNomiCelle(nomi));
    EXPECT_EQ(leggo("NByte_", 48), "1");
    EXPECT_EQ(leggo("NByte_", 49), "-1");
    celleAlloStessoIndirizzo("the next page's first cell");
}

// A name the installer gives a cell comes back as typed, in the editor opened again and in the
// viewer, whatever characters it holds; a paste of two cells copied from a sheet (a line end
// between them) is refused by the box, and no name disturbs the keys around it.
TEST_F(ViewerNames, CellNamesComeBackAsTypedAndAPastedLineEndIsRefused)
{
    const QString tipiche[] = {
        QStringLiteral("\"RPM\""), QStringLiteral("'MAP'"), QStringLiteral("A=B;C,D"), QStringLiteral("#[X]\\/"),
        QString::fromUtf8("Perché"), QStringLiteral("'x"), QStringLiteral("12345678"), QStringLiteral("\""),
    };
    ProgramSettings settings(folder.path());
    {
        NomiLabel editor(settings, nomi);
        for (int i = 0; i < int(std::size(tipiche)); ++i)
            editor.NomeVar1[size_t(i)]->setText(tipiche[i]);
        editor.NByte1[20]->setCurrentIndex(1);
        QLineEdit* incollo = editor.NomeVar1[10];
        incollo->setText(QStringLiteral("OLIO"));
        QGuiApplication::clipboard()->setText(QStringLiteral("RPM\r\nMAP"));
        incollo->selectAll();
        incollo->paste();
        EXPECT_EQ(incollo->text(), "OLIO");
        editor.Salva->click();
    }
    NomiLabel riaperto(settings, nomi);
    PaginaCelle viste;
    LeggoNomiCelle(nomi, 3072, viste);
    for (int i = 0; i < int(std::size(tipiche)); ++i) {
        EXPECT_EQ(riaperto.NomeVar1[size_t(i)]->text(), tipiche[i]) << i;
        EXPECT_EQ(viste.Nome[size_t(i)], tipiche[i]) << i;
    }
    EXPECT_EQ(viste.Nome[10], "OLIO");
    for (int i = 0; i < PaginaNomi::Righe; ++i) {
        EXPECT_EQ(riaperto.NByte1[size_t(i)]->currentIndex(), i == 20 ? 1 : i == 21 ? -1 : 0) << i;
        EXPECT_EQ(leggo("NByte_", 3072 + i), i == 20 ? "1" : i == 21 ? "-1" : "0") << i;
    }
}

// A wheel turned over a width list while the installer names a cell leaves the width (and the
// rows it would cover) and him in his box; the list he has put the focus on takes it.
TEST_F(ViewerNames, AWheelOverAWidthListTheInstallerIsNotInLeavesIt)
{
    ProgramSettings settings(folder.path());
    NomiLabel editor(settings, nomi);
    editor.show();
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.NomeVar1[3]->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(test::wheelMovesNothing(editor.NByte1[4]));
    EXPECT_TRUE(editor.NomeVar1[5]->isEnabled());
    EXPECT_TRUE(editor.NomeVar1[3]->hasFocus());
    editor.NByte1[4]->setFocus(Qt::MouseFocusReason);
    test::realWheel(editor.NByte1[4], -1);
    EXPECT_EQ(editor.NByte1[4]->currentIndex(), 1);
    EXPECT_FALSE(editor.NomeVar1[5]->isEnabled());
}

TEST(ViewerCells, TheShippedCellNamesGiveEveryParameterCellItsWidth)
{
    const QString ini = test::sourceDataDir() + "/CONFEE.INI";
    auto memoria = std::make_unique<MemoriaCentralina>();
    TabellaTarature tarature;
    BaseMapCells celle;
    CreoTabellaParametri(*memoria, tarature, 0, celle);
    int nominate = 0;
    std::map<int, PaginaCelle> pagine;
    for (const Parametro* p : memoria->Records()) {
        if (p->NByte == 0)
            continue;
        // The page of the parameter's first byte, as the viewer reads it.
        const int base = p->Indirizzo >= 3072 ? 3072 : 0;
        const int primo = base + (p->Indirizzo - base) / 80 * 80;
        if (!pagine.count(primo))
            LeggoNomiCelle(ini, primo, pagine[primo]);
        const PaginaCelle& pagina = pagine[primo];
        const int i = p->Indirizzo - primo;
        EXPECT_FALSE(pagina.Nome[i].isEmpty()) << p->Indirizzo;
        EXPECT_EQ(pagina.NByte[i], p->NByte - 1) << p->Indirizzo;
        if (p->NByte == 2 && i + 1 < 80) {
            EXPECT_EQ(pagina.NByte[i + 1], -1) << p->Indirizzo;
        }
        ++nominate;
    }
    EXPECT_GT(nominate, 300);
}

} // namespace
} // namespace torvex
