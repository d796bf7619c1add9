// Total backup and restore of the card archives: the backup's layout, a byte-equal round trip,
// the existing-entry question, the refusal of the program folder and of cards whose fields
// would name a path outside the archive.
#include "ArchiveFixture.h"

#include "archive/AltroF.h"
#include "archive/CopieArchivio.h"
#include "archive/CopieSchede.h"
#include "archive/FinestraCopie.h"
#include "archive/FolderTreeModel.h"
#include "support/BlockingDisk.h"
#include "support/Claims.h"
#include "support/FolderReading.h"
#include "archive/VistaScheda.h"
#include "core/Feedback.h"
#include "support/Dialogs.h"
#include "support/FileRights.h"
#include "support/FullDisk.h"
#include "support/HeldRead.h"
#include "support/MountedDisk.h"
#include "support/NamedProgramFolder.h"
#include "support/PrivateMount.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cerrno>
#include <functional>
#include <map>
#include <utility>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <unistd.h>

namespace torvex {
namespace {

// Two EEPROM cards (Fiat Punto A1, Opel Astra B2) and a recording (Fiat Punto D1), with their
// files, in the archives under radice.
void filoSchedeDiProva(const QString& radice)
{
    test::filoScheda(radice, TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("A1"),
                     "image A1");
    test::filoScheda(radice, TabellaEEPROM, QStringLiteral("Opel"), QStringLiteral("Astra"), QStringLiteral("B2"),
                     "image B2");
    test::filoScheda(radice, TabellaDATI, QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("D1"),
                     "recording D1");
}

class ArchiveBackup : public test::ArchiveFixture {
protected:
    ArchiveBackup()
    {
        filoSchedeDiProva(programma());
        watchdog.start(4000);
    }

    QString salvo(const QString& cartella, int tipo = 3)
    {
        Salvat f(settings, messaggi, &watchdog, tipo);
        f.NomeFileS()->setText(cartella);
        f.Salva_Click();
        EXPECT_TRUE(watchdog.isActive());
        EXPECT_TRUE(f.isEnabled());
        return f.Segnalazione()->text();
    }

    QString ripristino(const QString& programmaDest, const QString& cartella, int tipo = 3)
    {
        ProgramSettings altro(programmaDest);
        altro.NomeLingua = QStringLiteral("INGLESE");
        Ripri f(altro, messaggi, &watchdog, tipo);
        f.ImpostoCartella(cartella);
        EXPECT_TRUE(test::untilAnswered(f.Lettore()));
        f.Ripristina_Click();
        EXPECT_TRUE(watchdog.isActive());
        return f.Segnalazione()->text();
    }

    static const QStringList& fileSchede()
    {
        static const QStringList f{"ARCHIVI/EEPROM/Fiat/Punto/A1.QVN", "ARCHIVI/EEPROM/Opel/Astra/B2.QVN",
                                   "ARCHIVI/DIR_DATI/Fiat/Punto/D1.DAT"};
        return f;
    }

    QTemporaryDir chiavetta;
    QTimer watchdog;
};

TEST_F(ArchiveBackup, TotalBackupAndRestoreRoundTripByteEqual)
{
    EXPECT_EQ(salvo(chiavetta.path() + QStringLiteral("/")), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    EXPECT_EQ(test::schedeIn(chiavetta.path() + QStringLiteral("/ARCHIVI/DBEEPROM.MDB"), TabellaEEPROM).size(), 2);
    EXPECT_EQ(test::schedeIn(chiavetta.path() + QStringLiteral("/ARCHIVI/DBDATI.MDB"), TabellaDATI).size(), 1);
    for (const QString& f : fileSchede())
        EXPECT_EQ(test::contenuto(chiavetta.filePath(f)), folder.read(f)) << f.toStdString();

    test::TempProgramFolder nuovo;
    EXPECT_EQ(ripristino(nuovo.path(), chiavetta.path()), settings.LeggoTesto("Ripri", "SEGNALAZIONE_2"));
    for (const QString& f : fileSchede())
        EXPECT_EQ(nuovo.read(f), folder.read(f)) << f.toStdString();
    const auto schede = test::schedeIn(nuovo.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM);
    ASSERT_EQ(schede.size(), 2);
    EXPECT_EQ(schede[0].NOTE, "note A1");
    EXPECT_EQ(test::schedeIn(nuovo.file(QStringLiteral("ARCHIVI/ARCHDATI.MDB")), TabellaDATI).size(), 1);
    for (const char* copia : {"DBEEPROM.MDB", "DBDATI.MDB"})
        EXPECT_FALSE(nuovo.exists(QString::fromLatin1(copia)));
}

// A card's restore ended at each of its steps (the program killed, the power cut): the next start
// finds the card either as it was or as restored, its details always those of its image, and a
// new card never listed without its file.
TEST_F(ArchiveBackup, ARestoreEndedBetweenItsStepsIsFinishedAtTheNextStart)
{
    const QString db = folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB"));
    const QString nota = folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.RIP"));
    QTemporaryDir supporto;
    const QString nuovaImmagine = supporto.filePath(QStringLiteral("NEW.QVN"));
    {
        QFile f(nuovaImmagine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("image restored");
    }
    const struct {
        const char* endedAfter;
        const char* modello; // Punto: the card is in the archive already; Panda: a new card
        int steps;           // 1 copy beside the file, 2 note, 3 record, 4 file in place, 5 note gone
        bool restored;
    } cases[] = {
        {"the copy", "Punto", 1, false},        {"the note", "Punto", 2, true},
        {"the record", "Punto", 3, true},       {"the file in place", "Punto", 4, true},
        {"the whole restore", "Punto", 5, true}, {"the record of a new card", "Panda", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endedAfter);
        const QString modello = QString::fromLatin1(c.modello);
        const bool nuova = modello == u"Panda";
        const QString aFile = folder.file(QStringLiteral("ARCHIVI/EEPROM/Fiat/%1/A1.QVN").arg(modello));
        const QString daParte = aFile + QStringLiteral(".x");
        if (nuova) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(aFile).absolutePath()));
        } else {
            test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Fiat"), modello, QStringLiteral("A1"),
                             "image A1");
        }
        SchedaVeicolo ripristinata;
        ripristinata.MARCA = QStringLiteral("Fiat");
        ripristinata.MODELLO = modello;
        ripristinata.FILE = QStringLiteral("A1");
        ripristinata.NOTE = QStringLiteral("restored");

        // The restore's steps, as far as the program got.
        EsitoCopia esito;
        const QString copia = CopioAccanto(nuovaImmagine, aFile, esito);
        ASSERT_TRUE(esito.ok);
        if (c.steps >= 2) {
            ASSERT_TRUE(ScrivoNotaRipristino(programma(), TabellaEEPROM, ripristinata, copia));
        }
        if (c.steps >= 3) {
            ArchiveConnection conn(db);
            ASSERT_TRUE(conn.open());
            ASSERT_TRUE(TabellaSchede(conn, TabellaEEPROM).salvo(ripristinata));
        }
        if (c.steps >= 4) {
            ASSERT_TRUE(QFile::rename(aFile, daParte) && QFile::rename(copia, aFile));
        }
        if (c.steps >= 5) {
            ASSERT_TRUE(QFile::remove(nota));
        }

        // The next start.
        EXPECT_TRUE(CompletoRipristino(programma(), TabellaEEPROM));
        EXPECT_FALSE(QFileInfo::exists(nota));
        std::optional<SchedaVeicolo> scheda;
        {
            ArchiveConnection conn(db);
            ASSERT_TRUE(conn.open());
            scheda = TabellaSchede(conn, TabellaEEPROM).cerco(QStringLiteral("Fiat"), modello, QStringLiteral("A1"));
        }
        ASSERT_TRUE(scheda);
        EXPECT_EQ(scheda->NOTE, c.restored ? "restored" : "note A1");
        EXPECT_EQ(test::contenuto(aFile), c.restored ? "image restored" : "image A1");
        QFile::remove(copia);
        QFile::remove(daParte);
    }
}

// Archives copied over from a file system that ignores case, their folders and databases in
// other letter cases: their cards are backed up, and restored into them, not beside them.
TEST_F(ArchiveBackup, ArchivesInOtherLetterCasesBackUpAndRestoreTheirCards)
{
    const auto rinomino = [](const QString& radice, const QStringList& coppie) {
        for (qsizetype i = 0; i < coppie.size(); i += 2)
            ASSERT_TRUE(QDir(radice).rename(coppie[i], coppie[i + 1])) << coppie[i].toStdString();
    };
    rinomino(programma(), {"ARCHIVI", "Archivi", "Archivi/ARCHIVIO.MDB", "Archivi/Archivio.mdb",
                           "Archivi/ARCHDATI.MDB", "Archivi/archdati.mdb", "Archivi/EEPROM", "Archivi/Eeprom"});
    EXPECT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    EXPECT_EQ(test::schedeIn(chiavetta.path() + QStringLiteral("/ARCHIVI/DBEEPROM.MDB"), TabellaEEPROM).size(), 2);
    EXPECT_EQ(test::schedeIn(chiavetta.path() + QStringLiteral("/ARCHIVI/DBDATI.MDB"), TabellaDATI).size(), 1);
    EXPECT_EQ(test::contenuto(chiavetta.filePath(fileSchede()[0])), "image A1");

    test::TempProgramFolder nuovo;
    ASSERT_TRUE(AproArchivioEEPROM(nuovo.path(), QStringLiteral("ARCHIVIO.MDB")));
    rinomino(nuovo.path(), {"ARCHIVI", "archivi", "archivi/ARCHIVIO.MDB", "archivi/archivio.mdb"});
    rinomino(chiavetta.path(), {"ARCHIVI", "Archivi", "Archivi/DBEEPROM.MDB", "Archivi/dbeeprom.mdb"});
    EXPECT_EQ(ripristino(nuovo.path(), chiavetta.path(), TabellaEEPROM), settings.LeggoTesto("Ripri", "SEGNALAZIONE_2"));
    EXPECT_EQ(test::schedeIn(nuovo.file(QStringLiteral("archivi/archivio.mdb")), TabellaEEPROM).size(), 2);
    EXPECT_EQ(nuovo.read(QStringLiteral("archivi/EEPROM/Opel/Astra/B2.QVN")), "image B2");
    EXPECT_FALSE(nuovo.exists(QStringLiteral("ARCHIVI")));
}

