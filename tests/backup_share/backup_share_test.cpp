// Backups through real shares served on this machine. A Windows-style share (Samba, mounted
// through a FUSE SMB client, as a desktop opens a NAS for programs that take plain paths): a
// backup long enough for the share to move the write times of its copies, then a second one
// over it, each made whole with no part copy left. One folder mounted twice over SSH, as two
// computers see one share: two installations backing up there at once make one backup whole
// and the other is told the folder is busy. What the medium holds is read on the server's side.
// Where the machine cannot serve and mount a share, the test says why and skips.
#include "HeldRename.h"

#include "archive/ArchiveDb.h"
#include "archive/ArchiveFixture.h"
#include "archive/CopieArchivio.h"
#include "core/MediumClaim.h"
#include "firmware/ArchivioS19.h"
#include "firmware/SoftwareDb.h"
#include "support/ExfatStick.h"
#include "support/LoopbackShare.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvex {
namespace {

// Entry name: what the index says of it and what its file holds.
using Contenuti = std::map<QString, QByteArray>;

struct Esito {
    bool ok = true;
    int classe = NessunaClasse;
    int portate = 0; // a restore's entries brought into the program
};

// One kind of backup: the program's content under a tag ("old", "new", an installation's
// name), the backup, and what a medium holds of it.
struct Tipo {
    const char* nome;
    std::function<Contenuti(const QByteArray& tag)> atteso;
    std::function<void(const QString& programma, const QByteArray& tag)> preparo;
    std::function<Esito(const QString& programma, const QString& supporto)> salvo;
    std::function<Contenuti(const QString& supporto)> leggo;
    // Everything the medium holds brought into an empty program folder.
    std::function<Esito(const QString& programma, const QString& supporto)> ripristino;
};

QByteArray leggo(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// An index on the medium is read from a copy: the medium is looked at, never written.
QString copiaDaLeggere(const QString& indice, const QTemporaryDir& dove)
{
    const QString copia = dove.filePath(QFileInfo(indice).fileName());
    return QFile::copy(indice, copia) ? copia : QString();
}

// Cards the size of a unit's memory image, each telling its tag and name apart.
Tipo schede(int quante)
{
    Tipo t;
    t.nome = "cards";
    t.atteso = [quante](const QByteArray& tag) {
        Contenuti c;
        for (int i = 0; i < quante; ++i) {
            const QByteArray file = "F" + QByteArray::number(i);
            c[QLatin1String(file)] = tag + " " + file + " " + QByteArray(4300, char('A' + i % 26));
        }
        return c;
    };
    t.preparo = [t](const QString& programma, const QByteArray& tag) {
        int i = 0;
        for (const auto& [file, dati] : t.atteso(tag)) {
            // Written again under the same key, a card replaces its row.
            ASSERT_NO_FATAL_FAILURE(test::filoScheda(programma, TabellaEEPROM, QStringLiteral("MARCA%1").arg(i / 10),
                QStringLiteral("MODELLO%1").arg(i % 10), file, dati));
            ++i;
        }
    };
    t.salvo = [](const QString& programma, const QString& supporto) {
        const EsitoArchivi e = SalvoArchivio(programma, supporto, TabellaEEPROM, nullptr);
        return Esito{e.ok, e.classe};
    };
    t.leggo = [](const QString& supporto) {
        Contenuti trovati;
        const QString indice = supporto + QStringLiteral("/ARCHIVI/") + nomiArchivio(TabellaEEPROM).copia;
        if (!QFileInfo::exists(indice))
            return trovati;
        QTemporaryDir dove;
        ArchiveConnection c(copiaDaLeggere(indice, dove));
        if (c.open()) {
            for (const SchedaVeicolo& s : TabellaSchede(c, TabellaEEPROM).tutte())
                trovati[s.FILE.trimmed()] =
                    leggo(PercorsoFileScheda(supporto, TabellaEEPROM, s.MARCA, s.MODELLO, s.FILE));
        }
        return trovati;
    };
    t.ripristino = [](const QString& programma, const QString& supporto) {
        if (!AproArchivioEEPROM(programma, QStringLiteral("ARCHIVIO.MDB")))
            return Esito{false};
        const EsitoArchivi e = RipristinoArchivio(programma, supporto, TabellaEEPROM, nullptr, {});
        ArchiveConnection c(programma + QStringLiteral("/ARCHIVI/ARCHIVIO.MDB"));
        return Esito{e.ok, e.classe, c.open() ? int(TabellaSchede(c, TabellaEEPROM).tutte().size()) : 0};
    };
    return t;
}

// Four software entries of about 300 KB.
Tipo software()
{
    Tipo t;
    t.nome = "software";
    t.atteso = [](const QByteArray& tag) {
        Contenuti c;
        for (const char* nome : {"FW00", "FW01", "FW02", "FW03"})
            c[QLatin1String(nome)] = tag + " | S0 " + tag + " " + nome + QByteArray(300 * 1024, '7');
        return c;
    };
    t.preparo = [t](const QString& programma, const QByteArray& tag) {
        ASSERT_TRUE(CreoArchivioS19(programma, QStringLiteral("SOFTWARE.MDB")));
        ArchiveConnection c(programma + QStringLiteral("/SOFTWARE/SOFTWARE.MDB"));
        ASSERT_TRUE(c.open());
        for (const auto& [nome, dati] : t.atteso(tag)) {
            ASSERT_TRUE(TabellaS19(c).salvo({nome, QString::fromLatin1(tag), QStringLiteral("note")}));
            const QString file = programma + QStringLiteral("/SOFTWARE/FILES19/") + nome + QStringLiteral(".S19");
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            const QByteArray codice = dati.mid(dati.indexOf("| ") + 2);
            ASSERT_EQ(f.write(codice), codice.size());
        }
    };
    t.salvo = [t](const QString& programma, const QString& supporto) {
        QStringList nomi;
        for (const auto& [nome, _] : t.atteso({}))
            nomi << nome;
        const EsitoCopia e = SalvoS19(programma, supporto, nomi);
        return Esito{e.ok, e.classe};
    };
    t.leggo = [](const QString& supporto) {
        Contenuti trovati;
        const QString indice = supporto + QStringLiteral("/SOFTWARE/DBS19.MDB");
        if (!QFileInfo::exists(indice))
            return trovati;
        QTemporaryDir dove;
        const QString copia = copiaDaLeggere(indice, dove);
        ArchiveConnection c(copia);
        if (c.open()) {
            for (const QString& nome : CaricoListaS19(copia)) {
                const auto voce = TabellaS19(c).cerco(nome);
                trovati[nome] = (voce ? voce->VERSIONE.trimmed().toLatin1() : QByteArray("?")) + " | " +
                    leggo(FileS19(supporto, nome));
            }
        }
        return trovati;
    };
    t.ripristino = [t](const QString& programma, const QString& supporto) {
        QStringList nomi;
        for (const auto& [nome, _] : t.atteso({}))
            nomi << nome;
        AgganciAggiornamento agganci;
        agganci.Sovrascrivo = [](const VoceS19&) { return true; };
        const EsitoAggiornamento e = AggiornoS19(programma, supporto, nomi, agganci);
        return Esito{e.copia.ok, e.copia.classe, e.portate};
    };
    return t;
}

// 200 cards: their copying lasts a few seconds, well past the second for which a share's client
// keeps the attributes of a file it wrote.
const Tipo& tipoDi(int indice)
{
    static const Tipo tipi[] = {schede(200), software()};
    return tipi[indice];
}

// Where what the medium holds differs from a backup of `atteso`, the first few entries named;
// empty when it holds that backup whole.
std::string differenze(const Contenuti& trovati, const Contenuti& atteso)
{
    std::string testo;
    int dette = 0;
    const auto dico = [&](const QString& nome, const char* come) {
        if (++dette <= 5)
            testo += " " + nome.toStdString() + " (" + come + ")";
    };
    for (const auto& [nome, dati] : atteso) {
        const auto t = trovati.find(nome);
        if (t == trovati.end())
            dico(nome, "not in the index");
        else if (t->second != dati)
            dico(nome, t->second.startsWith("(none)") ? "no file" : "other content");
    }
    for (const auto& [nome, _] : trovati) {
        if (!atteso.count(nome))
            dico(nome, "not in the backup");
    }
    return dette == 0 ? std::string() : std::to_string(dette) + " entries differ:" + testo;
}

// The part copies a backup left under a folder: hidden names ending in ".part".
QStringList copieParziali(const QString& supporto)
{
    static const QRegularExpression Nome(QStringLiteral("^\\..*\\.part$"));
    QStringList trovate;
    QDirIterator it(supporto, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (Nome.match(QFileInfo(p).fileName()).hasMatch())
            trovate << QDir(supporto).relativeFilePath(p);
    }
    return trovate;
}

std::string classe(const Esito& e)
{
    return e.ok ? std::string("done") : "failed, class " + std::to_string(e.classe);
}

// A backup to an empty folder of the share, then one of changed content over it: both say
// done, and the medium holds each whole, with no part copy left.
class WindowsShare : public ::testing::TestWithParam<int> { };

TEST_P(WindowsShare, TwoBackupsInARowEachMadeWhole)
{
    const Tipo& tipo = tipoDi(GetParam());
    test::LoopbackShare share;
    if (!share.made())
        GTEST_SKIP() << "no Windows-style share: " << share.why().toStdString();
    test::TempProgramFolder programma(false);
    const QString supporto = share.path() + QStringLiteral("/BACKUP");
    const QString sulServer = share.served() + QStringLiteral("/BACKUP");
    ASSERT_TRUE(QDir().mkpath(supporto));
    for (const QByteArray tag : {"old", "new"}) {
        SCOPED_TRACE(std::string(tipo.nome) + ", the " + tag.toStdString() + " backup");
        ASSERT_NO_FATAL_FAILURE(tipo.preparo(programma.path(), tag));
        QElapsedTimer tempo;
        tempo.start();
        const Esito e = tipo.salvo(programma.path(), supporto);
        const qint64 durata = tempo.elapsed();
        EXPECT_TRUE(e.ok) << "the backup " << classe(e) << " after " << durata << " ms";
        EXPECT_EQ(differenze(tipo.leggo(sulServer), tipo.atteso(tag)), "");
        EXPECT_EQ(copieParziali(sulServer), QStringList());
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WindowsShare, ::testing::Values(0, 1),
    [](const ::testing::TestParamInfo<int>& info) { return std::string(tipoDi(info.param).nome); });

// Two installations, each on its own computer (its own mount of one folder), backing up there at
// once over an older backup: A is held in the middle of its run, after its copies, while B runs
// its whole backup; then A goes on. A's backup is made whole and says so; B is refused as busy.
constexpr int FallitoDa = 20;

class TwoComputers : public ::testing::TestWithParam<int> { };

TEST_P(TwoComputers, OneBackupMadeTheOtherToldBusy)
{
    const Tipo& tipo = GetParam() == 0 ? schede(10) : tipoDi(GetParam());
    test::LoopbackSshShare share(2);
    if (!share.made())
        GTEST_SKIP() << "no share mounted twice: " << share.why().toStdString();
    test::TempProgramFolder a(false), b(false);
    const QString daA = share.path(0) + QStringLiteral("/BACKUP");
    const QString daB = share.path(1) + QStringLiteral("/BACKUP");
    const QString sulServer = share.served() + QStringLiteral("/BACKUP");
    ASSERT_TRUE(QDir().mkpath(daA));
    ASSERT_NO_FATAL_FAILURE(tipo.preparo(b.path(), "old"));
    ASSERT_TRUE(tipo.salvo(b.path(), daB).ok);
    ASSERT_EQ(differenze(tipo.leggo(sulServer), tipo.atteso("old")), "");
    ASSERT_NO_FATAL_FAILURE(tipo.preparo(a.path(), "A"));
    ASSERT_NO_FATAL_FAILURE(tipo.preparo(b.path(), "B"));

    int fermo[2], riprendo[2];
    ASSERT_EQ(::pipe(fermo), 0);
    ASSERT_EQ(::pipe(riprendo), 0);
    const pid_t figlio = ::fork();
    ASSERT_GE(figlio, 0);
    if (figlio == 0) {
        ::close(fermo[0]);
        ::close(riprendo[1]);
        test::heldRename() = {QFile::encodeName(daA), fermo[1], riprendo[0], false};
        const Esito e = tipo.salvo(a.path(), daA);
        // Its word as the exit code: 0 done, otherwise the class past a base of its own.
        ::_exit(e.ok ? 0 : FallitoDa + e.classe);
    }
    ::close(fermo[1]);
    ::close(riprendo[0]);
    // A run that hangs on the share instead of reaching the pause fails the test, not the suite.
    pollfd attesa{fermo[0], POLLIN, 0};
    char byte = 0;
    const bool fermato = ::poll(&attesa, 1, 60000) == 1 && ::read(fermo[0], &byte, 1) == 1;
    ::close(fermo[0]);
    if (!fermato)
        ::kill(figlio, SIGKILL);
    const Esito diB = fermato ? tipo.salvo(b.path(), daB) : Esito{};
    ASSERT_EQ(::write(riprendo[1], "r", 1), 1);
    ::close(riprendo[1]);
    int stato = 0;
    ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
    ASSERT_TRUE(fermato) << "A was never held in the middle of its run";
    ASSERT_TRUE(WIFEXITED(stato) && (WEXITSTATUS(stato) == 0 || WEXITSTATUS(stato) >= FallitoDa + NessunaClasse))
        << "A ended " << stato;
    const Esito diA{WEXITSTATUS(stato) == 0, WEXITSTATUS(stato) == 0 ? NessunaClasse : WEXITSTATUS(stato) - FallitoDa};

    SCOPED_TRACE(std::string(tipo.nome) + ": A " + classe(diA) + ", B " + classe(diB));
    // A held the folder first: its backup is made, and B is told the folder is busy.
    EXPECT_TRUE(diA.ok);
    EXPECT_FALSE(diB.ok);
    EXPECT_EQ(diB.classe, ClasseOccupato);
    EXPECT_EQ(differenze(tipo.leggo(sulServer), tipo.atteso("A")), "") << "A's backup on the medium";
    EXPECT_EQ(copieParziali(sulServer), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Kinds, TwoComputers, ::testing::Values(0, 1),
    [](const ::testing::TestParamInfo<int>& info) { return std::string(tipoDi(info.param).nome); });

// A live claim renewed through the share is seen renewed by the share's other clients. A share
// stamps a file's write time when the handle that wrote it closes (and once, a moment after the
// first write through a handle still open): a claim written only through the handle its run holds
// open looks, to every other computer, as old as the run, and past five minutes is taken for a
// dead run's. Seconds are the share's own: a backup's and a reader's claim, made through one
// mount, are renewed a few times some seconds apart, and each time must look, through the other
// mount, as young as a file made just after (unrenewed, they look 2 s old at the first, then
// ten more at each).
TEST(WindowsShareClaim, ARenewedClaimIsSeenRenewedThroughTheShare)
{
    test::LoopbackShare share(2);
    if (!share.made())
        GTEST_SKIP() << "no Windows-style share mounted twice: " << share.why().toStdString();
    struct Presa {
        const char* chi;
        QString cartella;
        std::unique_ptr<MediumClaim> claim;
        QString nome;
    };
    Presa prese[] = {{"a backup's claim", QStringLiteral("/backup"), nullptr, {}},
        {"a reader's claim", QStringLiteral("/reader"), nullptr, {}}};
    for (Presa& p : prese) {
        ASSERT_TRUE(QDir().mkpath(share.served() + p.cartella));
        p.claim = std::make_unique<MediumClaim>(share.path(0) + p.cartella,
            p.cartella == QLatin1String("/backup") ? MediumClaim::Kind::Exclusive : MediumClaim::Kind::Shared);
        ASSERT_TRUE(p.claim->held()) << p.chi;
        for (const QString& f : QDir(share.served() + p.cartella).entryList(QDir::Files | QDir::Hidden)) {
            if (f.startsWith(QLatin1String(".torvex.")))
                p.nome = f;
        }
        ASSERT_FALSE(p.nome.isEmpty()) << p.chi;
    }
    const QString fresco = QStringLiteral("/.fresh");
    for (int giro = 1; giro <= 4; ++giro) {
        ::poll(nullptr, 0, 4000);
        for (Presa& p : prese)
            p.claim->renew();
        QFile(share.path(0) + fresco).remove();
        ASSERT_TRUE(QFile(share.path(0) + fresco).open(QIODevice::WriteOnly));
        for (const Presa& p : prese) {
            SCOPED_TRACE(std::string(p.chi) + ", renewal " + std::to_string(giro));
            // The other client keeps what it learnt of a file for about a second: asked again for a few.
            qint64 eta = 0;
            QElapsedTimer tempo;
            tempo.start();
            do {
                struct stat c{}, f{};
                ASSERT_EQ(::stat(QFile::encodeName(share.path(1) + p.cartella + u'/' + p.nome).constData(), &c), 0);
                ASSERT_EQ(::stat(QFile::encodeName(share.path(1) + fresco).constData(), &f), 0);
                eta = f.st_mtim.tv_sec - c.st_mtim.tv_sec;
                if (eta <= 1)
                    break;
                ::poll(nullptr, 0, 250);
            } while (tempo.elapsed() < 3000);
            EXPECT_LE(eta, 1) << "the renewed claim looks " << eta << " s old through the other mount";
        }
    }
}

// A stick pulled out in the middle of a backup, as the backup puts its first copy in place (its
// FUSE driver killed: what it had not written to the stick is lost), then checked, repaired and
// plugged in again at the same place while the program still runs. The pulled backup fails; in
// the same run the next backup is made whole, and a restore from it brings everything back.
class PulledStick : public ::testing::TestWithParam<int> { };

TEST_P(PulledStick, TheNextBackupAndARestoreGoInTheSameRun)
{
    const Tipo& tipo = GetParam() == 0 ? schede(50) : tipoDi(GetParam());
    test::ExfatStick stick;
    if (!stick.made())
        GTEST_SKIP() << "no stick to pull out: " << stick.why().toStdString();
    test::TempProgramFolder programma(false);
    ASSERT_NO_FATAL_FAILURE(tipo.preparo(programma.path(), "old"));
    ASSERT_TRUE(tipo.salvo(programma.path(), stick.path()).ok);
    ASSERT_NO_FATAL_FAILURE(tipo.preparo(programma.path(), "pulled"));

    int fermo[2], riprendo[2];
    ASSERT_EQ(::pipe(fermo), 0);
    ASSERT_EQ(::pipe(riprendo), 0);
    bool tirata = false;
    // Ends when the backup is held, or, should it never be, once it is over.
    std::thread estrazione([&] {
        char byte = 0;
        if (::read(fermo[0], &byte, 1) == 1)
            tirata = stick.pull();
        [[maybe_unused]] const auto scritto = ::write(riprendo[1], "r", 1);
    });
    test::heldRename() = {QFile::encodeName(stick.path()), fermo[1], riprendo[0], false};
    const Esito interrotto = tipo.salvo(programma.path(), stick.path());
    test::heldRename() = {};
    ::close(fermo[1]);
    estrazione.join();
    for (const int fd : {fermo[0], riprendo[0], riprendo[1]})
        ::close(fd);
    ASSERT_TRUE(tirata) << "the stick was never pulled in the middle of the backup";
    EXPECT_FALSE(interrotto.ok);
    ASSERT_TRUE(stick.plugIn()) << stick.why().toStdString();
    SCOPED_TRACE(std::string(tipo.nome) + ", the pulled backup " + classe(interrotto) + "; the stick's check said: " +
        stick.check().toStdString());

    ASSERT_NO_FATAL_FAILURE(tipo.preparo(programma.path(), "next"));
    const Esito dopo = tipo.salvo(programma.path(), stick.path());
    EXPECT_TRUE(dopo.ok) << "the next backup " << classe(dopo);
    EXPECT_EQ(differenze(tipo.leggo(stick.path()), tipo.atteso("next")), "");
    test::TempProgramFolder altro(false);
    const Esito ripristino = tipo.ripristino(altro.path(), stick.path());
    EXPECT_TRUE(ripristino.ok) << "the restore " << classe(ripristino);
    EXPECT_EQ(ripristino.portate, int(tipo.atteso({}).size()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PulledStick, ::testing::Values(0, 1),
    [](const ::testing::TestParamInfo<int>& info) { return std::string(tipoDi(info.param).nome); });

// The server starts its RPC helpers when a client lists its shares; they leave its process tree
// for sessions of their own, and end with the share all the same, known by its configuration.
TEST(WindowsShareServer, NoProcessOfItOutlivesTheShare)
{
    QString configurazione;
    {
        test::LoopbackShare share;
        if (!share.made())
            GTEST_SKIP() << "no Windows-style share: " << share.why().toStdString();
        configurazione = share.configuration();
        ASSERT_FALSE(QDir(share.mountPoint() + QStringLiteral("/127.0.0.1")).entryList().isEmpty());
        const auto aiutanti = [&] {
            int n = 0;
            for (const pid_t p : test::processesNaming(configurazione)) {
                QFile nome(QStringLiteral("/proc/%1/comm").arg(p));
                n += nome.open(QIODevice::ReadOnly) && nome.readAll().contains("rpcd");
            }
            return n;
        };
        QElapsedTimer tempo;
        tempo.start();
        while (aiutanti() == 0 && tempo.elapsed() < 5000)
            ::poll(nullptr, 0, 50);
        ASSERT_GT(aiutanti(), 0) << "listing the shares started no RPC helper: the test shows nothing";
    }
    QStringList rimasti;
    for (const pid_t p : test::processesNaming(configurazione)) {
        QFile riga(QStringLiteral("/proc/%1/cmdline").arg(p));
        rimasti << (riga.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(riga.readAll().replace('\0', ' ')) : QString());
        ::kill(p, SIGKILL); // not left to the next test
    }
    EXPECT_EQ(rimasti, QStringList());
}

} // namespace
} // namespace torvex
