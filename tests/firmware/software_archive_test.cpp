// The software archive: backing up chosen entries with their firmware files, updating an
// archive from such a backup (asking before an entry is replaced), and deleting entries.
#include "firmware/ArchivioS19.h"
#include "firmware/FinestreS19.h"
#include "firmware/SoftwareDb.h"

#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "support/FileRights.h"
#include "support/FullDisk.h"
#include "support/NamedProgramFolder.h"
#include "support/ProgramFolder.h"
#include "support/FolderReading.h"
#include "support/HeldRead.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace torvex {
namespace {

void aggiungo(const QString& radice, const QString& db, const QString& nome, const QByteArray& file)
{
    ASSERT_TRUE(CreoArchivioS19(radice, db));
    ArchiveConnection c(radice + QStringLiteral("/SOFTWARE/") + db);
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(TabellaS19(c).salvo({nome, QStringLiteral("01.0") + nome.right(1), QStringLiteral("note ") + nome}));
    if (!file.isNull()) {
        QDir().mkpath(radice + QStringLiteral("/SOFTWARE/FILES19"));
        QFile f(radice + QStringLiteral("/SOFTWARE/FILES19/") + nome + QStringLiteral(".S19"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
}

// Adds to the database `db` under radice an entry FW9 whose notes run over several pages, and
// loses those pages (a page of a copy on a stick written over): the name still lists, the
// entry itself cannot be read.
void AggiungoVoceIlleggibile(const QString& radice, const QString& db)
{
    ASSERT_TRUE(CreoArchivioS19(radice, db));
    const QString percorso = radice + QStringLiteral("/SOFTWARE/") + db;
    {
        ArchiveConnection c(percorso);
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(TabellaS19(c).salvo({QStringLiteral("FW9"), QStringLiteral("09.00"), QString(40000, u'n')}));
    }
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray byte = f.readAll();
    const int pagina = uchar(byte[16]) << 8 | uchar(byte[17]);
    int scritte = 0;
    // Every page but the first starts with its kind, except those holding the rest of a
    // long value, which start with the number of the next one (below 2^24 here).
    for (int p = 1; (p + 1) * pagina <= byte.size(); ++p) {
        if (byte[p * pagina] == 0) {
            byte.replace(p * pagina, pagina, QByteArray(pagina, char(0xA5)));
            ++scritte;
        }
    }
    ASSERT_GT(scritte, 1);
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(byte), byte.size());
    ASSERT_TRUE(CaricoListaS19(percorso).contains(QStringLiteral("FW9")));
}

QByteArray leggo(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SoftwareArchive : public ::testing::Test {
protected:
    SoftwareArchive()
    {
        for (const char* n : {"FW1", "FW2", "FW3"})
            aggiungo(programma.path(), QStringLiteral("SOFTWARE.MDB"), QString::fromLatin1(n), QByteArray("S0 ") + n);
    }
    QString archivio(const QString& radice) const { return radice + QStringLiteral("/SOFTWARE/SOFTWARE.MDB"); }

    test::TempProgramFolder programma;
    QTemporaryDir chiavetta;
};

TEST_F(SoftwareArchive, BackupOfTwoEntriesThenUpdateOfAnEmptyArchive)
{
    // A backup killed while it copied left part copies on the medium, a firmware file's and the
    // database's (an older version built the database there itself); they go, nothing else, and
    // the run's claim on the folder goes with the run.
    const QString files19 = chiavetta.filePath(QStringLiteral("SOFTWARE/FILES19/"));
    ASSERT_TRUE(QDir().mkpath(files19));
    for (const char* n : {"FILES19/.FW9.S19.0.part", "FILES19/.note.txt.0.part", ".DBS19.MDB.0.part",
                          ".DBS19.MDB.12.part", ".note.txt.0.part", "DBS19.NEW"})
        QFile(chiavetta.filePath(QStringLiteral("SOFTWARE/") + QLatin1String(n))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(SalvoS19(programma.path(), chiavetta.path(), {QStringLiteral("FW1"), QStringLiteral("fw3")}).ok);
    EXPECT_EQ(QDir(files19).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{".note.txt.0.part", "FW1.S19", "FW3.S19"}));
    EXPECT_EQ(QDir(chiavetta.filePath(QStringLiteral("SOFTWARE")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{".note.txt.0.part", "DBS19.MDB", "FILES19"}));
    EXPECT_EQ(CaricoListaS19(chiavetta.filePath(QStringLiteral("SOFTWARE/DBS19.MDB"))), (QStringList{"FW1", "FW3"}));
    EXPECT_EQ(leggo(chiavetta.filePath(QStringLiteral("SOFTWARE/FILES19/FW3.S19"))), "S0 FW3");
    EXPECT_FALSE(QFileInfo::exists(chiavetta.filePath(QStringLiteral("SOFTWARE/FILES19/FW2.S19"))));

    test::TempProgramFolder vuoto;
    int domande = 0;
    AgganciAggiornamento agganci;
    agganci.Sovrascrivo = [&](const VoceS19&) { return ++domande, true; };
    const auto esito = AggiornoS19(vuoto.path(), chiavetta.path(), {QStringLiteral("FW1"), QStringLiteral("FW3")}, agganci);
    EXPECT_TRUE(esito.copia.ok);
    EXPECT_EQ(domande, 0);
    EXPECT_EQ(CaricoListaS19(archivio(vuoto.path())), (QStringList{"FW1", "FW3"}));
    EXPECT_EQ(vuoto.read(QStringLiteral("SOFTWARE/FILES19/FW1.S19")), "S0 FW1");
    EXPECT_FALSE(vuoto.exists(QStringLiteral("DBS19.MDB")));
    EXPECT_FALSE(vuoto.exists(QStringLiteral("SOFTWARE/S19.AGG")));
}

// A newer backup over an older one that fails part way, after the files of its first entries are
// copied: the medium has no room for its third entry's file, or its last entry cannot be read. It
// fails, and the older backup stays as it was, every record it lists with its own version's file,
// and nothing of the newer one left there.
TEST(SoftwareBackup, ABackupThatFailsPartWayLeavesTheOlderOneWhole)
{
    const QStringList voci{QStringLiteral("FW1"), QStringLiteral("FW2"), QStringLiteral("FW3")};
    enum class Guasto { SupportoPieno, VoceIlleggibile };
    for (const Guasto guasto : {Guasto::SupportoPieno, Guasto::VoceIlleggibile}) {
        SCOPED_TRACE(guasto == Guasto::SupportoPieno ? "the medium fills" : "an entry cannot be read");
        test::TempProgramFolder programma(false);
        QTemporaryDir chiavetta;
        const auto versione = [&](const QString& v) {
            ArchiveConnection c(programma.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB")));
            ASSERT_TRUE(c.open());
            for (const QString& nome : voci) {
                ASSERT_TRUE(TabellaS19(c).salvo({nome, v + nome.right(1), QStringLiteral("note")}));
                QByteArray contenuto = "S0 " + (v + nome.right(1)).toLatin1();
                if (nome == voci.last() && v == QStringLiteral("02.0") && guasto == Guasto::SupportoPieno)
                    contenuto.append(QByteArray(256 * 1024, 'x'));
                QFile f(programma.file(QStringLiteral("SOFTWARE/FILES19/") + nome + QStringLiteral(".S19")));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_EQ(f.write(contenuto), contenuto.size());
            }
        };
        ASSERT_TRUE(CreoArchivioS19(programma.path(), QStringLiteral("SOFTWARE.MDB")));
        ASSERT_TRUE(QDir().mkpath(programma.file(QStringLiteral("SOFTWARE/FILES19"))));
        ASSERT_NO_FATAL_FAILURE(versione(QStringLiteral("01.0")));
        ASSERT_TRUE(SalvoS19(programma.path(), chiavetta.path(), voci).ok);
        ASSERT_NO_FATAL_FAILURE(versione(QStringLiteral("02.0")));

        EsitoCopia esito;
        if (guasto == Guasto::SupportoPieno) {
            test::FullDisk disco(128 * 1024);
            esito = SalvoS19(programma.path(), chiavetta.path(), voci);
            EXPECT_EQ(esito.classe, 0);
        } else {
            ASSERT_NO_FATAL_FAILURE(AggiungoVoceIlleggibile(programma.path(), QStringLiteral("SOFTWARE.MDB")));
            esito = SalvoS19(programma.path(), chiavetta.path(), voci + QStringList{QStringLiteral("FW9")});
        }
        EXPECT_FALSE(esito.ok);
        const QString software = chiavetta.filePath(QStringLiteral("SOFTWARE"));
        ASSERT_EQ(CaricoListaS19(software + QStringLiteral("/DBS19.MDB")), voci);
        ArchiveConnection c(software + QStringLiteral("/DBS19.MDB"));
        ASSERT_TRUE(c.open());
        for (const QString& nome : voci) {
            const auto voce = TabellaS19(c).cerco(nome);
            ASSERT_TRUE(voce);
            EXPECT_EQ(voce->VERSIONE.trimmed(), QStringLiteral("01.0") + nome.right(1));
            EXPECT_EQ(leggo(FileS19(chiavetta.path(), nome)), "S0 " + voce->VERSIONE.trimmed().toLatin1());
        }
        for (const QString& cartella : {software, software + QStringLiteral("/FILES19")})
            EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QStringLiteral(".part")),
                      QStringList());
    }
}

TEST_F(SoftwareArchive, AnExistingEntryChangesOnlyOnYes)
{
    aggiungo(chiavetta.path(), QStringLiteral("DBS19.MDB"), QStringLiteral("FW2"), "S0 new");
    for (const bool si : {false, true}) {
        AgganciAggiornamento agganci;
        QStringList chiesti;
        agganci.Sovrascrivo = [&](const VoceS19& v) { return chiesti << v.NOMES19, si; };
        EXPECT_TRUE(AggiornoS19(programma.path(), chiavetta.path(), {QStringLiteral("FW2")}, agganci).copia.ok);
        EXPECT_EQ(chiesti, QStringList{"FW2"});
        EXPECT_EQ(programma.read(QStringLiteral("SOFTWARE/FILES19/FW2.S19")), si ? "S0 new" : "S0 FW2");
    }
}

// An entry whose firmware file is missing, or has a folder or a FIFO in its place, cannot be
// backed up or brought in whole: the run names it as left out and copies the others. A backup's
// record alone would stand for a version without its file, and an update from it would take
// the program's good file away. The FIFO is never opened: it would hold the run for ever.
TEST_F(SoftwareArchive, AnEntryWithoutItsFileIsNamedAsLeftOutAndNoGoodFileIsLost)
{
    enum Posto { Nulla, Cartella, Fifo };
    const std::pair<const char*, Posto> casi[] = {{"no file", Nulla}, {"a folder", Cartella}, {"a FIFO", Fifo}};
    const auto metto = [](const QString& file, Posto posto) {
        QFile::remove(file);
        if (posto == Cartella) {
            ASSERT_TRUE(QDir().mkpath(file));
        } else if (posto == Fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        }
    };
    for (const auto& [caso, posto] : casi) {
        SCOPED_TRACE(caso);
        test::TempProgramFolder sorgente(false);
        QTemporaryDir supporto;
        for (const char* n : {"FW1", "FW2"})
            aggiungo(sorgente.path(), QStringLiteral("SOFTWARE.MDB"), QString::fromLatin1(n),
                     QByteArray("S0 new ") + n);
        metto(sorgente.file(QStringLiteral("SOFTWARE/FILES19/FW2.S19")), posto);
        const QStringList voci{QStringLiteral("FW1"), QStringLiteral("FW2")};
        const EsitoCopia salvato = SalvoS19(sorgente.path(), supporto.path(), voci);
        EXPECT_TRUE(salvato.ok);
        EXPECT_EQ(salvato.escluse, QStringList{"FW2"});
        EXPECT_EQ(CaricoListaS19(supporto.filePath(QStringLiteral("SOFTWARE/DBS19.MDB"))), QStringList{"FW1"});

        // A backup holding FW2, a newer version, without its file.
        {
            ArchiveConnection c(supporto.filePath(QStringLiteral("SOFTWARE/DBS19.MDB")));
            ASSERT_TRUE(c.open());
            ASSERT_TRUE(TabellaS19(c).salvo({QStringLiteral("FW2"), QStringLiteral("02.00"), QStringLiteral("new")}));
        }
        metto(supporto.filePath(QStringLiteral("SOFTWARE/FILES19/FW2.S19")), posto);
        QStringList chiesti;
        AgganciAggiornamento agganci;
        agganci.Sovrascrivo = [&](const VoceS19& v) { return chiesti << v.NOMES19, true; };
        const auto esito = AggiornoS19(programma.path(), supporto.path(), voci, agganci);
        EXPECT_TRUE(esito.copia.ok);
        EXPECT_EQ(esito.rifiutate, QStringList{"FW2"});
        EXPECT_EQ(esito.portate, 1);
        EXPECT_EQ(chiesti, QStringList{"FW1"});
        EXPECT_EQ(programma.read(QStringLiteral("SOFTWARE/FILES19/FW1.S19")), "S0 new FW1");
        EXPECT_EQ(programma.read(QStringLiteral("SOFTWARE/FILES19/FW2.S19")), "S0 FW2");
        ArchiveConnection c(archivio(programma.path()));
        ASSERT_TRUE(c.open());
        const auto voce = TabellaS19(c).cerco(QStringLiteral("FW2"));
        ASSERT_TRUE(voce);
        EXPECT_EQ(voce->VERSIONE, "01.02");
        EXPECT_FALSE(programma.exists(QStringLiteral("DBS19.MDB")));
        EXPECT_FALSE(programma.exists(QStringLiteral("SOFTWARE/S19.AGG")));
    }
}

// A backup over a private one (its files 0600) never opens what it writes to others: caught at
// its read of a firmware file, every file it has made on the medium so far, the new database
// among them, has the rights of the one it replaces, and keeps them.
TEST_F(SoftwareArchive, ABackupOverAPrivateOneStaysPrivateWhileItIsWritten)
{
    const QStringList voci{QStringLiteral("FW1"), QStringLiteral("FW2")};
    ASSERT_TRUE(SalvoS19(programma.path(), chiavetta.path(), voci).ok);
    test::makePrivate(chiavetta.path());
    const QStringList privati = test::rightsUnder(chiavetta.path());
    test::HeldRead lettura(programma.file(QStringLiteral("SOFTWARE/FILES19/FW2.S19")));
    if (!lettura.ready())
        GTEST_SKIP() << "no held read here";
    EsitoCopia esito = EsitoCopia::fallita(NessunaClasse);
    const auto durante = test::rightsWhileHeld(lettura, chiavetta.path(),
                                               [&] { esito = SalvoS19(programma.path(), chiavetta.path(), voci); });
    ASSERT_TRUE(durante) << "the backup never read FW2's file";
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

TEST_F(SoftwareArchive, AReplacedEntryWhoseNewRecordCannotGoInKeepsItsOldOne)
{
    // The archive refuses the new record (as on a full disk) after the old one was taken out:
    // the entry must still be there, at its old version, and the failure told.
    {
        ArchiveConnection c(archivio(programma.path()));
        ASSERT_TRUE(c.open());
        QSqlQuery rifiuto(c.db());
        ASSERT_TRUE(rifiuto.exec(QStringLiteral("CREATE TRIGGER pieno BEFORE INSERT ON S19 WHEN NEW.NOMES19 = 'FW2' "
                                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        TabellaS19 tabella(c);
        EXPECT_FALSE(tabella.salvo({QStringLiteral("FW2"), QStringLiteral("02.00"), QStringLiteral("new")}));
        const auto voce = tabella.cerco(QStringLiteral("FW2"));
        ASSERT_TRUE(voce);
        EXPECT_EQ(voce->VERSIONE, "01.02");
        EXPECT_EQ(voce->NOTE, "note FW2");
        // Another entry still goes in and replaces its old record.
        EXPECT_TRUE(tabella.salvo({QStringLiteral("FW3"), QStringLiteral("03.00"), QStringLiteral("new")}));
    }
    // Both outcomes are in the file once the archive is closed.
    ArchiveConnection c(archivio(programma.path()));
    ASSERT_TRUE(c.open());
    EXPECT_EQ(TabellaS19(c).cerco(QStringLiteral("FW2"))->VERSIONE, "01.02");
    EXPECT_EQ(TabellaS19(c).cerco(QStringLiteral("FW3"))->VERSIONE, "03.00");
    EXPECT_EQ(TabellaS19(c).cerco(QStringLiteral("FW1"))->VERSIONE, "01.01");
}

// An update of an entry ended at each of its steps (the program killed, the power cut): the
// next start finds the entry either as it was or as the update makes it, its version always
// that of its file, never the new version over the old file or the other way round.
TEST_F(SoftwareArchive, AnUpdateEndedBetweenItsStepsIsFinishedAtTheNextStart)
{
    const VoceS19 nuova{QStringLiteral("FW2"), QStringLiteral("02.00"), QStringLiteral("new")};
    const QString vecchioFile = programma.file(QStringLiteral("SOFTWARE/FILES19/FW2.S19"));
    const QString intento = programma.file(QStringLiteral("SOFTWARE/S19.AGG"));
    const QString daParte = vecchioFile + QStringLiteral(".x");
    const struct {
        const char* endedAfter;
        int steps;        // 1 copy beside the old file, 2 note, 3 record, 4 file in place, 5 note gone
        bool withFile;    // false: the backup has no file, the old one is to go
        bool updated;
    } cases[] = {
        {"the copy", 1, true, false},   {"the note", 2, true, true},     {"the record", 3, true, true},
        {"the file in place", 4, true, true}, {"the whole update", 5, true, true},
        {"the record, no new file", 3, false, true}, {"the old file gone", 4, false, true},
    };
    test::TempProgramFolder nuovo;
    nuovo.write(QStringLiteral("FW2.S19"), "S0 new");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endedAfter);
        {
            ArchiveConnection db(archivio(programma.path()));
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(TabellaS19(db).salvo({QStringLiteral("FW2"), QStringLiteral("01.02"), QStringLiteral("old")}));
        }
        programma.write(QStringLiteral("SOFTWARE/FILES19/FW2.S19"), "S0 FW2");

        // The update's steps, as far as the program got.
        QString copia;
        if (c.withFile) {
            EsitoCopia esito;
            copia = CopioAccanto(nuovo.file(QStringLiteral("FW2.S19")), vecchioFile, esito);
            ASSERT_TRUE(esito.ok);
        }
        if (c.steps >= 2) {
            ASSERT_TRUE(ScrivoNotaAggiornamentoS19(programma.path(), nuova, copia));
        }
        if (c.steps >= 3) {
            ArchiveConnection db(archivio(programma.path()));
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(TabellaS19(db).salvo(nuova));
        }
        if (c.steps >= 4) {
            ASSERT_TRUE(c.withFile ? QFile::rename(vecchioFile, daParte) && QFile::rename(copia, vecchioFile)
                                   : QFile::remove(vecchioFile));
        }
        if (c.steps >= 5) {
            ASSERT_TRUE(QFile::remove(intento));
        }

        // The next start.
        EXPECT_TRUE(CompletoAggiornamentoS19(programma.path()));
        EXPECT_FALSE(QFileInfo::exists(intento));
        ArchiveConnection db(archivio(programma.path()));
        ASSERT_TRUE(db.open());
        const auto voce = TabellaS19(db).cerco(QStringLiteral("FW2"));
        ASSERT_TRUE(voce);
        EXPECT_EQ(voce->VERSIONE, c.updated ? "02.00" : "01.02");
        EXPECT_EQ(programma.read(QStringLiteral("SOFTWARE/FILES19/FW2.S19")),
                  !c.updated ? "S0 FW2" : c.withFile ? "S0 new" : "");
        EXPECT_EQ(QFileInfo::exists(vecchioFile), !c.updated || c.withFile);
        // A copy no note names (the update ended before its note) is no one's: it goes too.
        if (!copia.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(copia));
        }
        QFile::remove(copia);
        QFile::remove(daParte);
    }
}

TEST_F(SoftwareArchive, ANameThatCannotNameAFileIsLeftOut)
{
    aggiungo(chiavetta.path(), QStringLiteral("DBS19.MDB"), QStringLiteral("../x"), {});
    aggiungo(chiavetta.path(), QStringLiteral("DBS19.MDB"), QStringLiteral("FW9"), "S0 FW9");
    const auto esito = AggiornoS19(programma.path(), chiavetta.path(), CaricoListaS19(chiavetta.filePath(
                                                                          QStringLiteral("SOFTWARE/DBS19.MDB"))),
                                   {});
    EXPECT_TRUE(esito.copia.ok);
    EXPECT_EQ(esito.rifiutate, QStringList{"../x"});
    EXPECT_EQ(CaricoListaS19(archivio(programma.path())), (QStringList{"FW1", "FW2", "FW3", "FW9"}));
}

// A backup database written by something else may hold entries longer than the archive's
// fields: each such entry is left out and told, and the update goes on with the others.
TEST_F(SoftwareArchive, AnEntryWithAFieldTooLongIsLeftOutAndTheOthersCopied)
{
    aggiungo(chiavetta.path(), QStringLiteral("DBS19.MDB"), QStringLiteral("FW9"), "S0 FW9");
    {
        ArchiveConnection c(chiavetta.filePath(QStringLiteral("SOFTWARE/DBS19.MDB")));
        ASSERT_TRUE(c.open());
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO S19 (NOMES19, VERSIONE, NOTE) VALUES "
                                          "('FW7', '01.02 beta build 1234', 'x'), ('A_NAME_LONGER_THAN_20', '1', 'y')")));
    }
    for (const char* n : {"FW7", "A_NAME_LONGER_THAN_20"}) {
        QFile f(chiavetta.filePath(QStringLiteral("SOFTWARE/FILES19/%1.S19").arg(QLatin1String(n))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto esito = AggiornoS19(programma.path(), chiavetta.path(),
                                   CaricoListaS19(chiavetta.filePath(QStringLiteral("SOFTWARE/DBS19.MDB"))), {});
    EXPECT_TRUE(esito.copia.ok);
    EXPECT_EQ(esito.rifiutate, (QStringList{"A_NAME_LONGER_THAN_20", "FW7"}));
    EXPECT_EQ(CaricoListaS19(archivio(programma.path())), (QStringList{"FW1", "FW2", "FW3", "FW9"}));
    EXPECT_FALSE(QFileInfo::exists(programma.file(QStringLiteral("SOFTWARE/FILES19/FW7.S19"))));
}

// A damaged database whose entry FW9 lists but cannot be read: backing it up or bringing it in
// must fail, not be skipped as if it were done.
TEST_F(SoftwareArchive, AnEntryThatCannotBeReadFailsTheBackupAndTheUpdate)
{
    ASSERT_NO_FATAL_FAILURE(AggiungoVoceIlleggibile(chiavetta.path(), QStringLiteral("DBS19.MDB")));
    const auto aggiornato = AggiornoS19(programma.path(), chiavetta.path(), {QStringLiteral("FW9")}, {});
    EXPECT_FALSE(aggiornato.copia.ok);
    EXPECT_EQ(CaricoListaS19(archivio(programma.path())), (QStringList{"FW1", "FW2", "FW3"}));
    EXPECT_FALSE(programma.exists(QStringLiteral("DBS19.MDB")));

    ASSERT_NO_FATAL_FAILURE(AggiungoVoceIlleggibile(programma.path(), QStringLiteral("SOFTWARE.MDB")));
    QTemporaryDir altra;
    EXPECT_FALSE(SalvoS19(programma.path(), altra.path(), {QStringLiteral("FW1"), QStringLiteral("FW9")}).ok);
    EXPECT_FALSE(QFileInfo::exists(altra.filePath(QStringLiteral("SOFTWARE/DBS19.MDB"))));
}

TEST_F(SoftwareArchive, DeletingAnEntryRemovesItsRecordAndFile)
{
    ProgramSettings settings(programma.path());
    settings.NomeLingua = QStringLiteral("INGLESE");
    MessageBox messaggi(settings);
    QStringList mostrati;
    messaggi.setSostituto([&](const QString& t, int, const QString&, int) { return mostrati << t, int(RispostaOK); });
    QTimer watchdog;
    watchdog.start(4000);
    CancFileS f(settings, messaggi, &watchdog);
    ASSERT_EQ(f.ElencoEsi()->count(), 3);
    f.ElencoEsi()->item(1)->setSelected(true);
    f.Salva_Click();
    EXPECT_EQ(f.ElencoEsi()->count(), 2);
    EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("CancFileS", "SEGNALAZIONE_4"));
    EXPECT_TRUE(mostrati.isEmpty());
    EXPECT_TRUE(watchdog.isActive());
    EXPECT_FALSE(programma.exists(QStringLiteral("SOFTWARE/FILES19/FW2.S19")));
    EXPECT_EQ(CaricoListaS19(archivio(programma.path())), (QStringList{"FW1", "FW3"}));
}

// A firmware file that cannot be deleted keeps its entry (it stays downloadable as listed);
// the window's status line then tells so too, not that the chosen entries were deleted.
TEST_F(SoftwareArchive, AnEntryWhoseFileCannotGoIsKeptAndTheInstallerIsTold)
{
    ProgramSettings settings(programma.path());
    settings.NomeLingua = QStringLiteral("INGLESE");
    MessageBox messaggi(settings);
    QStringList mostrati;
    messaggi.setSostituto([&](const QString& t, int, const QString&, int) { return mostrati << t, int(RispostaOK); });
    CancFileS f(settings, messaggi, nullptr);
    f.ElencoEsi()->item(0)->setSelected(true);
    const QString file19 = programma.file(QStringLiteral("SOFTWARE/FILES19"));
    const auto diritti = QFile::permissions(file19);
    ASSERT_TRUE(QFile::setPermissions(file19, QFile::ReadOwner | QFile::ExeOwner));
    {
        test::ObeyFileRights obbedisco;
        f.Salva_Click();
    }
    ASSERT_TRUE(QFile::setPermissions(file19, diritti));
    const QString fallita = settings.LeggoTesto("ERRORI", "CANCELLAZIONE_S19_FALLITA");
    EXPECT_EQ(mostrati, QStringList{fallita});
    EXPECT_EQ(f.Segnalazione()->text().toStdString(), fallita.toStdString());
    EXPECT_EQ(f.ElencoEsi()->count(), 3);
    EXPECT_EQ(programma.read(QStringLiteral("SOFTWARE/FILES19/FW1.S19")), "S0 FW1");
    EXPECT_EQ(CaricoListaS19(archivio(programma.path())), (QStringList{"FW1", "FW2", "FW3"}));
}

// The windows of the firmware menu's backup and update items, end to end: the backup of the
// chosen entries, then the update of another archive from it, which asks before it replaces one.
TEST_F(SoftwareArchive, TheBackupAndUpdateWindowsCopyTheChosenEntries)
{
    ProgramSettings settings(programma.path());
    settings.NomeLingua = QStringLiteral("INGLESE");
    MessageBox messaggi(settings);
    QStringList mostrati;
    messaggi.setSostituto([&](const QString& t, int, const QString&, int) { return mostrati << t, int(RispostaNo); });
    QTimer watchdog;
    watchdog.start(4000);
    {
        CopieS19 f(settings, messaggi, &watchdog, true);
        EXPECT_EQ(f.objectName(), "SalvatF");
        ASSERT_EQ(f.ElencoEsi()->count(), 3);
        f.NomeFileS()->setText(chiavetta.path());
        f.Azione_Click();
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("SalvatF", "SEGNALAZIONE_2"));
        f.ElencoEsi()->item(0)->setSelected(true);
        f.ElencoEsi()->item(2)->setSelected(true);
        emit f.ElencoEsi()->itemClicked(f.ElencoEsi()->item(2));
        EXPECT_EQ(f.Scheda()->Inf_Scheda(0)->text(), "01.03");
        EXPECT_EQ(f.Scheda()->Inf_Scheda(1)->text(), "note FW3");
        f.Azione_Click();
        EXPECT_EQ(f.Segnalazione()->text(), settings.LeggoTesto("SalvatF", "SEGNALAZIONE_4"));
    }
    EXPECT_EQ(CaricoListaS19(chiavetta.filePath(QStringLiteral("SOFTWARE/DBS19.MDB"))), (QStringList{"FW1", "FW3"}));

    test::TempProgramFolder altro;
    aggiungo(altro.path(), QStringLiteral("SOFTWARE.MDB"), QStringLiteral("FW1"), "S0 old");
    ProgramSettings altre(altro.path());
    altre.NomeLingua = QStringLiteral("INGLESE");
    CopieS19 r(altre, messaggi, &watchdog, false);
    EXPECT_EQ(r.objectName(), "RipriF");
    EXPECT_EQ(r.ElencoEsi()->count(), 0);
    r.ImpostoCartella(chiavetta.path());
    EXPECT_TRUE(test::untilAnswered(r.Lettore()));
    ASSERT_EQ(r.ElencoEsi()->count(), 2);
    // Nothing chosen: nothing copied, and the archive is not said to be updated.
    r.Azione_Click();
    EXPECT_EQ(r.Segnalazione()->text(), altre.LeggoTesto("RipriF", "SEGNALAZIONE_5"));
    EXPECT_EQ(CaricoListaS19(archivio(altro.path())), QStringList{"FW1"});
    EXPECT_FALSE(altro.exists(QStringLiteral("SOFTWARE/FILES19/FW3.S19")));
    EXPECT_FALSE(altro.exists(QStringLiteral("DBS19.MDB")));
    EXPECT_TRUE(mostrati.isEmpty());
    // Only an entry the archive has, its replacement declined: nothing is said to be updated.
    r.ElencoEsi()->item(0)->setSelected(true);
    r.Azione_Click();
    EXPECT_EQ(r.Segnalazione()->text(), altre.LeggoTesto("RipriF", "SEGNALAZIONE_6"));
    EXPECT_EQ(altro.read(QStringLiteral("SOFTWARE/FILES19/FW1.S19")), "S0 old");
    mostrati.clear();
    r.ElencoEsi()->selectAll();
    r.Azione_Click();
    EXPECT_EQ(r.Segnalazione()->text(), altre.LeggoTesto("RipriF", "SEGNALAZIONE_3"));
    EXPECT_EQ(mostrati, QStringList{altre.LeggoTesto("RipriF", "SEGNALAZIONE_1")});
    EXPECT_EQ(altro.read(QStringLiteral("SOFTWARE/FILES19/FW1.S19")), "S0 old");
    EXPECT_EQ(altro.read(QStringLiteral("SOFTWARE/FILES19/FW3.S19")), "S0 FW3");
    EXPECT_EQ(CaricoListaS19(archivio(altro.path())), (QStringList{"FW1", "FW3"}));
    EXPECT_FALSE(altro.exists(QStringLiteral("DBS19.MDB")));
    EXPECT_TRUE(watchdog.isActive());
}

// A program folder named like the backups' folder ("software" in either letter case): a backup
// to its parent, or through a link to it, would write the program's own "DBS19.MDB" and
// "FILES19", and the next start would delete the database as a killed update's working copy; an
// update from there would take them for a backup's. Every window and run refuses it, writes
// nothing and leaves the program folder as it was.
TEST(SoftwareBackupBesideTheProgram, AProgramFolderNamedLikeTheBackupsIsNotTakenForThem)
{
    enum Via { Genitore, Collegamento };
    enum Prova { SalvoFinestra, SalvoVoci, AggiornoFinestra, AggiornoVoci };
    const struct {
        const char* programma;
        Via via;
        Prova prova;
    } casi[] = {
        {"software", Genitore, SalvoFinestra},    {"SOFTWARE", Collegamento, SalvoFinestra},
        {"SOFTWARE", Genitore, SalvoVoci},        {"software", Collegamento, SalvoVoci},
        {"software", Genitore, AggiornoFinestra}, {"SOFTWARE", Collegamento, AggiornoFinestra},
        {"SOFTWARE", Genitore, AggiornoVoci},     {"software", Collegamento, AggiornoVoci},
    };
    const QStringList voci{"FW1", "FW2", "FW3"};
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.programma) + " via " + std::to_string(int(c.via)) + " run " +
                     std::to_string(int(c.prova)));
        test::NamedProgramFolder p(QLatin1String(c.programma));
        const test::TempProgramFolder& programma = p.folder;
        for (const QString& v : voci)
            aggiungo(programma.path(), QStringLiteral("SOFTWARE.MDB"), v, "S0 " + v.toLatin1());
        // The program's own working copy and files, as such a backup would have written them.
        ASSERT_TRUE(QFile::copy(programma.file("SOFTWARE/SOFTWARE.MDB"), programma.file("DBS19.MDB")));
        programma.write(QStringLiteral("FILES19/FW1.S19"), "S0 FW1");
        const QString scelta = p.parent(c.via == Collegamento);
        const auto prima = test::entriesUnder(programma.parent());
        QTimer watchdog;
        watchdog.start(4000);
        const bool finestra = c.prova == SalvoFinestra || c.prova == AggiornoFinestra;
        QString stato;
        switch (c.prova) {
        case SalvoFinestra:
        case AggiornoFinestra: {
            const bool salvo = c.prova == SalvoFinestra;
            CopieS19 f(p.settings, p.messaggi, &watchdog, salvo);
            if (salvo)
                f.NomeFileS()->setText(scelta);
            else
                f.ImpostoCartella(scelta);
            EXPECT_TRUE(test::untilAnswered(f.Lettore()));
            // For an update, the program's own working copy listed as the backup's.
            ASSERT_EQ(f.ElencoEsi()->count(), 3);
            f.ElencoEsi()->selectAll();
            f.Azione_Click();
            stato = f.Segnalazione()->text();
            break;
        }
        case SalvoVoci:
            EXPECT_FALSE(SalvoS19(programma.path(), scelta, voci).ok);
            break;
        case AggiornoVoci: {
            AgganciAggiornamento agganci;
            agganci.Sovrascrivo = [](const VoceS19&) { return true; };
            const EsitoAggiornamento esito = AggiornoS19(programma.path(), scelta, voci, agganci);
            EXPECT_FALSE(esito.copia.ok);
            EXPECT_EQ(esito.portate, 0);
            break;
        }
        }
        EXPECT_EQ(p.shown, finestra ? QStringList{p.settings.LeggoTesto("ERRORI", "CARTELLA_PROGRAMMA")} : QStringList());
        EXPECT_EQ(stato, QString());
        EXPECT_TRUE(watchdog.isActive());
        EXPECT_EQ(test::entriesUnder(programma.parent()), prima);
    }
}