// One pass of both finds no restorable card: the other's cards still count, and what the first
// could not bring back is said, not passed over in silence.
TEST_F(ArchiveBackup, BothArchivesReportTheCardsOfEitherPass)
{
    const QString nonRipristinate = QLatin1Char('\n') + settings.LeggoTesto("ERRORI", "SCHEDE_NON_RIPRISTINATE").arg(1);
    const struct {
        const char* missing; // from the medium, once backed up
        QString text;
        int eeprom, dati;    // cards in the archives after the restore
    } cases[] = {
        // The card whose file is missing from the backup is counted as not restored.
        {"ARCHIVI/DIR_DATI/Fiat/Punto/D1.DAT", settings.LeggoTesto("Ripri", "SEGNALAZIONE_2") + nonRipristinate, 2, 0},
        // A backup database missing from a medium still there: that archive was not restored.
        {"ARCHIVI/DBDATI.MDB", settings.LeggoTesto("Ripri", "SEGNALAZIONE_5"), 2, 0},
        {"ARCHIVI/DBEEPROM.MDB", settings.LeggoTesto("Ripri", "SEGNALAZIONE_6"), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        QTemporaryDir supporto;
        ASSERT_EQ(salvo(supporto.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
        ASSERT_TRUE(QFile::remove(supporto.filePath(QLatin1String(c.missing))));
        test::TempProgramFolder nuovo;
        EXPECT_EQ(ripristino(nuovo.path(), supporto.path()), c.text);
        EXPECT_EQ(test::schedeIn(nuovo.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM).size(), c.eeprom);
        EXPECT_EQ(test::schedeIn(nuovo.file(QStringLiteral("ARCHIVI/ARCHDATI.MDB")), TabellaDATI).size(), c.dati);
    }
}

TEST_F(ArchiveBackup, ExistingCardsAreAskedAboutAndRenameFilesASecondCard)
{
    ASSERT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    QStringList chiesti;
    AgganciRipristino agganci;
    agganci.ChiedoAltroFile = [&](SchedaVeicolo& s, QString& file, const std::function<bool(const QString&)>& usato) {
        chiesti << s.FILE;
        if (s.FILE != QLatin1String("A1"))
            return int(AltroF::Salto);
        EXPECT_TRUE(usato(QStringLiteral("a1")));  // its own card and file
        EXPECT_TRUE(usato(QStringLiteral("../x"))); // no file name
        EXPECT_FALSE(usato(QStringLiteral("A9")));
        s.NOTE = QStringLiteral("corrected");
        file = QStringLiteral("a9 ");
        return int(AltroF::NuovoNome);
    };
    const EsitoArchivi esito = RipristinoArchivio(programma(), chiavetta.path(), TabellaEEPROM, nullptr, agganci);
    EXPECT_TRUE(esito.ok);
    EXPECT_TRUE(esito.ripristinato);
    EXPECT_EQ(chiesti, (QStringList{"A1", "B2"}));
    EXPECT_EQ(folder.read(QStringLiteral("ARCHIVI/EEPROM/Fiat/Punto/A9.QVN")), "image A1");
    const auto schede = test::schedeIn(folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM);
    ASSERT_EQ(schede.size(), 3);
    EXPECT_EQ(schede[1].FILE, "A9");
    EXPECT_EQ(schede[1].NOTE, "corrected");
    EXPECT_EQ(schede[0].NOTE, "note A1");
}

// A session started without HOME (a service, a bare terminal) has the root as its home: the
// place list names it once.
TEST_F(ArchiveBackup, WithoutAHomeThePlaceListNamesTheRootOnce)
{
    const bool conCasa = qEnvironmentVariableIsSet("HOME");
    const QByteArray casa = qgetenv("HOME");
    qunsetenv("HOME");
    Salvat f(settings, messaggi, &watchdog, 3);
    if (conCasa)
        qputenv("HOME", casa);
    QStringList luoghi;
    for (int i = 0; i < f.DiscoDest()->count(); ++i)
        luoghi << f.DiscoDest()->itemText(i);
    EXPECT_EQ(luoghi.count(QStringLiteral("/")), 1) << luoghi.join(' ').toStdString();
}

// The place list comes from the mount table's names: the media mounted under "/media",
// "/run/media" and "/mnt" (not those folders themselves, nor anything elsewhere), each once, with
// the kernel's escapes for a space, tab, newline and backslash in a name decoded.
TEST(BackupPlaces, TheMediaAreTheMountTablesNamesUnderTheMediaFolders)
{
    const struct {
        const char* righe; // mount table lines (root, mount point) as "/proc/self/mountinfo" has them
        const char* casa;
        QStringList luoghi;
    } casi[] = {
        {"", "/home/u", {"/", "/home/u"}},
        {"", "/", {"/"}},
        {"/ /\n/ /media\n/ /mnt\n/ /run/media\n/ /home/u/nas\n/ /srv/media/x\n/ /mnt2/x\n/ /proc",
         "/home/u",
         {"/", "/home/u"}},
        {"/ /media/u/STICK\n/sub /mnt/a\n/ /media/u/STICK\n/ /run/media/u/DISK\n/ /mnt/a/b",
         "/home/u",
         {"/", "/home/u", "/media/u/STICK", "/mnt/a", "/run/media/u/DISK", "/mnt/a/b"}},
        {"/ /media/u/My\\040Disk\n/ /mnt/tab\\011x\n/ /mnt/new\\012line\n/ /mnt/back\\134slash\n/ /mnt/Chiave\\040è",
         "/home/u",
         {"/", "/home/u", "/media/u/My Disk", "/mnt/tab\tx", "/mnt/new\nline", "/mnt/back\\slash", "/mnt/Chiave è"}},
        // A line cut short names nothing.
        {"/\n\n/ /media/u/A", "/home/u", {"/", "/home/u", "/media/u/A"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.righe);
        QByteArray tabella;
        int id = 30;
        for (const QByteArray& riga : QByteArray(c.righe).split('\n')) {
            tabella += QByteArray::number(id) + " 22 8:" + QByteArray::number(id) + ' ' + riga;
            if (riga.contains(' '))
                tabella += " rw,relatime shared:1 - ext4 /dev/sdx rw";
            tabella += '\n';
            ++id;
        }
        EXPECT_EQ(BackupPlaces(MountPoints(tabella), QLatin1String(c.casa)), c.luoghi);
    }
}

// Enter while the installer picks the folder (tree, place list) starts no backup.
TEST_F(ArchiveBackup, EnterWhilePickingTheFolderStartsNoBackup)
{
    QTemporaryDir chiavetta;
    Salvat f(settings, messaggi, &watchdog, 3);
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.ImpostoCartella(chiavetta.path());
    EXPECT_TRUE(test::untilAnswered(f.Lettore()));
    for (QWidget* w : {static_cast<QWidget*>(f.Directory()), static_cast<QWidget*>(f.DiscoDest())}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
    }
    EXPECT_TRUE(f.Segnalazione()->text().isEmpty()) << f.Segnalazione()->text().toStdString();
    EXPECT_FALSE(QDir(chiavetta.filePath(QStringLiteral("ARCHIVI"))).exists()) << "backup written by Enter";
}

// The chooser: a place that cannot be read asks Retry or Cancel, and Cancel keeps the folder and
// disables the backup until a place is read; a folder opened in the tree shows its folders; a
// folder picked there goes into the name box, where only letters, digits and "/" can be typed.
TEST_F(ArchiveBackup, ThePlaceListAndTheFolderTreeChooseTheFolder)
{
    QList<int> risposte{RispostaRiprova, RispostaAnnulla};
    messaggi.setSostituto([&](const QString& testo, int, const QString&, int) {
        mostrati << testo;
        return risposte.isEmpty() ? int(RispostaOK) : risposte.takeFirst();
    });
    ASSERT_TRUE(QDir(chiavetta.path()).mkdir(QStringLiteral("sub")));
    const QString sub = chiavetta.filePath(QStringLiteral("sub"));
    Salvat f(settings, messaggi, &watchdog, 3);
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.DiscoDest()->addItems({chiavetta.filePath(QStringLiteral("no medium")), chiavetta.path()});
    const int n = f.DiscoDest()->count();

    f.DiscoDest_Change(n - 2);
    EXPECT_TRUE(test::untilAnswered(f.Lettore()));
    const QString assente = settings.LeggoTesto("ERRORI", "ERRORE_7");
    EXPECT_EQ(mostrati, (QStringList{assente, assente}));
    EXPECT_FALSE(f.Azione()->isEnabled());
    EXPECT_EQ(f.NomeFileS()->text(), programma());
    QTest::keyClick(&f, Qt::Key_F1);
    EXPECT_TRUE(f.Segnalazione()->text().isEmpty());

    f.DiscoDest_Change(n - 1);
    EXPECT_TRUE(test::untilAnswered(f.Lettore()));
    EXPECT_TRUE(f.Azione()->isEnabled());
    EXPECT_EQ(f.NomeFileS()->text(), chiavetta.path());
    auto* modello = qobject_cast<FolderTreeModel*>(f.Directory()->model());
    ASSERT_NE(modello, nullptr);
    // The place's folder is listed once opened in the tree.
    const QModelIndex luogo = modello->index(chiavetta.path());
    EXPECT_EQ(modello->rowCount(luogo), 0);
    f.Directory()->expand(luogo);
    EXPECT_TRUE(test::untilAnswered(f.Lettore()));
    ASSERT_EQ(modello->rowCount(luogo), 1);
    EXPECT_EQ(modello->filePath(modello->index(0, 0, luogo)), sub);
    f.Directory()->setCurrentIndex(modello->index(sub));
    EXPECT_EQ(f.NomeFileS()->text(), sub);

    f.NomeFileS()->setFocus();
    QTest::keyClicks(f.NomeFileS(), QStringLiteral("/b:a.c k-2"));
    EXPECT_EQ(f.NomeFileS()->text(), sub + QStringLiteral("/back2"));
    QTest::keyClick(f.NomeFileS(), Qt::Key_Return);
    EXPECT_FALSE(f.NomeFileS()->hasFocus());
    EXPECT_TRUE(f.Segnalazione()->text().isEmpty());
    QTest::keyClick(&f, Qt::Key_F1);
    EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    EXPECT_EQ(test::schedeIn(sub + QStringLiteral("/back2/ARCHIVI/DBEEPROM.MDB"), TabellaEEPROM).size(), 2);
}

// The folder tree lists a folder by its listing's names when it is opened: folders and links to
// them in the tree's order (numbers by value, letter case aside), no files, no hidden folder
// unless gone to by path, and a folder gone to before its folder was listed once, in its place.
TEST(FolderTreeModel, AFolderIsListedOnceInOrderWithTheFoldersGoneToInPlace)
{
    QTemporaryDir radice;
    const QString r = DiskView::system().resolved(radice.path());
    for (const char* cartella : {"b", "a10", "A9", ".hidden", "c/d", "z"})
        ASSERT_TRUE(QDir().mkpath(r + u'/' + QLatin1String(cartella)));
    ASSERT_TRUE(QFile::link(r + QStringLiteral("/z"), r + QStringLiteral("/link")));
    QFile file(r + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    FolderTreeModel modello(DiskView::system());
    const QPersistentModelIndex nascosta = modello.index(r + QStringLiteral("/.hidden"));
    ASSERT_TRUE(nascosta.isValid());
    EXPECT_EQ(modello.filePath(nascosta), r + QStringLiteral("/.hidden"));
    const QPersistentModelIndex c = modello.index(r + QStringLiteral("/c"));
    ASSERT_TRUE(c.isValid());
    EXPECT_TRUE(modello.canFetchMore(c));
    // Gone to before the folder's listing answered, and after it: no row stays for either.
    const QPersistentModelIndex primaFile = modello.index(r + QStringLiteral("/file"));
    const QPersistentModelIndex primaMancante = modello.index(r + QStringLiteral("/missing"));
    ASSERT_TRUE(test::untilAnswered(modello.reader()));
    EXPECT_FALSE(primaFile.isValid());
    EXPECT_FALSE(primaMancante.isValid());
    const QPersistentModelIndex dopoFile = modello.index(r + QStringLiteral("/file"));
    const QPersistentModelIndex dopoMancante = modello.index(r + QStringLiteral("/missing"));
    ASSERT_TRUE(test::untilAnswered(modello.reader()));
    EXPECT_FALSE(dopoFile.isValid());
    EXPECT_FALSE(dopoMancante.isValid());
    ASSERT_TRUE(nascosta.isValid());
    const QModelIndex cartella = modello.index(r);
    EXPECT_FALSE(modello.canFetchMore(cartella));
    QStringList nomi;
    for (int i = 0; i < modello.rowCount(cartella); ++i)
        nomi << modello.index(i, 0, cartella).data().toString();
    EXPECT_EQ(nomi.count(QStringLiteral(".hidden")), 1);
    nomi.removeOne(QStringLiteral(".hidden"));
    EXPECT_EQ(nomi, (QStringList{"A9", "a10", "b", "c", "link", "z"}));
    // The folder gone to is the same row, now in its place among the others.
    EXPECT_EQ(QModelIndex(c), modello.index(r + QStringLiteral("/c")));
    EXPECT_EQ(c.data().toString(), QStringLiteral("c"));
    modello.fetchMore(c);
    ASSERT_TRUE(test::untilAnswered(modello.reader()));
    EXPECT_EQ(modello.rowCount(c), 1);
    EXPECT_EQ(modello.filePath(modello.index(0, 0, c)), r + QStringLiteral("/c/d"));
}

// The temporary folder radice, resolved, holding the folder `cartella` and the empty file `file`.
QString cartellaEFile(const QTemporaryDir& radice, const QString& cartella, const QString& file)
{
    const QString r = DiskView::system().resolved(radice.path());
    EXPECT_TRUE(QDir().mkpath(r + u'/' + cartella));
    QFile f(r + u'/' + file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return r;
}

// A link is a row only when it leads to a folder, which is found out off the GUI thread: not a
// serial port's link, a link to a file, one that leads nowhere or one that leads round in a
// loop.
TEST(FolderTreeModel, ALinkIsShownOnlyWhenItLeadsToAFolder)
{
    QTemporaryDir radice;
    const QString r = cartellaEFile(radice, QStringLiteral("dir"), QStringLiteral("file"));
    const std::pair<const char*, QString> collegamenti[] = {
        {"COM1", QStringLiteral("/dev/ttyUSB0-none")}, {"tty", QStringLiteral("/dev/null")},
        {"toFile", r + QStringLiteral("/file")},       {"nowhere", r + QStringLiteral("/missing")},
        {"loop", r + QStringLiteral("/loop")},         {"toDir", r + QStringLiteral("/dir")},
        {"toRoot", QStringLiteral("/")},
    };
    for (const auto& [nome, meta] : collegamenti)
        ASSERT_TRUE(QFile::link(meta, r + u'/' + QLatin1String(nome))) << nome;
    test::BlockingDisk disco;
    FolderReader lettore(disco);
    FolderTreeModel modello(lettore);
    const QPersistentModelIndex cartella = modello.index(r);
    modello.fetchMore(cartella);
    // Nothing is known of the folder yet: the GUI thread looked at nothing.
    EXPECT_EQ(modello.rowCount(cartella), 0);
    disco.release();
    ASSERT_TRUE(test::untilAnswered(lettore));
    QStringList nomi;
    for (int i = 0; i < modello.rowCount(cartella); ++i)
        nomi << modello.index(i, 0, cartella).data().toString();
    EXPECT_EQ(nomi, (QStringList{"dir", "toDir", "toRoot"}));
}

// A folder whose listing is out beyond the reader's patience is shown as not answering, and
// said to be; once it answers, its folders are there and the mark goes.
TEST(FolderTreeModel, AFolderThatDoesNotAnswerIsShownSoUntilItDoes)
{
    QTemporaryDir radice;
    const QString r = DiskView::system().resolved(radice.path());
    ASSERT_TRUE(QDir().mkpath(r + QStringLiteral("/share/inside")));
    test::BlockingDisk disco;
    FolderReader lettore(disco);
    FolderTreeModel modello(lettore);
    modello.setNotAnsweringText(QStringLiteral("(silent)"));
    QSignalSpy silenziose(&modello, &FolderTreeModel::folderNotAnswering);
    QSignalSpy tardive(&modello, &FolderTreeModel::answeredLate);
    const QPersistentModelIndex share = modello.index(r + QStringLiteral("/share"));
    modello.fetchMore(share);
    EXPECT_FALSE(modello.notAnswering(share));
    lettore.patienceRunsOut();
    EXPECT_TRUE(modello.notAnswering(share));
    EXPECT_EQ(share.data().toString(), QStringLiteral("share (silent)"));
    EXPECT_TRUE(silenziose.contains(QVariantList{r + QStringLiteral("/share")}));
    EXPECT_TRUE(modello.hasChildren(share));
    disco.release();
    ASSERT_TRUE(test::untilAnswered(lettore));
    EXPECT_FALSE(modello.notAnswering(share));
    EXPECT_EQ(share.data().toString(), QStringLiteral("share"));
    EXPECT_TRUE(tardive.contains(QVariantList{r + QStringLiteral("/share")}));
    ASSERT_EQ(modello.rowCount(share), 1);
    EXPECT_EQ(modello.index(0, 0, share).data().toString(), QStringLiteral("inside"));
}

// A folder gone to by path in a folder whose listing is refused (a folder of mode 0711, a share
// that refuses listings) stays in the tree, being a folder all the same; a file or a name that is
// not there, gone to the same way, goes.
TEST(FolderTreeModel, AFolderGoneToStaysWhenItsFolderCannotBeListed)
{
    QTemporaryDir radice;
    const QString r = cartellaEFile(radice, QStringLiteral("locked/inside"), QStringLiteral("locked/file"));
    struct ElencoRifiutato : DiskView {
        QString rifiutata;
        Subfolders subfolders(const QString& cartella) const override
        {
            return QDir::cleanPath(cartella) == rifiutata ? Subfolders{} : DiskView::subfolders(cartella);
        }
    } disco;
    disco.rifiutata = r + QStringLiteral("/locked");
    FolderTreeModel modello(disco);
    const QPersistentModelIndex dentro = modello.index(r + QStringLiteral("/locked/inside"));
    const QPersistentModelIndex aFile = modello.index(r + QStringLiteral("/locked/file"));
    const QPersistentModelIndex mancante = modello.index(r + QStringLiteral("/locked/missing"));
    ASSERT_TRUE(test::untilAnswered(modello.reader()));
    ASSERT_TRUE(dentro.isValid());
    EXPECT_EQ(modello.filePath(dentro), r + QStringLiteral("/locked/inside"));
    EXPECT_FALSE(aFile.isValid());
    EXPECT_FALSE(mancante.isValid());
}

TEST_F(ArchiveBackup, TheProgramFolderIsRefusedHoweverWritten)
{
    const QString collegamento = chiavetta.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(programma(), collegamento));
    const QString casi[] = {programma(), programma() + QStringLiteral("/"), programma() + QStringLiteral("//ARCHIVI/.."),
                            collegamento, programma() + QStringLiteral("/ARCHIVI")};
    for (const QString& cartella : casi) {
        mostrati.clear();
        EXPECT_EQ(salvo(cartella), QString()) << cartella.toStdString();
        EXPECT_EQ(mostrati, QStringList{settings.LeggoTesto("ERRORI", "CARTELLA_PROGRAMMA")});
        mostrati.clear();
        EXPECT_EQ(ripristino(programma(), cartella), QString());
        EXPECT_EQ(mostrati, QStringList{settings.LeggoTesto("ERRORI", "CARTELLA_PROGRAMMA")});
    }
    EXPECT_FALSE(folder.exists(QStringLiteral("ARCHIVI/DBEEPROM.MDB")));
    for (const QString& f : fileSchede())
        EXPECT_TRUE(folder.exists(f));
    EXPECT_EQ(test::schedeIn(folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM).size(), 2);
}

// The claim of a run of all archives is never made in the program's own folders: refused there,
// it leaves nothing in them, not even for the instant it would be held; elsewhere it is made.
TEST_F(ArchiveBackup, NoClaimIsMadeInTheProgramFolder)
{
    const QStringList prima = test::entriesUnder(programma());
    for (const MediumClaim::Kind kind : {MediumClaim::Kind::Exclusive, MediumClaim::Kind::Shared}) {
        for (const QString& scelta : {programma(), programma() + QStringLiteral("/ARCHIVI")}) {
            SCOPED_TRACE(scelta.toStdString() + (kind == MediumClaim::Kind::Shared ? " to read" : " to write"));
            const std::optional<PresaCartella> presa = PresaArchivi(programma(), scelta, kind);
            EXPECT_FALSE(presa.has_value());
            EXPECT_EQ(test::entriesUnder(programma()), prima);
        }
        const std::optional<PresaCartella> presa = PresaArchivi(programma(), chiavetta.path(), kind);
        ASSERT_TRUE(presa.has_value());
        EXPECT_TRUE(presa->consente());
        EXPECT_EQ(presa->cartella(), chiavetta.filePath(QStringLiteral("ARCHIVI")));
    }
}

// A folder beside the program's whose name only begins with the same letters (a "TORVEX_COPIE"
// next to "TORVEX") is another folder: a backup there is not refused as one into the program.
TEST(DentroCartella, ASubfolderIsInsideAFolderOfALongerNameIsNot)
{
    QTemporaryDir base;
    const QString programma = base.filePath(QStringLiteral("TORVEX"));
    const struct {
        QString percorso;
        bool dentro;
    } casi[] = {
        {programma, true},
        {programma + QStringLiteral("/"), true},
        {programma + QStringLiteral("/ARCHIVI/EEPROM"), true},
        {programma + QStringLiteral("_COPIE"), false},
        {programma + QStringLiteral("2/ARCHIVI"), false},
        {base.path(), false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(DentroCartella(c.percorso, programma), c.dentro) << c.percorso.toStdString();
}

// The folder a backup writes in under the chosen one ("ARCHIVI", "SOFTWARE", "MAPPE_CILINDRATE",
// in any letter case, found as the backup finds it) must not be the program folder nor lie in it:
// a program folder of that name, chosen through its parent or a link to it, is refused. The
// parent stays a place for the backups whose folder has another name.
TEST(ReachesProgramFolder, TheBackupsFolderUnderTheChosenOneIsFoundAsTheBackupFindsIt)
{
    enum Accanto { Niente, Cartella, Collegamento };
    const struct {
        const char* programma; // the program folder's name
        const char* copie;     // the backup's folder under the chosen one
        Accanto accanto;       // beside the program folder, an entry of the backup's folder name:
                               // a folder, or a link to the program's own of that name
        bool rifiutata;        // the program folder's parent is refused
    } casi[] = {
        {"archivi", ArchivesFolderName, Niente, true},
        {"ARCHIVI", ArchivesFolderName, Niente, true},
        {"Archivi", ArchivesFolderName, Niente, true},
        {"software", SoftwareFolderName, Niente, true},
        {"SOFTWARE", SoftwareFolderName, Niente, true},
        {"mappe_cilindrate", CartellaMappe, Niente, true},
        {"software", ArchivesFolderName, Niente, false},
        {"archivi", SoftwareFolderName, Niente, false},
        {"TORVEX", ArchivesFolderName, Niente, false},
        // The backup writes in the folder spelt as its name when there is one.
        {"archivi", ArchivesFolderName, Cartella, false},
        {"TORVEX", SoftwareFolderName, Collegamento, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.programma) + " " + c.copie + " " + std::to_string(int(c.accanto)));
        QTemporaryDir base, altrove;
        const QString programma = base.filePath(QLatin1String(c.programma));
        ASSERT_TRUE(QDir().mkpath(programma + QLatin1Char('/') + QLatin1String(c.copie)));
        const QString accanto = base.filePath(QLatin1String(c.copie));
        const QString suaCartella = programma + QLatin1Char('/') + QLatin1String(c.copie);
        ASSERT_TRUE(c.accanto == Niente || (c.accanto == Cartella ? QDir().mkdir(accanto)
                                                                   : QFile::link(suaCartella, accanto)));
        // Links resolved on both sides: to the parent chosen, to the program folder given.
        const QString genitore = altrove.filePath(QStringLiteral("medium"));
        const QString programmaCollegato = altrove.filePath(QStringLiteral("program"));
        ASSERT_TRUE(QFile::link(base.path(), genitore));
        ASSERT_TRUE(QFile::link(programma, programmaCollegato));
        for (const QString& scelta : {base.path(), base.path() + QStringLiteral("/"), genitore}) {
            SCOPED_TRACE(scelta.toStdString());
            EXPECT_EQ(ReachesProgramFolder(scelta, c.copie, programma), c.rifiutata);
            EXPECT_EQ(ReachesProgramFolder(scelta, c.copie, programmaCollegato), c.rifiutata);
        }
        // The program folder itself, or a folder inside it, whatever the backup's folder there.
        EXPECT_TRUE(ReachesProgramFolder(programma, c.copie, programma));
        EXPECT_TRUE(ReachesProgramFolder(programma + QLatin1Char('/') + QLatin1String(c.copie), c.copie,
                                         programmaCollegato));
        EXPECT_FALSE(ReachesProgramFolder(altrove.path(), c.copie, programma));
    }
}

// The program's own folders are known by what they are, however the chosen folder's path
// reaches them: a working folder of the program that is a link to the medium's (a shop keeping
// its data on a bigger disk), a second path to the program folder (as a second mount of it
// gives), its name in another letter case on a disk that ignores case, a medium mounted on one
// of them. A link stands in for the name in another case here; a stand-in disk gives the mounts.
// The chosen folder, its backup folder, the folders the run files in there, and the folders they
// lie in on their own file system are compared with the program folder and every folder under it.
TEST(ReachesProgramFolder, TheProgramsOwnFoldersAreKnownByIdentity)
{
    enum Via { Link, Bind, Medium };
    const struct {
        const char* programma; // the program folder, under the test's root
        const char* cartelle;  // more folders made there, separated by ";"
        const char* da;        // a link made there, or a folder something is mounted on...
        Via via;
        const char* a;         // ...leading to this, or mounted there: this folder a second
                               // time (bind), or a medium's own file system
        const char* scelta;    // the folder chosen
        const char* copie;     // the backup's folder under it
        bool rifiutata;
    } casi[] = {
        // The program's maps folder is the medium's: the maps backup's own folder there, or a
        // folder inside it, but not the card backup's folder beside it, nor another medium.
        {"P", "S/MAPPE_CILINDRATE/VECCHIE;T", "P/MAPPE_CILINDRATE", Link, "S/MAPPE_CILINDRATE", "S", CartellaMappe, true},
        {"P", "S/MAPPE_CILINDRATE/VECCHIE;T", "P/MAPPE_CILINDRATE", Link, "S/MAPPE_CILINDRATE",
         "S/MAPPE_CILINDRATE/VECCHIE", ArchivesFolderName, true},
        {"P", "S/MAPPE_CILINDRATE/VECCHIE;T", "P/MAPPE_CILINDRATE", Link, "S/MAPPE_CILINDRATE", "S", ArchivesFolderName,
         false},
        {"P", "S/MAPPE_CILINDRATE/VECCHIE;T", "P/MAPPE_CILINDRATE", Link, "S/MAPPE_CILINDRATE", "T", CartellaMappe, false},
        {"P", "S/ARCHIVI", "P/ARCHIVI", Link, "S/ARCHIVI", "S", ArchivesFolderName, true},
        {"P", "S/DATI/SOFTWARE", "P/SOFTWARE", Link, "S/DATI/SOFTWARE", "S/DATI", SoftwareFolderName, true},
        // The program's card folder is the medium's; its archive folder is the medium's top.
        {"P", "S/EEPROM;P/ARCHIVI", "P/ARCHIVI/EEPROM", Link, "S/EEPROM", "S/EEPROM", ArchivesFolderName, true},
        {"P", "S", "P/ARCHIVI", Link, "S", "S", SoftwareFolderName, true},
        // The program's recordings or firmware folder is the medium's: chosen, or where the run
        // would file them under the medium chosen; the other kind's backup there is made.
        {"P", "S/DIR_DATI;P/ARCHIVI", "P/ARCHIVI/DIR_DATI", Link, "S/DIR_DATI", "S/DIR_DATI/OLD", SoftwareFolderName,
         true},
        {"P", "S/ARCHIVI/DIR_DATI;P/ARCHIVI", "P/ARCHIVI/DIR_DATI", Link, "S/ARCHIVI/DIR_DATI", "S",
         ArchivesFolderName, true},
        {"P", "S/ARCHIVI/DIR_DATI;P/ARCHIVI", "P/ARCHIVI/DIR_DATI", Link, "S/ARCHIVI/DIR_DATI", "S",
         SoftwareFolderName, false},
        {"P", "S/ARCHIVI/EEPROM;P/ARCHIVI", "P/ARCHIVI/EEPROM", Link, "S/ARCHIVI/EEPROM", "S", ArchivesFolderName,
         true},
        {"P", "S/ARCHIVI/EEPROM;P/ARCHIVI", "P/ARCHIVI/EEPROM", Link, "S/ARCHIVI/EEPROM", "S", CartellaMappe, false},
        {"P", "S/FILES19;P/SOFTWARE", "P/SOFTWARE/FILES19", Link, "S/FILES19", "S/FILES19", CartellaMappe, true},
        {"P", "S/SOFTWARE/FILES19;P/SOFTWARE", "P/SOFTWARE/FILES19", Link, "S/SOFTWARE/FILES19", "S",
         SoftwareFolderName, true},
        {"P", "S/SOFTWARE/FILES19;P/SOFTWARE", "P/SOFTWARE/FILES19", Link, "S/SOFTWARE/FILES19", "S",
         ArchivesFolderName, false},
        // A second path to the program folder, as the backup's folder on the medium.
        {"P", "P/MAPPE_CILINDRATE;S", "S/mappe_cilindrate", Link, "P", "S", CartellaMappe, true},
        {"P", "P/MAPPE_CILINDRATE;S", "S/mappe_cilindrate", Link, "P", "S", SoftwareFolderName, false},
        // The program folder "archivi" reached as "ARCHIVI" from its parent.
        {"archivi", "", "ARCHIVI", Link, "archivi", "", ArchivesFolderName, true},
        // A second mount of a program's folder: its path resolves to its own text, and only
        // what it is tells it apart.
        {"P", "P/ARCHIVI/EEPROM;B", "B", Bind, "P/ARCHIVI", "B/NEW", SoftwareFolderName, true},
        {"P", "P/ARCHIVI/EEPROM/Fiat;B", "B", Bind, "P/ARCHIVI/EEPROM", "B/Fiat", CartellaMappe, true},
        {"P", "P/MAPPE_CILINDRATE;S/MAPPE_CILINDRATE", "S/MAPPE_CILINDRATE", Bind, "P", "S", CartellaMappe, true},
        {"P", "P/MAPPE_CILINDRATE;S/MAPPE_CILINDRATE", "S/MAPPE_CILINDRATE", Bind, "P", "S", SoftwareFolderName, false},
        // A medium mounted on one of the program's folders is that folder, wherever it is chosen.
        {"P", "M/x;P/ARCHIVI", "P/ARCHIVI", Medium, "M", "P/ARCHIVI/x", SoftwareFolderName, true},
        {"P", "M/x;P/ARCHIVI", "P/ARCHIVI", Medium, "M", "M", SoftwareFolderName, true},
        {"P", "M;P/SOFTWARE/FILES19", "P/SOFTWARE/FILES19", Medium, "M", "M", CartellaMappe, true},
        // A medium or a share mounted in the program folder, or in one of its folders, is a place
        // of its own; a second mount of a folder of the program's own disk there cannot be told
        // from the program's folders.
        {"P", "M/x;P/USB", "P/USB", Medium, "M", "P/USB", ArchivesFolderName, false},
        {"P", "M/x;P/USB", "P/USB", Medium, "M", "P/USB", SoftwareFolderName, false},
        {"P", "M/x;P/USB", "P/USB", Medium, "M", "P/USB", CartellaMappe, false},
        {"P", "M/x;P/old_nas", "P/old_nas", Medium, "M", "P/old_nas/x", SoftwareFolderName, false},
        {"P", "M;P/MAPPE_CILINDRATE/USB", "P/MAPPE_CILINDRATE/USB", Medium, "M", "P/MAPPE_CILINDRATE/USB",
         CartellaMappe, false},
        {"P", "M;P/USB", "P/USB", Medium, "M", "P/USB/..", ArchivesFolderName, true},
        {"P", "T;P/T", "P/T", Bind, "T", "P/T", ArchivesFolderName, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.da) + " -> " + c.a + " (" + std::to_string(int(c.via)) + "), chosen " + c.scelta +
                     ", " + c.copie);
        QTemporaryDir radice, altrove;
        const auto sotto = [&](const QString& percorso) { return radice.path() + u'/' + percorso; };
        const QString programma = sotto(QLatin1String(c.programma));
        for (const QString& cartella : QString::fromLatin1(c.cartelle).split(u';', Qt::SkipEmptyParts))
            ASSERT_TRUE(QDir().mkpath(sotto(cartella)));
        ASSERT_TRUE(QDir().mkpath(programma));
        QList<test::MountedDisk::Mount> montati;
        if (c.via == Link)
            ASSERT_TRUE(QFile::link(sotto(QLatin1String(c.a)), sotto(QLatin1String(c.da))));
        else
            montati << test::MountedDisk::Mount{sotto(QLatin1String(c.da)), sotto(QLatin1String(c.a)), c.via == Medium};
        const test::MountedDisk disco(montati);
        const QString programmaCollegato = altrove.filePath(QStringLiteral("program"));
        ASSERT_TRUE(QFile::link(programma, programmaCollegato));
        const QString scelta = sotto(QLatin1String(c.scelta));
        EXPECT_EQ(ReachesProgramFolder(scelta, c.copie, programma, disco), c.rifiutata);
        EXPECT_EQ(ReachesProgramFolder(scelta, c.copie, programmaCollegato, disco), c.rifiutata);
    }
}

// The same with real second mounts, which the stand-in disk above only imitates: a mount's path
// resolves to its own text, so nothing but what the folder is tells it from any other.
TEST(ReachesProgramFolder, ARealSecondMountOfTheProgramsFoldersIsKnownByIdentity)
{
    const struct {
        const char* cosa; // the folder mounted a second time...
        const char* dove; // ...there
        const char* scelta;
        const char* copie;
        bool rifiutata;
    } casi[] = {
        {"P", "B", "B", ArchivesFolderName, true},
        {"P", "B", "B", SoftwareFolderName, true},
        {"P", "B", "B/ARCHIVI/EEPROM/Fiat", CartellaMappe, true},
        {"P/ARCHIVI", "B", "B/NEW", SoftwareFolderName, true},
        {"P/MAPPE_CILINDRATE", "S/MAPPE_CILINDRATE", "S", CartellaMappe, true},
        {"P/MAPPE_CILINDRATE", "S/MAPPE_CILINDRATE", "S", SoftwareFolderName, false},
        {"T", "B", "B", ArchivesFolderName, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.cosa) + " at " + c.dove + ", chosen " + c.scelta + ", " + c.copie);
        QTemporaryDir radice;
        const auto sotto = [&](const char* p) { return radice.path() + u'/' + QLatin1String(p); };
        for (const char* cartella : {"P/ARCHIVI/EEPROM/Fiat", "P/MAPPE_CILINDRATE", "T", "B", "S/MAPPE_CILINDRATE"})
            ASSERT_TRUE(QDir().mkpath(sotto(cartella)));
        const test::PrivateMount montato(sotto(c.cosa), sotto(c.dove));
        if (!montato.made())
            GTEST_SKIP() << "no mount can be made here";
        EXPECT_EQ(ReachesProgramFolder(sotto(c.scelta), c.copie, sotto("P")), c.rifiutata);
    }
}

// Only the program's own folders are guarded. A link or a mount of the installer's own under the
// program folder (to the stick, to the root, to the folder above) is neither one of them nor a
// way to one: backups through it or to where it leads are made, and the program's folders stay
// refused however they are reached.
TEST(ReachesProgramFolder, OtherLinksInTheProgramFolderAreNotItsFolders)
{
    QTemporaryDir radice;
    const auto sotto = [&](const QString& p) { return radice.path() + u'/' + p; };
    const QString programma = sotto(QStringLiteral("P"));
    for (const char* cartella : {"P/ARCHIVI", "P/SOFTWARE", "P/MAPPE_CILINDRATE", "USB/ARCHIVI", "T"})
        ASSERT_TRUE(QDir().mkpath(sotto(QLatin1String(cartella))));
    ASSERT_TRUE(QFile::link(sotto(QStringLiteral("USB")), sotto(QStringLiteral("P/USB"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), sotto(QStringLiteral("P/ROOT"))));
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), sotto(QStringLiteral("P/up"))));
    const QString attraversoRoot = sotto(QStringLiteral("P/ROOT")) + radice.path();
    const struct {
        QString scelta;
        bool rifiutata;
    } casi[] = {
        {sotto(QStringLiteral("USB")), false},
        {sotto(QStringLiteral("P/USB")), false},
        {sotto(QStringLiteral("T")), false},
        {sotto(QStringLiteral("P/up")), false},
        {sotto(QStringLiteral("P/up/T")), false},
        {attraversoRoot + QStringLiteral("/T"), false},
        {QDir::tempPath(), false},
        {sotto(QStringLiteral("P/up/P")), true},
        {attraversoRoot + QStringLiteral("/P/ARCHIVI"), true},
        {sotto(QStringLiteral("P/USB/../P/SOFTWARE")), true},
    };
    for (const auto& c : casi) {
        for (const char* copie : {ArchivesFolderName, SoftwareFolderName, CartellaMappe})
            EXPECT_EQ(ReachesProgramFolder(c.scelta, copie, programma), c.rifiutata)
                << c.scelta.toStdString() << " " << copie;
    }
}

// A program folder named like the backups' folder ("archivi" in either letter case): a backup
// to its parent, or through a link to it, would write the program's own "DBEEPROM.MDB" and
// "DBDATI.MDB", which the next start deletes as a killed restore's working copies; a restore from
// there would take them for a backup's. Every window and run refuses it, writes nothing and
// leaves the program folder as it was.
TEST(ArchiveBackupBesideTheProgram, AProgramFolderNamedLikeTheBackupsIsNotTakenForThem)
{
    enum Via { Genitore, Collegamento };
    enum Prova { SalvoTutti, SalvoScelte, SalvoArchivi, RipristinoTutti, RipristinoScelte, RipristinoArchivi };
    const struct {
        const char* programma;
        Via via;
        Prova prova;
    } casi[] = {
        {"archivi", Genitore, SalvoTutti},      {"ARCHIVI", Collegamento, SalvoTutti},
        {"ARCHIVI", Genitore, SalvoScelte},     {"archivi", Collegamento, SalvoScelte},
        {"archivi", Genitore, SalvoArchivi},    {"ARCHIVI", Collegamento, SalvoArchivi},
        {"ARCHIVI", Genitore, RipristinoTutti}, {"archivi", Collegamento, RipristinoTutti},
        {"archivi", Genitore, RipristinoScelte}, {"ARCHIVI", Collegamento, RipristinoScelte},
        {"ARCHIVI", Genitore, RipristinoArchivi}, {"archivi", Collegamento, RipristinoArchivi},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.programma) + " via " + std::to_string(int(c.via)) + " run " +
                     std::to_string(int(c.prova)));
        test::NamedProgramFolder p(QLatin1String(c.programma));
        const QString programma = p.path();
        filoSchedeDiProva(programma);
        // The program's own working copies, as such a backup would have written them.
        ASSERT_TRUE(QFile::copy(p.folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), p.folder.file("DBEEPROM.MDB")));
        ASSERT_TRUE(QFile::copy(p.folder.file(QStringLiteral("ARCHIVI/ARCHDATI.MDB")), p.folder.file("DBDATI.MDB")));
        const QString scelta = p.parent(c.via == Collegamento);
        const auto prima = test::entriesUnder(p.folder.parent());

        const ProgramSettings& settings = p.settings;
        MessageBox& messaggi = p.messaggi;
        QTimer watchdog;
        watchdog.start(4000);
        QString stato;
        std::optional<EsitoArchivi> esito;
        switch (c.prova) {
        case SalvoTutti: {
            Salvat f(settings, messaggi, &watchdog, 3);
            f.NomeFileS()->setText(scelta);
            f.Salva_Click();
            stato = f.Segnalazione()->text();
            break;
        }
        case SalvoScelte: {
            SalvatP f(settings, messaggi, &watchdog, TabellaEEPROM);
            ASSERT_EQ(f.ElencoEsi()->count(), 2);
            f.ElencoEsi()->selectAll();
            f.NomeFileS()->setText(scelta);
            f.Salva_Click();
            stato = f.Segnalazione()->text();
            break;
        }
        case SalvoArchivi:
            esito = SalvoArchivio(programma, scelta, TabellaEEPROM, nullptr);
            break;
        case RipristinoTutti: {
            Ripri f(settings, messaggi, &watchdog, 3);
            f.ImpostoCartella(scelta);
            EXPECT_TRUE(test::untilAnswered(f.Lettore()));
            f.Ripristina_Click();
            stato = f.Segnalazione()->text();
            break;
        }
        case RipristinoScelte: {
            RipriP f(settings, messaggi, &watchdog, TabellaEEPROM);
            f.ImpostoCartella(scelta);
            EXPECT_TRUE(test::untilAnswered(f.Lettore()));
            // The program's own working copy listed as the backup's.
            ASSERT_EQ(f.ElencoEsi()->count(), 2);
            f.ElencoEsi()->selectAll();
            f.Ripristina_Click();
            stato = f.Segnalazione()->text();
            break;
        }
        case RipristinoArchivi:
            esito = RipristinoArchivio(programma, scelta, TabellaEEPROM, nullptr, {});
            break;
        }
        if (esito) {
            EXPECT_FALSE(esito->ok);
            EXPECT_FALSE(esito->ripristinato);
            EXPECT_TRUE(p.shown.isEmpty()) << p.shown.join('\n').toStdString();
        } else {
            EXPECT_EQ(p.shown, QStringList{settings.LeggoTesto("ERRORI", "CARTELLA_PROGRAMMA")});
            EXPECT_EQ(stato, QString());
            EXPECT_TRUE(watchdog.isActive());
        }
        EXPECT_EQ(test::entriesUnder(p.folder.parent()), prima);
    }
}

