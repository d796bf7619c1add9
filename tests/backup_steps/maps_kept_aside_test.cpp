// Base maps a backup keeps aside on a medium that makes no hard link of them: a map that is a
// link stays in its place, old or new, at every instant of the run; a map the program may not
// read (another account's private map in a folder anyone may write to) is moved aside, as it
// always was, rather than failing the backup.
#include "MediumCalls.h"

#include "archive/CopieArchivio.h"
#include "core/SaveFile.h"
#include "support/FileRights.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvex {
namespace {

// Every entry of the folder, hidden ones too: what a run left there.
QStringList voci(const QString& cartella)
{
    // A run's claim on the folder goes with the run: nothing of it is left.
    return QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Name);
}

class MapsKeptAside : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* nome : {"MAP1", "MAP2"})
            programma.write(voce(nome), QByteArray("new ") + nome);
    }
    void TearDown() override { test::resetMediumCalls(); }

    // A map's path under a program folder or a medium.
    static QString voce(const char* nome) { return QStringLiteral("MAPPE_CILINDRATE/%1.QVB").arg(QLatin1String(nome)); }
    QString mappe() const { return supporto.file(QLatin1String(CartellaMappe)); }
    QString mappa(const char* nome) const { return supporto.file(voce(nome)); }
    QByteArray leggo(const char* nome) const { return supporto.read(voce(nome)); }

    // The medium as a FAT stick, or a system that protects hard links, answers a hard link.
    void senzaLinkFisici() const
    {
        test::resetMediumCalls();
        test::mediumCalls().medium = QFile::encodeName(supporto.path());
        test::mediumCalls().noHardLinks = true;
    }
    bool salvo() const { return SalvoMappe(programma.path(), supporto.path(), {"MAP1", "MAP2"}).ok; }

    // The older backup: MAP1, and MAP2 a link to a file beside the maps (`bersaglio`).
    const QString bersaglio = QStringLiteral("ALTRE/MAP2.QVB");
    void preparo()
    {
        QDir(mappe()).removeRecursively();
        supporto.write(voce("MAP1"), "old MAP1");
        supporto.write(bersaglio, "old MAP2");
        ASSERT_EQ(::symlink("../ALTRE/MAP2.QVB", QFile::encodeName(mappa("MAP2")).constData()), 0);
    }

    test::TempProgramFolder programma{false};
    test::TempProgramFolder supporto{false};
};

// The older backup's MAP2 is a link to a file beside the maps; the run stopped dead at each of
// its renames leaves each map the older one (through the link) or the new one, and the run let
// go to its end replaces the link itself, never what it leads to.
TEST_F(MapsKeptAside, AMapThatIsALinkIsOldOrNewAtEveryStopAndItsTargetIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(preparo());
    senzaLinkFisici();
    ASSERT_TRUE(salvo());
    const int rinomine = test::mediumCalls().renames;
    ASSERT_GE(rinomine, 2);
    EXPECT_FALSE(QFileInfo(mappa("MAP2")).isSymLink());
    EXPECT_EQ(leggo("MAP2"), "new MAP2");
    EXPECT_EQ(supporto.read(bersaglio), "old MAP2");
    EXPECT_EQ(voci(mappe()), (QStringList{"MAP1.QVB", "MAP2.QVB"}));

    for (int k = 1; k <= rinomine; ++k) {
        SCOPED_TRACE("ended dead at rename " + std::to_string(k));
        ASSERT_NO_FATAL_FAILURE(preparo());
        const pid_t figlio = ::fork();
        ASSERT_GE(figlio, 0);
        if (figlio == 0) {
            senzaLinkFisici();
            test::mediumCalls().stopAtRename = k;
            salvo();
            ::_exit(0);
        }
        int stato = 0;
        ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
        ASSERT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == test::StoppedAtRename);
        for (const char* nome : {"MAP1", "MAP2"}) {
            const QByteArray trovato = leggo(nome);
            EXPECT_TRUE(trovato == "old " + QByteArray(nome) || trovato == "new " + QByteArray(nome))
                << nome << ": " << trovato.toStdString();
        }
        EXPECT_EQ(supporto.read(bersaglio), "old MAP2");
    }
}