// A program folder of another name ("archivi") backs its software archive up to its parent and
// updates from there.
TEST(SoftwareBackupBesideTheProgram, AProgramFolderOfAnotherNameBacksUpToItsParentAndUpdatesFromThere)
{
    test::NamedProgramFolder p(QStringLiteral("archivi"));
    for (const char* n : {"FW1", "FW2"})
        aggiungo(p.path(), QStringLiteral("SOFTWARE.MDB"), QString::fromLatin1(n), QByteArray("S0 ") + n);
    QTimer watchdog;
    {
        CopieS19 f(p.settings, p.messaggi, &watchdog, true);
        f.NomeFileS()->setText(p.parent(false));
        f.ElencoEsi()->selectAll();
        f.Azione_Click();
        EXPECT_EQ(f.Segnalazione()->text(), p.settings.LeggoTesto("SalvatF", "SEGNALAZIONE_4"));
    }
    EXPECT_EQ(CaricoListaS19(p.parent(false) + QStringLiteral("/SOFTWARE/DBS19.MDB")), (QStringList{"FW1", "FW2"}));
    {
        ArchiveConnection c(p.folder.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB")));
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(CancelloVoceS19(c, p.path(), QStringLiteral("FW2")));
    }
    {
        CopieS19 f(p.settings, p.messaggi, &watchdog, false);
        f.ImpostoCartella(p.parent(true));
        EXPECT_TRUE(test::untilAnswered(f.Lettore()));
        ASSERT_EQ(f.ElencoEsi()->count(), 2);
        f.ElencoEsi()->item(1)->setSelected(true);
        f.Azione_Click();
        EXPECT_EQ(f.Segnalazione()->text(), p.settings.LeggoTesto("RipriF", "SEGNALAZIONE_3"));
    }
    EXPECT_EQ(CaricoListaS19(p.folder.file(QStringLiteral("SOFTWARE/SOFTWARE.MDB"))), (QStringList{"FW1", "FW2"}));
    EXPECT_EQ(p.folder.read(QStringLiteral("SOFTWARE/FILES19/FW2.S19")), "S0 FW2");
    EXPECT_TRUE(p.shown.isEmpty()) << p.shown.join('\n').toStdString();
}

// The list shows names in upper case; a name with an accented lower-case letter must still
// find its entry, or it could be neither shown, backed up nor deleted.
TEST_F(SoftwareArchive, AnAccentedNameShownInUpperCaseFindsItsEntry)
{
    const QString nome = QStringLiteral("città_più");
    aggiungo(programma.path(), QStringLiteral("SOFTWARE.MDB"), nome, "S0 accent");
    const QStringList elenco = CaricoListaS19(archivio(programma.path()));
    ASSERT_TRUE(elenco.contains(QStringLiteral("CITTÀ_PIÙ"))) << elenco.join(u',').toStdString();
    {
        ArchiveConnection c(archivio(programma.path()));
        ASSERT_TRUE(c.open());
        const auto voce = TabellaS19(c).cerco(QStringLiteral("CITTÀ_PIÙ"));
        ASSERT_TRUE(voce);
        EXPECT_EQ(voce->NOMES19, nome);
        // Saved again under the listed spelling, it stays one entry.
        ASSERT_TRUE(TabellaS19(c).salvo({QStringLiteral("CITTÀ_PIÙ"), QStringLiteral("02.00"), {}}));
        ASSERT_TRUE(TabellaS19(c).salvo({nome, QStringLiteral("01.09"), QStringLiteral("note")}));
    }
    EXPECT_EQ(CaricoListaS19(archivio(programma.path())).count(QStringLiteral("CITTÀ_PIÙ")), 1);

    ASSERT_TRUE(SalvoS19(programma.path(), chiavetta.path(), {QStringLiteral("CITTÀ_PIÙ")}).ok);
    EXPECT_EQ(CaricoListaS19(chiavetta.filePath(QStringLiteral("SOFTWARE/DBS19.MDB"))),
              QStringList{QStringLiteral("CITTÀ_PIÙ")});
    EXPECT_EQ(leggo(FileS19(chiavetta.path(), QStringLiteral("CITTÀ_PIÙ"))), "S0 accent");

    ArchiveConnection c(archivio(programma.path()));
    ASSERT_TRUE(c.open());
    EXPECT_TRUE(CancelloVoceS19(c, programma.path(), QStringLiteral("CITTÀ_PIÙ")));
    EXPECT_FALSE(TabellaS19(c).cerco(nome));
    EXPECT_FALSE(programma.exists(QStringLiteral("SOFTWARE/FILES19/") + nome + QStringLiteral(".S19")));
}

} // namespace
} // namespace torvex