// A program folder of another name ("software") backs the archives up to its parent, and they
// come back from there.
TEST(ArchiveBackupBesideTheProgram, AProgramFolderOfAnotherNameBacksUpToItsParentAndRestoresFromThere)
{
    test::NamedProgramFolder p(QStringLiteral("software"));
    filoSchedeDiProva(p.path());
    QTimer watchdog;
    {
        Salvat f(p.settings, p.messaggi, &watchdog, 3);
        f.NomeFileS()->setText(p.parent(false));
        f.Salva_Click();
        EXPECT_EQ(f.Segnalazione()->text(), p.settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    }
    const QString copie = p.parent(false) + QStringLiteral("/ARCHIVI/");
    EXPECT_EQ(test::schedeIn(copie + QStringLiteral("DBEEPROM.MDB"), TabellaEEPROM).size(), 2);
    EXPECT_EQ(test::contenuto(copie + QStringLiteral("DIR_DATI/Fiat/Punto/D1.DAT")), "recording D1");

    const struct {
        int tipo;
        const char *marca, *modello, *file, *percorso, *contenuto;
    } schede[] = {
        {TabellaEEPROM, "Fiat", "Punto", "A1", "ARCHIVI/EEPROM/Fiat/Punto/A1.QVN", "image A1"},
        {TabellaEEPROM, "Opel", "Astra", "B2", "ARCHIVI/EEPROM/Opel/Astra/B2.QVN", "image B2"},
        {TabellaDATI, "Fiat", "Punto", "D1", "ARCHIVI/DIR_DATI/Fiat/Punto/D1.DAT", "recording D1"},
    };
    for (const auto& s : schede) {
        ArchiveConnection conn(p.folder.file(QStringLiteral("ARCHIVI/") + nomiArchivio(s.tipo).archivio));
        ASSERT_TRUE(conn.open());
        ASSERT_TRUE(CancelloScheda(conn, s.tipo, p.path(), QLatin1String(s.marca), QLatin1String(s.modello),
                                   QLatin1String(s.file)));
        ASSERT_FALSE(p.folder.exists(QLatin1String(s.percorso)));
    }
    {
        Ripri f(p.settings, p.messaggi, &watchdog, 3);
        f.ImpostoCartella(p.parent(true));
        EXPECT_TRUE(test::untilAnswered(f.Lettore()));
        f.Ripristina_Click();
        EXPECT_EQ(f.Segnalazione()->text(), p.settings.LeggoTesto("Ripri", "SEGNALAZIONE_2"));
    }
    EXPECT_EQ(test::schedeIn(p.folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM).size(), 2);
    EXPECT_EQ(test::schedeIn(p.folder.file(QStringLiteral("ARCHIVI/ARCHDATI.MDB")), TabellaDATI).size(), 1);
    for (const auto& s : schede)
        EXPECT_EQ(p.folder.read(QLatin1String(s.percorso)), s.contenuto);
    EXPECT_TRUE(p.shown.isEmpty()) << p.shown.join('\n').toStdString();
}

// One file under two paths that no text comparison finds alike (a hard link here; a second
// mount of the medium is the same to the file system): copying it onto itself changes nothing,
// and needs neither room nor a new file beside it.
TEST(CopioFile, OneFileUnderTwoPathsIsNotCopiedOntoItself)
{
    QTemporaryDir d;
    const QString da = d.filePath(QStringLiteral("A1.QVN"));
    const QString a = d.filePath(QStringLiteral("SECONDO/A1.QVN"));
    ASSERT_TRUE(QDir().mkpath(d.filePath(QStringLiteral("SECONDO"))));
    ASSERT_TRUE(QFile(da).open(QIODevice::WriteOnly));
    ASSERT_EQ(::link(QFile::encodeName(da).constData(), QFile::encodeName(a).constData()), 0);
    EXPECT_TRUE(SameEntry(da, a));
    EXPECT_TRUE(CopioFile(da, a).ok);
    // Still one file: nothing was put in the place of either path.
    EXPECT_TRUE(SameEntry(da, a));
    EXPECT_EQ(QDir(d.filePath(QStringLiteral("SECONDO"))).entryList(QDir::Files | QDir::Hidden), QStringList{"A1.QVN"});
}

// A medium that fails part way through a read (a stick pulled out, a bad sector): the copy is
// a failure of the medium, not a shorter file, and leaves nothing where it was going.
TEST(CopioFile, AReadThatFailsPartWayIsAFailureAndLeavesNothingBehind)
{
    QTemporaryDir d;
    const QString a = d.filePath(QStringLiteral("DBEEPROM.MDB"));
    // Its first bytes lie at an address the process has not mapped: reading them fails.
    const EsitoCopia esito = CopioFile(QStringLiteral("/proc/self/mem"), a);
    EXPECT_FALSE(esito.ok);
    EXPECT_EQ(esito.classe, ClasseErrore(EIO));
    EXPECT_TRUE(QDir(d.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

// A backup's files and index over an older backup, one of them unable to take its place (a
// folder stands there): every file the run had already replaced comes back, the older index
// with them, and nothing the run made is left on the medium.
TEST(CopieInAttesa, AFileThatCannotTakeItsPlacePutsTheOlderBackupBack)
{
    const QStringList nomi{QStringLiteral("A.S19"), QStringLiteral("B.S19"), QStringLiteral("C.S19"),
                           QStringLiteral("DBS19.MDB")};
    const auto scrivo = [](const QString& percorso, const QByteArray& dati) {
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(dati), dati.size());
    };
    for (int bloccato = -1; bloccato < nomi.size(); ++bloccato) {
        SCOPED_TRACE(bloccato < 0 ? std::string("none blocked") : nomi[bloccato].toStdString());
        QTemporaryDir da, supporto;
        for (int i = 0; i < nomi.size(); ++i) {
            ASSERT_NO_FATAL_FAILURE(scrivo(da.filePath(nomi[i]), "new " + nomi[i].toLatin1()));
            if (i == bloccato)
                ASSERT_TRUE(QDir(supporto.path()).mkpath(nomi[i] + QStringLiteral("/x")));
            else
                ASSERT_NO_FATAL_FAILURE(scrivo(supporto.filePath(nomi[i]), "old " + nomi[i].toLatin1()));
        }
        EsitoCopia esito;
        {
            const PresaCartella presa(supporto.path(), MediumClaim::Kind::Exclusive);
            CopieInAttesa copie(presa);
            for (const QString& n : nomi.first(3))
                ASSERT_TRUE(copie.Aggiungo(da.filePath(n), supporto.filePath(n), esito));
            ASSERT_TRUE(copie.AggiungoIndice(da.filePath(nomi.last()), supporto.filePath(nomi.last()), esito));
            esito = copie.Sostituisco();
        }
        EXPECT_EQ(esito.ok, bloccato < 0);
        for (int i = 0; i < nomi.size(); ++i) {
            if (i != bloccato) {
                EXPECT_EQ(test::contenuto(supporto.filePath(nomi[i])),
                          (bloccato < 0 ? "new " : "old ") + nomi[i].toLatin1());
            }
        }
        EXPECT_EQ(QDir(supporto.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                  nomi.size() - (bloccato < 0 ? 0 : 1));
    }
}

// A file and an index, new in `da` and older on the medium.
void vecchioENuovo(const QTemporaryDir& da, const QTemporaryDir& supporto, const QStringList& nomi)
{
    for (const QString& n : nomi) {
        for (const auto& [cartella, dati] : {std::pair{&da, "new "}, std::pair{&supporto, "old "}}) {
            QFile f(cartella->filePath(n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(dati + n.toLatin1());
        }
    }
}

// A run's own copy taken away while the run goes on (something else working in the folder): the
// run fails with a class of its own, and the medium keeps the older file and index. The older
// file set aside never takes the name the copy held, so the last rename cannot put it back in
// place as the new one.
TEST(CopieInAttesa, ACopyGoneFromUnderItsRunFailsItAndKeepsTheOlderBackup)
{
    QTemporaryDir da, supporto;
    const QStringList nomi{QStringLiteral("A.S19"), QStringLiteral("DBS19.MDB")};
    ASSERT_NO_FATAL_FAILURE(vecchioENuovo(da, supporto, nomi));
    EsitoCopia esito;
    {
        const PresaCartella presa(supporto.path(), MediumClaim::Kind::Exclusive);
        CopieInAttesa copie(presa);
        ASSERT_TRUE(copie.Aggiungo(da.filePath(nomi[0]), supporto.filePath(nomi[0]), esito));
        ASSERT_TRUE(copie.AggiungoIndice(da.filePath(nomi[1]), supporto.filePath(nomi[1]), esito));
        RemovePartCopies(supporto.path(), false, [](const QString& f) { return f == QLatin1String("A.S19"); });
        esito = copie.Sostituisco();
    }
    EXPECT_FALSE(esito.ok);
    EXPECT_EQ(esito.classe, ClasseCopiaSparita);
    EXPECT_TRUE(esito.tenuti.isEmpty());
    for (const QString& n : nomi)
        EXPECT_EQ(test::contenuto(supporto.filePath(n)), "old " + n.toLatin1());
    EXPECT_EQ(QDir(supporto.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), nomi);
}

// The run's claim taken while it copied: cleared by hand, leaving no claim, or taken over by
// another computer's run. The run fails before anything of the older backup moves, removes its
// copies, names the run that holds the folder now (never offered for clearing) and leaves that
// run's claim where it is.
TEST(CopieInAttesa, AClaimTakenWhileTheRunCopiedFailsItWithNothingChanged)
{
    for (const bool ripreso : {false, true}) {
        SCOPED_TRACE(ripreso ? "taken over by another computer's run" : "cleared by hand");
        QTemporaryDir da, supporto;
        const QStringList nomi{QStringLiteral("A.S19"), QStringLiteral("DBS19.MDB")};
        ASSERT_NO_FATAL_FAILURE(vecchioENuovo(da, supporto, nomi));
        const QString claim = supporto.filePath(QLatin1String(MediumClaimName));
        EsitoCopia esito;
        {
            const PresaCartella presa(supporto.path(), MediumClaim::Kind::Exclusive);
            ASSERT_TRUE(presa.consente());
            CopieInAttesa copie(presa);
            ASSERT_TRUE(copie.Aggiungo(da.filePath(nomi[0]), supporto.filePath(nomi[0]), esito));
            ASSERT_TRUE(copie.AggiungoIndice(da.filePath(nomi[1]), supporto.filePath(nomi[1]), esito));
            ASSERT_TRUE(QFile::remove(claim));
            if (ripreso) {
                ASSERT_TRUE(test::writeFile(claim, test::HandClaim{}.text()));
            }
            esito = copie.Sostituisco();
        }
        EXPECT_FALSE(esito.ok);
        EXPECT_EQ(esito.classe, ClassePresaPersa);
        ASSERT_EQ(esito.occupante.has_value(), ripreso);
        if (ripreso) {
            EXPECT_TRUE(esito.occupante->subentrato);
            EXPECT_EQ(esito.occupante->cartella, supporto.path());
            EXPECT_EQ(esito.occupante->chi.computer, QStringLiteral("OFFICE-PC"));
            EXPECT_EQ(test::contenuto(claim), test::HandClaim{}.text());
        }
        for (const QString& n : nomi)
            EXPECT_EQ(test::contenuto(supporto.filePath(n)), "old " + n.toLatin1());
        QStringList restano = nomi;
        if (ripreso)
            restano.prepend(QLatin1String(MediumClaimName));
        EXPECT_EQ(QDir(supporto.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), restano);
    }
}

// Two runs copying the same files beside them (another installation's, on a medium that keeps no
// claim): each run's names carry its own token, so the run puts only its own copies in place and
// removes only its own, whatever the other's copies are.
TEST(CopieInAttesa, AnotherRunsCopiesBesideItsOwnAreNeitherPutInPlaceNorRemoved)
{
    QTemporaryDir da, altro, supporto;
    const QStringList nomi{QStringLiteral("A.S19"), QStringLiteral("DBS19.MDB")};
    ASSERT_NO_FATAL_FAILURE(vecchioENuovo(da, supporto, nomi));
    for (const QString& n : nomi) {
        QFile f(altro.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("other installation's " + n.toLatin1());
    }
    EsitoCopia esito, suo;
    // The other run's claim is on a folder of its own: the medium kept none between the two.
    const PresaCartella presaAltra(altro.path(), MediumClaim::Kind::Exclusive);
    CopieInAttesa altra(presaAltra);
    {
        const PresaCartella presa(supporto.path(), MediumClaim::Kind::Exclusive);
        CopieInAttesa copie(presa);
        ASSERT_TRUE(copie.Aggiungo(da.filePath(nomi[0]), supporto.filePath(nomi[0]), esito));
        ASSERT_TRUE(altra.Aggiungo(altro.filePath(nomi[0]), supporto.filePath(nomi[0]), suo));
        ASSERT_TRUE(altra.AggiungoIndice(altro.filePath(nomi[1]), supporto.filePath(nomi[1]), suo));
        ASSERT_TRUE(copie.AggiungoIndice(da.filePath(nomi[1]), supporto.filePath(nomi[1]), esito));
        esito = copie.Sostituisco();
    }
    EXPECT_TRUE(esito.ok);
    for (const QString& n : nomi)
        EXPECT_EQ(test::contenuto(supporto.filePath(n)), "new " + n.toLatin1());
    // The other run's copies are where it made them, each holding what it wrote.
    const QStringList rimaste =
        QDir(supporto.path()).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(rimaste.size(), 2);
    for (const QString& r : rimaste) {
        EXPECT_TRUE(test::contenuto(supporto.filePath(r)).startsWith("other installation's ")) << r.toStdString();
        EXPECT_TRUE(nomi.contains(PartCopyTarget(r))) << r.toStdString();
    }
}

TEST_F(ArchiveBackup, AFailedBackupKeepsTheOlderOne)
{
    ASSERT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    const QByteArray vecchio = test::contenuto(chiavetta.filePath(QStringLiteral("ARCHIVI/DBEEPROM.MDB")));
    // A file where a card's folder must go: the second backup cannot complete.
    QDir(chiavetta.filePath(QStringLiteral("ARCHIVI/EEPROM/Opel"))).removeRecursively();
    QFile blocco(chiavetta.filePath(QStringLiteral("ARCHIVI/EEPROM/Opel")));
    ASSERT_TRUE(blocco.open(QIODevice::WriteOnly));
    blocco.close();
    test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Alfa"), QStringLiteral("147"), QStringLiteral("C3"), "c");

    EXPECT_NE(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    EXPECT_EQ(test::contenuto(chiavetta.filePath(QStringLiteral("ARCHIVI/DBEEPROM.MDB"))), vecchio);
    EXPECT_FALSE(QFileInfo::exists(chiavetta.filePath(QStringLiteral("ARCHIVI/DBEEPROM.NEW"))));
}

// A card's file that cannot take its place on the medium (a folder of its name there): the
// backup fails and the older one stays, rather than a backup of a card without its file.
TEST_F(ArchiveBackup, ACardFileThatCannotBeWrittenFailsTheBackup)
{
    ASSERT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    const QByteArray vecchio = test::contenuto(chiavetta.filePath(QStringLiteral("ARCHIVI/DBEEPROM.MDB")));
    const QString astra = chiavetta.filePath(QStringLiteral("ARCHIVI/EEPROM/Opel/Astra"));
    ASSERT_TRUE(QFile::remove(astra + QStringLiteral("/B2.QVN")));
    ASSERT_TRUE(QDir(astra).mkpath(QStringLiteral("B2.QVN/x")));
    test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Alfa"), QStringLiteral("147"), QStringLiteral("C3"), "c");

    EXPECT_NE(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    EXPECT_EQ(test::contenuto(chiavetta.filePath(QStringLiteral("ARCHIVI/DBEEPROM.MDB"))), vecchio);
    EXPECT_FALSE(QFileInfo::exists(chiavetta.filePath(QStringLiteral("ARCHIVI/DBEEPROM.NEW"))));
    EXPECT_TRUE(QDir(astra).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "a part copy left behind";
}

// A card that cannot be put in place (a file where its brand's folder goes) ends the restore
// there, said as failed (the reason named): the cards after it are not tried on a disk that
// refuses them.
TEST_F(ArchiveBackup, ACardThatCannotBeRestoredEndsTheRestoreThere)
{
    ASSERT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    test::TempProgramFolder nuovo;
    nuovo.write(QStringLiteral("ARCHIVI/EEPROM/Fiat"), "x");
    const QString testo = ripristino(nuovo.path(), chiavetta.path(), TabellaEEPROM);
    EXPECT_NE(testo, settings.LeggoTesto("Ripri", "SEGNALAZIONE_2"));
    EXPECT_TRUE(test::schedeIn(nuovo.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM).isEmpty());
    EXPECT_FALSE(nuovo.exists(QStringLiteral("ARCHIVI/EEPROM/Opel")));
}

// The new database a backup that was cut off left beside the old one: the next backup starts
// its own afresh, so none of that attempt's cards come back with it.
TEST_F(ArchiveBackup, ADatabaseLeftByAnInterruptedBackupAddsNoCardToTheNextOne)
{
    test::filoScheda(chiavetta.path(), TabellaEEPROM, QStringLiteral("Lancia"), QStringLiteral("Delta"),
                     QStringLiteral("G7"), {}, {}, QStringLiteral("DBEEPROM.NEW"));
    ASSERT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    EXPECT_EQ(test::schedeIn(chiavetta.filePath(QStringLiteral("ARCHIVI/DBEEPROM.MDB")), TabellaEEPROM).size(), 2);
}

// Backups killed part way leave their part copies on the medium, hidden: two such left tens of
// megabytes there, and every later backup failed on the full medium. The next backup, of the
// cards or of the base maps, removes first those of the files it writes, and nothing else.
TEST_F(ArchiveBackup, ABackupRemovesThePartCopiesAKilledOneLeftAndNothingElse)
{
    folder.write(QStringLiteral("MAPPE_CILINDRATE/BASE1.QVB"), "'base map");
    ASSERT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    ASSERT_TRUE(SalvoMappe(programma(), chiavetta.path(), {QStringLiteral("BASE1")}).ok);
    const struct {
        const char* file;
        bool goes;
    } cases[] = {
        {"ARCHIVI/.DBEEPROM.MDB.0.part", true},
        {"ARCHIVI/.dbdati.mdb.3.part", true},
        {"ARCHIVI/EEPROM/Fiat/Punto/.A1.QVN.0.part", true},
        {"ARCHIVI/EEPROM/Opel/Astra/.B2.QVN.12.part", true},
        {"ARCHIVI/DIR_DATI/Fiat/Punto/.D0001.DAT.1.part", true}, // of a card deleted since
        {"MAPPE_CILINDRATE/.BASE2.QVB.0.part", true},
        // Named by their run, as this version names them.
        {"ARCHIVI/.DBEEPROM.MDB.0.tvxk3xq9z2a8wqe.part", true},
        {"ARCHIVI/EEPROM/Fiat/Punto/.A1.QVN.1.tvx0a1b2c3d4e5f.part", true},
        {"MAPPE_CILINDRATE/.BASE2.QVB.0.tvxk3xq9z2a8wqe.part", true},
        // Not the name of a part copy, not of a file the backup writes, or not where it writes.
        {"ARCHIVI/EEPROM/Fiat/Punto/.A1.QVN.part", false},
        {"ARCHIVI/EEPROM/Fiat/Punto/.A1.QVN.x.part", false},
        {"ARCHIVI/EEPROM/Fiat/Punto/.A1.QVN.0.tvxK3XQ9Z2A8WQE.part", false},
        {"ARCHIVI/EEPROM/Fiat/Punto/.A1.QVN.tvxk3xq9z2a8wqe.part", false},
        {"ARCHIVI/EEPROM/Fiat/Punto/A1.QVN.0.part", false},
        {"ARCHIVI/EEPROM/Fiat/Punto/.notes.txt.0.part", false},
        {"ARCHIVI/DIR_DATI/Fiat/Punto/.A1.QVN.0.part", false},
        {"ARCHIVI/.ARCHIVIO.MDB.0.part", false},
        {"MAPPE_CILINDRATE/.notes.txt.0.part", false},
        {".A1.QVN.0.part", false},
        {"OTHER/.DBEEPROM.MDB.0.part", false},
    };
    const auto lascio = [&] {
        for (const auto& c : cases) {
            const QString f = chiavetta.filePath(QLatin1String(c.file));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(f).absolutePath()));
            QFile parte(f);
            ASSERT_TRUE(parte.open(QIODevice::WriteOnly));
            parte.write(QByteArray(64 * 1024, 'p'));
        }
    };

    // A backup of one kind finds what a killed backup of the other kind left too: that one's
    // part copies would otherwise hold the room this one needs.
    for (const int tipo : {int(TabellaEEPROM), int(TabellaDATI), 3}) {
        SCOPED_TRACE(tipo);
        lascio();
        EXPECT_EQ(salvo(chiavetta.path(), tipo), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
        EXPECT_TRUE(SalvoMappe(programma(), chiavetta.path(), {QStringLiteral("BASE1")}).ok);
        for (const auto& c : cases)
            EXPECT_EQ(QFileInfo::exists(chiavetta.filePath(QLatin1String(c.file))), !c.goes) << c.file;
        for (const QString& f : fileSchede())
            EXPECT_EQ(test::contenuto(chiavetta.filePath(f)), folder.read(f)) << f.toStdString();
        EXPECT_EQ(test::contenuto(chiavetta.filePath(QStringLiteral("MAPPE_CILINDRATE/BASE1.QVB"))), "'base map");
    }

    // A backup of both that stops in its first pass (the medium full) has cleared the second
    // pass's part copies as well: they are what filled it.
    test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Alfa"), QStringLiteral("147"), QStringLiteral("C3"),
                     QByteArray(96 * 1024, 'c'));
    lascio();
    {
        // Room for the backup's database and the small images, not for the large one.
        test::FullDisk disco(48 * 1024);
        EXPECT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("ERRORI", "ERRORE_5"));
    }
    for (const auto& c : cases) {
        if (QLatin1String(c.file).startsWith(QLatin1String("ARCHIVI"))) {
            EXPECT_EQ(QFileInfo::exists(chiavetta.filePath(QLatin1String(c.file))), !c.goes) << c.file;
        }
    }
    // Nor is the folder the database was built in left behind.
    const QFileInfo prefisso(BackupBuildFolderPrefix(programma()));
    EXPECT_TRUE(prefisso.dir().entryList({prefisso.fileName() + QLatin1Char('*')}, QDir::AllEntries).isEmpty());
}

TEST_F(ArchiveBackup, ACardNamingAPathOutsideTheArchiveIsSkippedAndReported)
{
    ASSERT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    // A crafted backup: a card whose model climbs out of the archive, with a file where it points.
    test::filoScheda(chiavetta.path(), TabellaEEPROM, QStringLiteral("Fiat"), QStringLiteral("../../x"),
                     QStringLiteral("Z"), {}, {}, QStringLiteral("DBEEPROM.MDB"));
    QDir(chiavetta.path()).mkpath(QStringLiteral("ARCHIVI/x"));
    QFile(chiavetta.filePath(QStringLiteral("ARCHIVI/x/Z.QVN"))).open(QIODevice::WriteOnly);

    test::TempProgramFolder nuovo;
    const QString testo = ripristino(nuovo.path(), chiavetta.path(), 1);
    EXPECT_TRUE(testo.startsWith(settings.LeggoTesto("Ripri", "SEGNALAZIONE_2")));
    EXPECT_TRUE(testo.contains(QStringLiteral("Fiat ../../x Z")));
    EXPECT_EQ(test::schedeIn(nuovo.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM).size(), 2);
    EXPECT_FALSE(nuovo.exists(QStringLiteral("ARCHIVI/x")));
}

// A backup database written by something else: a card whose year is longer than the archive
// keeps is left out and reported, and the cards after it are restored all the same.
TEST_F(ArchiveBackup, ACardWithAFieldTooLongIsSkippedAndReported)
{
    ASSERT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    {
        ArchiveConnection c(chiavetta.filePath(QStringLiteral("ARCHIVI/DBEEPROM.MDB")));
        ASSERT_TRUE(c.open());
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO EEPROM (MARCA, MODELLO, ANNO, FILE, TIPOEE) VALUES "
                                          "('Alfa', '147', '2004/05', 'C3', '0'), ('Seat', 'Ibiza', '2006', 'E5', '0')")));
    }
    for (const char* f : {"ARCHIVI/EEPROM/Alfa/147/C3.QVN", "ARCHIVI/EEPROM/Seat/Ibiza/E5.QVN"}) {
        QDir(chiavetta.path()).mkpath(QFileInfo(QLatin1String(f)).path());
        QFile(chiavetta.filePath(QLatin1String(f))).open(QIODevice::WriteOnly);
    }

    test::TempProgramFolder nuovo;
    const QString testo = ripristino(nuovo.path(), chiavetta.path(), 1);
    EXPECT_TRUE(testo.startsWith(settings.LeggoTesto("Ripri", "SEGNALAZIONE_2"))) << qPrintable(testo);
    EXPECT_TRUE(testo.contains(QStringLiteral("Alfa 147 C3")));
    EXPECT_EQ(test::schedeIn(nuovo.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM).size(), 3);
    EXPECT_TRUE(nuovo.exists(QStringLiteral("ARCHIVI/EEPROM/Seat/Ibiza/E5.QVN")));
    EXPECT_FALSE(nuovo.exists(QStringLiteral("ARCHIVI/EEPROM/Alfa")));
}

// A card whose file is missing, or has a folder or a FIFO in its place, is named as left out by
// the backup, which copies the cards beside it: its record alone would restore nothing. The
// FIFO is never opened: it would hold the backup for ever.
TEST_F(ArchiveBackup, ACardWithoutItsFileIsNamedAsLeftOutByTheBackup)
{
    const QString a1 = folder.file(QStringLiteral("ARCHIVI/EEPROM/Fiat/Punto/A1.QVN"));
    const std::pair<const char*, std::function<void()>> casi[] = {
        {"no file", [] {}},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(a1)); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(a1).constData(), 0600), 0); }},
    };
    for (const auto& [caso, metto] : casi) {
        SCOPED_TRACE(caso);
        QDir().rmdir(a1);
        QFile::remove(a1);
        metto();
        QTemporaryDir supporto;
        const QString testo = salvo(supporto.path(), TabellaEEPROM);
        EXPECT_EQ(testo, settings.LeggoTesto("Salvat", "SEGNALAZIONE_2") + u'\n' +
                             settings.LeggoTesto("ERRORI", "SCHEDE_RIFIUTATE") + QStringLiteral(" Fiat Punto A1"));
        const QList<SchedaVeicolo> salvate =
            test::schedeIn(supporto.filePath(QStringLiteral("ARCHIVI/DBEEPROM.MDB")), TabellaEEPROM);
        ASSERT_EQ(salvate.size(), 1);
        EXPECT_EQ(salvate[0].FILE, "B2");
        EXPECT_EQ(test::contenuto(supporto.filePath(QStringLiteral("ARCHIVI/EEPROM/Opel/Astra/B2.QVN"))), "image B2");
        EXPECT_FALSE(QFileInfo::exists(supporto.filePath(QStringLiteral("ARCHIVI/EEPROM/Fiat/Punto/A1.QVN"))));
    }
}