// The same medium, the run failed at each of its renames in turn (a rename refused once, and
// every rename from there on): a run that took the link's place puts the link back as it was,
// leading where it led, or, where the medium takes no rename back, keeps it aside as a link and
// names it; what it leads to is never touched.
TEST_F(MapsKeptAside, AMapThatIsALinkIsRolledBackAsTheLinkItWas)
{
    ASSERT_NO_FATAL_FAILURE(preparo());
    senzaLinkFisici();
    ASSERT_TRUE(salvo());
    const int rinomine = test::mediumCalls().renames;
    for (const int inFila : {1, 1 << 20}) {
        for (int k = 1; k <= rinomine; ++k) {
            SCOPED_TRACE("renames refused from " + std::to_string(k) + ", " + std::to_string(inFila) + " in a row");
            ASSERT_NO_FATAL_FAILURE(preparo());
            senzaLinkFisici();
            test::mediumCalls().refuseRename = k;
            test::mediumCalls().refusedInARow = inFila;
            const EsitoCopia esito = SalvoMappe(programma.path(), supporto.path(), {"MAP1", "MAP2"});
            ASSERT_GE(test::mediumCalls().refused, 1);
            test::resetMediumCalls();
            EXPECT_FALSE(esito.ok);
            // Each kept aside taken back by hand, as the window tells the installer.
            for (const FileTenuto& t : esito.tenuti) {
                const QString dove = QFileInfo(t.sulSupporto).absolutePath() + u'/' + t.nome;
                QFile::remove(dove);
                ASSERT_TRUE(QFile::rename(t.sulSupporto, dove)) << t.sulSupporto.toStdString();
            }
            if (inFila == 1) {
                EXPECT_TRUE(esito.tenuti.isEmpty());
            }
            EXPECT_EQ(QFileInfo(mappa("MAP2")).symLinkTarget(), QFileInfo(supporto.file(bersaglio)).absoluteFilePath());
            EXPECT_EQ(leggo("MAP1"), "old MAP1");
            EXPECT_EQ(leggo("MAP2"), "old MAP2");
            EXPECT_EQ(supporto.read(bersaglio), "old MAP2");
            EXPECT_EQ(voci(mappe()), (QStringList{"MAP1.QVB", "MAP2.QVB"}));
        }
    }
}

// MAP1 on the medium is another account's, readable by it alone; the maps folder lets anyone
// write in it, sticky or not, and is the program user's own, or, sticky, a third account's.
// Where the program may move the map out of its place, the backup replaces it; where it may
// not (a sticky folder of another's), the backup fails as the medium answers and leaves the
// older maps as they were.
TEST_F(MapsKeptAside, AnotherAccountsPrivateMapIsMovedAsideWhereTheFolderLetsIt)
{
    constexpr uid_t Altro = 65534, Terzo = 65533;
    const struct Caso {
        const char* nome;
        mode_t cartella;
        bool altrui;
        bool riesce;
    } casi[] = {{"a folder anyone may write to", 0777, false, true},
                {"a sticky one of the program user's", 01777, false, true},
                {"a sticky one of a third account's", 01777, true, false}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QDir(mappe()).removeRecursively();
        for (const char* nome : {"MAP1", "MAP2"})
            supporto.write(voce(nome), QByteArray("old ") + nome);
        const QByteArray cartella = QFile::encodeName(mappe()), mappa1 = QFile::encodeName(mappa("MAP1"));
        // Only root may give files away: elsewhere there is no such medium to make.
        if (::chown(mappa1.constData(), Altro, Altro) != 0 ||
            (c.altrui && ::chown(cartella.constData(), Terzo, Terzo) != 0))
            GTEST_SKIP() << "files cannot be given to another user here";
        ASSERT_EQ(::chmod(mappa1.constData(), 0600), 0);
        ASSERT_EQ(::chmod(cartella.constData(), c.cartella), 0);
        bool fatto = false;
        {
            test::ObeyFileRights obbedisco;
            if (const int fd = ::open(mappa1.constData(), O_RDONLY); fd >= 0) {
                ::close(fd);
                GTEST_SKIP() << "file rights are not obeyed here";
            }
            senzaLinkFisici();
            fatto = salvo();
            test::resetMediumCalls();
        }
        EXPECT_EQ(fatto, c.riesce);
        EXPECT_EQ(leggo("MAP1"), QByteArray(c.riesce ? "new MAP1" : "old MAP1"));
        EXPECT_EQ(leggo("MAP2"), QByteArray(c.riesce ? "new MAP2" : "old MAP2"));
        EXPECT_EQ(QDir(mappe()).entryList(QDir::Files, QDir::Name), (QStringList{"MAP1.QVB", "MAP2.QVB"}));
        // A run that failed there may leave the copy made for MAP1, which took MAP1's owner
        // before its content, in the third account's sticky folder: only that owner may
        // remove it.
        if (c.riesce) {
            EXPECT_EQ(voci(mappe()), (QStringList{"MAP1.QVB", "MAP2.QVB"}));
        }
    }
}

} // namespace
} // namespace torvex