// A backup over a private one (its files 0600) never opens what it writes to others: caught at
// its read of a card's file, every file it has made on the medium so far has the rights of the
// one it replaces, and keeps them.
TEST_F(ArchiveBackup, ABackupOverAPrivateOneStaysPrivateWhileItIsWritten)
{
    ASSERT_TRUE(SalvoArchivio(programma(), chiavetta.path(), TabellaEEPROM, nullptr).ok);
    test::makePrivate(chiavetta.path());
    const QStringList privati = test::rightsUnder(chiavetta.path());
    test::HeldRead lettura(folder.file(QStringLiteral("ARCHIVI/EEPROM/Opel/Astra/B2.QVN")));
    if (!lettura.ready())
        GTEST_SKIP() << "no held read here";
    EsitoArchivi esito;
    esito.ok = false;
    const auto durante = test::rightsWhileHeld(lettura, chiavetta.path(), [&] {
        esito = SalvoArchivio(programma(), chiavetta.path(), TabellaEEPROM, nullptr);
    });
    ASSERT_TRUE(durante) << "the backup never read B2's file";
    // The run's claim on the folder holds nothing of the backup: every account reads it, to
    // tell whose run holds the folder.
    for (const QString& visto : *durante) {
        if (QFileInfo(visto.section(u' ', 0, 0)).fileName() != QLatin1String(MediumClaimName)) {
            EXPECT_TRUE(visto.endsWith(" 600")) << visto.toStdString();
        }
    }
    EXPECT_TRUE(esito.ok);
    EXPECT_EQ(test::rightsUnder(chiavetta.path()), privati);
}

TEST_F(ArchiveBackup, TheExistingEntryDialogAnswers)
{
    SchedaVeicolo s;
    s.MARCA = QStringLiteral("Fiat");
    s.MODELLO = QStringLiteral("Punto");
    s.FILE = QStringLiteral("A1");
    const auto usato = [](const QString& f) { return f.compare(QLatin1String("A1"), Qt::CaseInsensitive) == 0; };
    using Passo = std::function<void(AltroF*)>;
    const auto clic = [](const char* nome) {
        return Passo([nome](AltroF* d) { d->findChild<QPushButton*>(QString::fromLatin1(nome))->click(); });
    };
    const auto scrivo = [](const char* testo) {
        return Passo([testo](AltroF* d) { d->Inf_Scheda(6)->setText(QString::fromLatin1(testo)); });
    };
    // The keys as the installer presses them, into the box that has the focus.
    const auto tasto = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return Passo([k, m](AltroF* d) {
            QWidget* w = QApplication::focusWidget();
            QTest::keyClick(w && d->isAncestorOf(w) ? w : d, k, m);
        });
    };
    struct Caso {
        const char* nome;
        QList<Passo> passi;
        int risposta;
        const char* file;
        int beep;
    };
    const Caso casi[] = {
        {"yes", {clic("TastoYes")}, 6, "A1", 0},
        {"no", {clic("TastoNo")}, 7, "A1", 0},
        {"frame", {[](AltroF* d) { d->close(); }}, 7, "A1", 0},
        {"rename cancel yes", {clic("TastoRinomina"), scrivo("Q"), clic("TastoCancel"), clic("TastoYes")}, 6, "A1", 0},
        // A key acts only while its button is shown, and only without Shift, Ctrl or Alt.
        {"keys F4 hidden, F8, Esc, F2",
         {tasto(Qt::Key_F4), tasto(Qt::Key_F8), scrivo("Q"), tasto(Qt::Key_Escape), tasto(Qt::Key_F2)}, 6, "A1", 0},
        {"keys Esc and Shift+F6 in the question",
         {tasto(Qt::Key_Escape), tasto(Qt::Key_F6, Qt::ShiftModifier), tasto(Qt::Key_F2)}, 6, "A1", 0},
        {"keys F8, F2 and F6 hidden, F4",
         {tasto(Qt::Key_F8), tasto(Qt::Key_F2), tasto(Qt::Key_F6), scrivo("c5"), tasto(Qt::Key_F4)}, 1, "c5", 0},
        {"taken, bad, then fresh",
         {clic("TastoRinomina"), clic("TastoConferma"), scrivo("A:1"), clic("TastoConferma"), scrivo("b7"),
          clic("TastoConferma")},
         1, "b7", 2},
    };
    for (const Caso& c : casi) {
        SchedaVeicolo scheda = s;
        QString file = s.FILE;
        ScopedBeepCounter beep;
        test::onNextModal([&c](QWidget* w) {
            auto* d = qobject_cast<AltroF*>(w);
            ASSERT_NE(d, nullptr);
            for (const Passo& p : c.passi)
                if (d->isVisible())
                    p(d);
            if (d->isVisible())
                d->close();
        });
        EXPECT_EQ(ChiedoAltroFile(settings, scheda, file, usato, nullptr), c.risposta) << c.nome;
        EXPECT_EQ(file, QString::fromLatin1(c.file)) << c.nome;
        EXPECT_EQ(beep.count(), c.beep) << c.nome;
    }
}

// The archive of a busy workshop: every card of a generated archive goes into the backup and
// comes back with its file, and only the cards the archive still holds are asked about.
TEST_F(ArchiveBackup, AGeneratedArchiveOfManyCardsGoesAndComesBackWhole)
{
    constexpr int Schede = 400;
    const auto chiave = [](int i) {
        return std::array<QString, 3>{QStringLiteral("Brand%1").arg(i % 23), QStringLiteral("Model %1").arg(i % 97),
                                      QStringLiteral("G%1").arg(i)};
    };
    const auto immagine = [](int i) { return QByteArray("image ") + QByteArray::number(i); };
    {
        ArchiveConnection c(folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")));
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(c.db().transaction());
        TabellaSchede tabella(c, TabellaEEPROM);
        for (int i = 0; i < Schede; ++i) {
            const auto [marca, modello, file] = chiave(i);
            SchedaVeicolo s;
            s.MARCA = marca;
            s.MODELLO = modello;
            s.FILE = file;
            s.NOTE = QString(280, u'n') + QString::number(i);
            ASSERT_TRUE(tabella.salvo(s));
            folder.write(QStringLiteral("ARCHIVI/EEPROM/%1/%2/%3.QVN").arg(marca, modello, file), immagine(i));
        }
        ASSERT_TRUE(c.db().commit());
    }
    ASSERT_TRUE(SalvoArchivio(programma(), chiavetta.path(), TabellaEEPROM, nullptr).ok);
    EXPECT_EQ(test::schedeIn(chiavetta.filePath(QStringLiteral("ARCHIVI/DBEEPROM.MDB")), TabellaEEPROM).size(),
              Schede + 2);

    // A program that already holds every 100th card (and the two of the fixture).
    test::TempProgramFolder nuovo;
    for (int i = 0; i < Schede; i += 100) {
        const auto [marca, modello, file] = chiave(i);
        test::filoScheda(nuovo.path(), TabellaEEPROM, marca, modello + QStringLiteral("  "), file.toLower(), "kept");
    }
    QStringList chiesti;
    AgganciRipristino agganci;
    agganci.ChiedoAltroFile = [&](SchedaVeicolo& s, QString&, const std::function<bool(const QString&)>&) {
        chiesti << s.FILE;
        return int(AltroF::Salto);
    };
    const EsitoArchivi esito = RipristinoArchivio(nuovo.path(), chiavetta.path(), TabellaEEPROM, nullptr, agganci);
    EXPECT_TRUE(esito.ok);
    chiesti.sort();
    EXPECT_EQ(chiesti, (QStringList{"G0", "G100", "G200", "G300"}));
    const auto schede = test::schedeIn(nuovo.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM);
    EXPECT_EQ(schede.size(), Schede + 2);
    for (int i = 0; i < Schede; ++i) {
        const auto [marca, modello, file] = chiave(i);
        const QString percorso = QStringLiteral("ARCHIVI/EEPROM/%1/%2/%3.QVN").arg(marca, modello, file);
        if (i % 100 == 0)
            continue; // skipped: the card and its file stay as the program had them
        ASSERT_EQ(nuovo.read(percorso), immagine(i)) << percorso.toStdString();
    }
    for (const SchedaVeicolo& s : schede) {
        if (s.FILE.startsWith(u'G')) {
            EXPECT_EQ(s.NOTE, s.FILE.mid(1).toInt() % 100 == 0 ? QStringLiteral("note ") + s.FILE.toLower()
                                                                : QString(280, u'n') + s.FILE.mid(1));
        }
    }
}

} // namespace

// A copy the disk cannot hold is the failure of a full disk, and its part file goes with it:
// the toolkit will not remove a file whose close could not write the rest.
TEST(CopioFile, ACopyTheDiskCannotHoldIsAFullDiskAndLeavesNoPartFile)
{
    QTemporaryDir d;
    const QString da = d.filePath(QStringLiteral("A1.QVN"));
    {
        QFile f(da);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(10000, 'x'));
    }
    EsitoCopia esito;
    {
        test::FullDisk disco(4000);
        esito = CopioFile(da, d.filePath(QStringLiteral("X.QVN")));
    }
    EXPECT_FALSE(esito.ok);
    EXPECT_EQ(esito.classe, 0);
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"A1.QVN"});
}

namespace {

// Every file under cartella (hidden ones too) with its content.
std::map<QString, QByteArray> fileIn(const QString& cartella)
{
    std::map<QString, QByteArray> file;
    QDirIterator it(cartella, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        file[f.mid(cartella.size() + 1)] = test::contenuto(f);
    }
    return file;
}

void permessiCartelle(const QString& cartella, QFileDevice::Permissions permessi)
{
    QDirIterator it(cartella, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList cartelle{cartella};
    while (it.hasNext())
        cartelle << it.next();
    for (const QString& c : cartelle)
        QFile::setPermissions(c, permessi);
}

} // namespace

// A medium that refuses a backup (write-protected, or without room for it) is named as the
// cause, and the backup already on it stays whole: the new one is built beside it and takes its
// place only once complete, leaving nothing of itself behind.
TEST_F(ArchiveBackup, AMediumThatRefusesTheBackupSaysWhyAndKeepsTheOlderOneWhole)
{
    struct Caso {
        const char* nome;
        const char* testo;
        std::function<QString(const QString&)> salvoSu;
    };
    const auto tutto = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const Caso casi[] = {
        {"write-protected", "ERRORE_8",
         [&](const QString& cartella) {
             permessiCartelle(cartella, QFile::ReadOwner | QFile::ExeOwner);
             QString testo;
             {
                 test::ObeyFileRights obbedisco;
                 testo = salvo(cartella);
             }
             permessiCartelle(cartella, tutto);
             return testo;
         }},
        {"full", "ERRORE_5",
         [&](const QString& cartella) {
             // Room for the backup's database and the small images, not for the large one.
             test::FullDisk disco(48 * 1024);
             return salvo(cartella);
         }},
    };
    test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Alfa"), QStringLiteral("147"), QStringLiteral("C3"),
                     QByteArray(96 * 1024, 'c'));
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir supporto;
        folder.write(QStringLiteral("ARCHIVI/EEPROM/Fiat/Punto/A1.QVN"), "image A1");
        ASSERT_EQ(salvo(supporto.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
        const auto prima = fileIn(supporto.path());
        folder.write(QStringLiteral("ARCHIVI/EEPROM/Fiat/Punto/A1.QVN"), "image A1, changed since");

        EXPECT_EQ(caso.salvoSu(supporto.path()), settings.LeggoTesto("ERRORI", caso.testo));
        EXPECT_EQ(fileIn(supporto.path()), prima);
    }
}

// The stick pulled out part way through a restore: the run fails as a device gone and counts
// the cards it could not bring back; the archive holds only whole cards, each restored one with
// its file; the recordings' backup, gone with the stick, is a failure too, not "nothing to
// restore".
TEST_F(ArchiveBackup, AMediumPulledOutMidwayFailsTheRestoreAndCountsTheCardsNotRestored)
{
    for (int i = 0; i < 6; ++i) {
        test::filoScheda(programma(), TabellaEEPROM, QStringLiteral("Seat"), QStringLiteral("Ibiza"),
                         QStringLiteral("S%1").arg(i), "image S" + QByteArray::number(i));
    }
    ASSERT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    QTemporaryDir altrove;
    const QString estratta = altrove.filePath(QStringLiteral("stick"));
    test::TempProgramFolder nuovo;
    int mostrate = 0;
    AgganciRipristino agganci;
    agganci.MostroScheda = [&](const SchedaVeicolo&) {
        if (++mostrate == 3) {
            ASSERT_TRUE(QDir().rename(chiavetta.path(), estratta));
        }
    };
    const EsitoArchivi esito = RipristinoArchivio(nuovo.path(), chiavetta.path(), TabellaEEPROM, nullptr, agganci);
    EXPECT_FALSE(esito.ok);
    EXPECT_EQ(esito.classe, ClasseErrore(ENODEV));
    EXPECT_EQ(esito.nonRipristinate, 6);
    const auto schede = test::schedeIn(nuovo.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM);
    EXPECT_EQ(schede.size(), 2);
    for (const SchedaVeicolo& s : schede) {
        const QString f = QStringLiteral("ARCHIVI/EEPROM/%1/%2/%3.QVN").arg(s.MARCA, s.MODELLO, s.FILE);
        EXPECT_EQ(nuovo.read(f), folder.read(f)) << f.toStdString();
    }
    EXPECT_FALSE(nuovo.exists(QStringLiteral("DBEEPROM.MDB")));

    const EsitoArchivi dati = RipristinoArchivio(nuovo.path(), chiavetta.path(), TabellaDATI, nullptr, {});
    EXPECT_FALSE(dati.ok);
    EXPECT_EQ(dati.classe, ClasseErrore(ENODEV));
    ASSERT_TRUE(QDir().rename(estratta, chiavetta.path()));

    // Both archives: the stick pulled out in the EEPROM pass (as the first card already in the
    // archive is asked about) stops the run, and the recordings the data pass never tried are
    // counted among the cards not restored with the EEPROM cards after it.
    for (int i = 2; i <= 4; ++i) {
        test::filoScheda(programma(), TabellaDATI, QStringLiteral("Seat"), QStringLiteral("Ibiza"),
                         QStringLiteral("D%1").arg(i), "recording");
    }
    ASSERT_EQ(salvo(chiavetta.path()), settings.LeggoTesto("Salvat", "SEGNALAZIONE_2"));
    test::TempProgramFolder officina;
    for (const SchedaVeicolo& s : test::schedeIn(folder.file(QStringLiteral("ARCHIVI/ARCHIVIO.MDB")), TabellaEEPROM))
        test::filoScheda(officina.path(), TabellaEEPROM, s.MARCA, s.MODELLO, s.FILE, "kept");
    test::onNextModal([&](QWidget* w) {
        EXPECT_TRUE(QDir().rename(chiavetta.path(), estratta));
        w->close();
    });
    EXPECT_EQ(ripristino(officina.path(), chiavetta.path()),
              settings.LeggoTesto("ERRORI", "ERRORE_7") + QLatin1Char('\n') +
                  settings.LeggoTesto("ERRORI", "SCHEDE_NON_RIPRISTINATE").arg(7 + 4));
    EXPECT_TRUE(test::schedeIn(officina.file(QStringLiteral("ARCHIVI/ARCHDATI.MDB")), TabellaDATI).isEmpty());
    QDir().rename(estratta, chiavetta.path());
}

} // namespace torvex
