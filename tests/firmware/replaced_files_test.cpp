// Every file a backup, a restore or an update replaces, through each of its windows: the file
// replaced keeps its owner, group and rights, set-id bits included, and a file that is already
// the one it would be replaced by (one file under two paths) is left alone, the run reported
// done. The firmware tests reach the card and map windows too, so the table covers them all.
#include "archive/ArchiveDb.h"
#include "archive/CopieArchivio.h"
#include "archive/CopieMappe.h"
#include "archive/CopieSchede.h"
#include "core/FolderIdentity.h"
#include "core/MediumClaim.h"
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "firmware/ArchivioS19.h"
#include "firmware/FinestreS19.h"
#include "firmware/SoftwareDb.h"
#include "model/ImageFile.h"
#include "support/Claims.h"
#include "support/Dialogs.h"
#include "support/FileRights.h"
#include "support/PrivateMount.h"
#include "support/ProgramFolder.h"
#include "support/FolderReading.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvex {
namespace {

// What each kind of file the runs copy holds: a base map is a whole image of the unit's memory,
// after its comment lines; the others are copied whatever they hold.
QByteArray contenuto(const QString& file, const QByteArray& testo)
{
    return file.endsWith(QLatin1String(".QVB")) ? "'" + testo + "\r\n" + ImmagineEEPROM::cancellata().testo() : testo;
}

// The user the files belong to, as on a workshop computer where root restores for him.
constexpr uid_t Utente = 1000;
constexpr gid_t Gruppo = 1000;

QByteArray leggo(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void scrivo(const QString& percorso, const QByteArray& dati)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(percorso).absolutePath()));
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dati);
}

// Owner, group and rights of every file under a folder, by its path there.
using Diritti = std::map<QString, std::tuple<uid_t, gid_t, mode_t>>;
Diritti dirittiSotto(const QString& cartella)
{
    Diritti d;
    QDirIterator it(cartella, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        struct stat st{};
        if (::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISREG(st.st_mode))
            d[QDir(cartella).relativeFilePath(p)] = {st.st_uid, st.st_gid, st.st_mode & 07777};
    }
    return d;
}

bool cedoCartella(const QString& cartella, uid_t uid, gid_t gid)
{
    if (::chown(QFile::encodeName(cartella).constData(), uid, gid) != 0)
        return false;
    QDirIterator it(cartella, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (::lchown(QFile::encodeName(it.next()).constData(), uid, gid) != 0)
            return false;
    }
    return true;
}

// The program folder with one card, one base map and one firmware entry, and a medium that
// holds a backup of each.
struct Officina {
    Officina()
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        messaggi.setSostituto([this](const QString& testo, int, const QString&, int) {
            mostrati << testo;
            return int(RispostaSi);
        });
        watchdog.start(60000);
        const QString p = programma.path();
        EXPECT_TRUE(AproArchivioEEPROM(p, QStringLiteral("ARCHIVIO.MDB")));
        {
            ArchiveConnection c(p + QStringLiteral("/ARCHIVI/ARCHIVIO.MDB"));
            EXPECT_TRUE(c.open());
            SchedaVeicolo s;
            s.MARCA = QStringLiteral("Fiat");
            s.MODELLO = QStringLiteral("Punto");
            s.FILE = QStringLiteral("A1");
            EXPECT_TRUE(TabellaSchede(c, TabellaEEPROM).salvo(s));
        }
        scrivo(p + QStringLiteral("/ARCHIVI/EEPROM/Fiat/Punto/A1.QVN"), "image A1");
        scrivo(p + QStringLiteral("/MAPPE_CILINDRATE/A.QVB"), contenuto(QStringLiteral("A.QVB"), "map A"));
        EXPECT_TRUE(CreoArchivioS19(p, QStringLiteral("SOFTWARE.MDB")));
        {
            ArchiveConnection c(p + QStringLiteral("/SOFTWARE/SOFTWARE.MDB"));
            EXPECT_TRUE(c.open());
            EXPECT_TRUE(TabellaS19(c).salvo({QStringLiteral("FW1"), QStringLiteral("01.01"), QStringLiteral("n")}));
        }
        scrivo(p + QStringLiteral("/SOFTWARE/FILES19/FW1.S19"), "S0 FW1");
        EXPECT_TRUE(SalvoArchivio(p, chiavetta.path(), TabellaEEPROM, nullptr).ok);
        EXPECT_TRUE(SalvoMappe(p, chiavetta.path(), {QStringLiteral("A")}).ok);
        EXPECT_TRUE(SalvoS19(p, chiavetta.path(), {QStringLiteral("FW1")}).ok);
    }

    test::TempProgramFolder programma;
    QTemporaryDir chiavetta;
    ProgramSettings settings{programma.path()};
    MessageBox messaggi{settings};
    QStringList mostrati;
    QTimer watchdog;
};

struct Percorso {
    const char* nome;
    const char* file;     // the file the run copies, under the program folder and the medium alike
    bool ripristino;      // from the medium into the program folder; otherwise a backup to the medium
    const char* sezione;  // the window's text for a run that went well
    const char* chiave;
    std::function<QString(Officina&)> eseguo; // the run, through its window; its status line
};

const Percorso percorsi[] = {
    {"cards backup", "ARCHIVI/EEPROM/Fiat/Punto/A1.QVN", false, "Salvat", "SEGNALAZIONE_2",
     [](Officina& o) {
         Salvat f(o.settings, o.messaggi, &o.watchdog, TabellaEEPROM);
         f.NomeFileS()->setText(o.chiavetta.path());
         f.Salva_Click();
         return f.Segnalazione()->text();
     }},
    {"cards restore", "ARCHIVI/EEPROM/Fiat/Punto/A1.QVN", true, "Ripri", "SEGNALAZIONE_2",
     [](Officina& o) {
         Ripri f(o.settings, o.messaggi, &o.watchdog, TabellaEEPROM);
         f.ImpostoCartella(o.chiavetta.path());
         EXPECT_TRUE(test::untilAnswered(f.Lettore()));
         // The card is the archive's already: Yes, replace it. Answered only while this run
         // lasts: a run refused before it asks must leave no answer behind for a later window's
         // question (another test's clear-the-claim question would be answered Yes).
         const test::ModalCloser sostituisco([](QWidget* box) {
             if (auto* si = box->findChild<QAbstractButton*>(QStringLiteral("TastoYes")))
                 si->click();
         });
         f.Ripristina_Click();
         return f.Segnalazione()->text();
     }},
    {"maps backup", "MAPPE_CILINDRATE/A.QVB", false, "SalvatM", "SEGNALAZIONE_3",
     [](Officina& o) {
         CopieMappe f(o.settings, o.messaggi, &o.watchdog, CopieMappe::SalvatM);
         f.NomeFileS()->setText(o.chiavetta.path());
         f.Azione_Click();
         return f.Segnalazione()->text();
     }},
    {"maps restore", "MAPPE_CILINDRATE/A.QVB", true, "Ripri", "SEGNALAZIONE_2",
     [](Officina& o) {
         CopieMappe f(o.settings, o.messaggi, &o.watchdog, CopieMappe::RipriM);
         f.ImpostoCartella(o.chiavetta.path());
         EXPECT_TRUE(test::untilAnswered(f.Lettore()));
         f.Azione_Click();
         return f.Segnalazione()->text();
     }},
    {"firmware backup", "SOFTWARE/FILES19/FW1.S19", false, "SalvatF", "SEGNALAZIONE_4",
     [](Officina& o) {
         CopieS19 f(o.settings, o.messaggi, &o.watchdog, true);
         f.ElencoEsi()->selectAll();
         f.NomeFileS()->setText(o.chiavetta.path());
         f.Azione_Click();
         return f.Segnalazione()->text();
     }},
    {"firmware update", "SOFTWARE/FILES19/FW1.S19", true, "RipriF", "SEGNALAZIONE_3",
     [](Officina& o) {
         CopieS19 f(o.settings, o.messaggi, &o.watchdog, false);
         f.ImpostoCartella(o.chiavetta.path());
         EXPECT_TRUE(test::untilAnswered(f.Lettore()));
         f.ElencoEsi()->selectAll();
         f.Azione_Click();
         return f.Segnalazione()->text();
     }},
};

// The folder the run writes in and the one it reads from.
QString radiceBersaglio(const Officina& o, const Percorso& p)
{
    return p.ripristino ? o.programma.path() : o.chiavetta.path();
}
QString radiceSorgente(const Officina& o, const Percorso& p)
{
    return p.ripristino ? o.chiavetta.path() : o.programma.path();
}

// A run made ready for its window: its source holds new content for its target. `prima` is what
// the target holds before the run, `cartella` the folder of the medium the run claims.
struct Pronta {
    QString bersaglio, cartella;
    QByteArray prima;
};
Pronta preparo(const Officina& o, const Percorso& p)
{
    Pronta r;
    r.bersaglio = radiceBersaglio(o, p) + u'/' + QLatin1String(p.file);
    scrivo(radiceSorgente(o, p) + u'/' + QLatin1String(p.file), contenuto(r.bersaglio, "new content"));
    r.prima = leggo(r.bersaglio);
    r.cartella = o.chiavetta.filePath(QString::fromLatin1(p.file).section(u'/', 0, 0));
    return r;
}

// Root restores into, or backs up over, a tree of user 1000's: every file it replaces stays the
// user's, with its rights and its set-group-id bit, and holds the new content. The user could
// otherwise no longer save the card he owns.
TEST(ReplacedFiles, RootReplacingAUsersFilesKeepsTheirOwnerGroupAndRights)
{
    for (const Percorso& p : percorsi) {
        SCOPED_TRACE(p.nome);
        Officina o;
        const QString bersaglio = radiceBersaglio(o, p) + u'/' + QLatin1String(p.file);
        scrivo(radiceSorgente(o, p) + u'/' + QLatin1String(p.file), contenuto(bersaglio, "new content"));
        // Only root may give files away: elsewhere there is no such tree to make.
        if (!cedoCartella(radiceBersaglio(o, p), Utente, Gruppo))
            GTEST_SKIP() << "files cannot be given to another user here";
        ASSERT_EQ(::chmod(QFile::encodeName(bersaglio).constData(), 02664), 0);
        const Diritti prima = dirittiSotto(radiceBersaglio(o, p));
        ASSERT_EQ(std::get<2>(prima.at(QLatin1String(p.file))), 02664u);

        EXPECT_EQ(p.eseguo(o), o.settings.LeggoTesto(QLatin1String(p.sezione), QLatin1String(p.chiave)));
        EXPECT_EQ(leggo(bersaglio), contenuto(bersaglio, "new content"));
        const Diritti dopo = dirittiSotto(radiceBersaglio(o, p));
        for (const auto& [file, diritti] : prima) {
            if (dopo.count(file)) {
                EXPECT_EQ(dopo.at(file), diritti) << file.toStdString();
            }
        }
        EXPECT_TRUE(dopo.count(QLatin1String(p.file)));
    }
}

// The file the run would replace is the one it copies, under a second path: nothing is copied
// onto it, and the run is reported done. A hard link, and a second mount of the file, where a
// copy beside it cannot take its place (the mount holds it): the run must not blame the disk,
// since nothing on it needed to change. In a folder that takes no new file a copy beside the
// hard link would fail too, as on a medium mounted a second time read-only; a backup whose own
// folder there takes no file cannot claim it, and is refused for want of the right to write,
// never run unclaimed.
TEST(ReplacedFiles, OneFileUnderTwoPathsIsLeftAloneAndTheRunReportedDone)
{
    enum Via { HardLink, HardLinkInAClosedFolder, Mount };
    for (const Via via : {HardLink, HardLinkInAClosedFolder, Mount}) {
        SCOPED_TRACE(via == HardLink ? "a hard link" : via == Mount ? "a second mount" : "a hard link, closed folder");
        for (const Percorso& p : percorsi) {
            SCOPED_TRACE(p.nome);
            Officina o;
            const QString sorgente = radiceSorgente(o, p) + u'/' + QLatin1String(p.file);
            const QString bersaglio = radiceBersaglio(o, p) + u'/' + QLatin1String(p.file);
            const QString cartella = QFileInfo(bersaglio).absolutePath();
            if (via != Mount) {
                ASSERT_TRUE(QFile::remove(bersaglio));
                ASSERT_EQ(::link(QFile::encodeName(sorgente).constData(), QFile::encodeName(bersaglio).constData()),
                          0);
            }
            std::optional<test::PrivateMount> montato;
            if (via == Mount && !montato.emplace(sorgente, bersaglio).made())
                GTEST_SKIP() << "no mount can be made here";
            const QByteArray prima = leggo(sorgente);
            if (via == HardLinkInAClosedFolder) {
                ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 0555), 0);
            }
            QString stato;
            {
                test::ObeyFileRights obbedisco;
                stato = p.eseguo(o);
            }
            ::chmod(QFile::encodeName(cartella).constData(), 0755);
            const bool senzaPresa = via == HardLinkInAClosedFolder && !p.ripristino &&
                                    QFileInfo(QString::fromLatin1(p.file)).path().count(u'/') == 0;
            EXPECT_EQ(stato, senzaPresa ? o.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("ERRORE_8"))
                                        : o.settings.LeggoTesto(QLatin1String(p.sezione), QLatin1String(p.chiave)));
            EXPECT_TRUE(SameEntry(sorgente, bersaglio)) << "copied onto itself";
            EXPECT_EQ(leggo(bersaglio), prima);
            EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      QStringList{QFileInfo(bersaglio).fileName()});
        }
    }
}

// A link where a run puts its file, leading to a set-id program of root's (left on a medium, or
// made by anyone who may write there): the run replaces the link, never what it leads to, and
// the new file takes none of that program's owner or rights. A run that leaves such an entry
// out leaves the link and the program as they were, and says so: its status names the entry
// and is not the plain "done".
TEST(ReplacedFiles, ALinkToASetIdRootFileIsReplacedWithoutItsRights)
{
    QTemporaryDir sistema;
    const QString programmaDiRoot = sistema.filePath(QStringLiteral("tool"));
    const QByteArray daRoot = QFile::encodeName(programmaDiRoot);
    int sostituiti = 0;
    for (const Percorso& p : percorsi) {
        SCOPED_TRACE(p.nome);
        Officina o;
        scrivo(programmaDiRoot, "root's program");
        if (::chown(daRoot.constData(), 0, 0) != 0)
            GTEST_SKIP() << "no file of root's can be made here";
        ASSERT_EQ(::chmod(daRoot.constData(), 06755), 0);
        const QString bersaglio = radiceBersaglio(o, p) + u'/' + QLatin1String(p.file);
        const QByteArray nuovo = contenuto(bersaglio, "new content");
        scrivo(radiceSorgente(o, p) + u'/' + QLatin1String(p.file), nuovo);
        ASSERT_TRUE(QFile::remove(bersaglio));
        ASSERT_TRUE(QFile::link(programmaDiRoot, bersaglio));

        const QString stato = p.eseguo(o);
        struct stat st{};
        ASSERT_EQ(::lstat(QFile::encodeName(bersaglio).constData(), &st), 0);
        if (S_ISREG(st.st_mode)) {
            ++sostituiti;
            EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID), 0u) << std::oct << st.st_mode;
            EXPECT_EQ(leggo(bersaglio), nuovo);
        } else {
            const QString voce = QFileInfo(QLatin1String(p.file)).completeBaseName();
            EXPECT_NE(stato, o.settings.LeggoTesto(QLatin1String(p.sezione), QLatin1String(p.chiave)));
            EXPECT_TRUE(stato.section(u'\n', -1).endsWith(u' ' + voce)) << stato.toStdString();
        }
        EXPECT_EQ(leggo(programmaDiRoot), "root's program");
        ASSERT_EQ(::stat(daRoot.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 06755u);
    }
    EXPECT_GT(sostituiti, 0);
}

// The text a window shows for a run refused by `chi`'s claim: the busy text of its kind (a run
// of this computer's is a copy of the program here, never another installation), up to where it
// names the run, then the computer, the account and when the run began (local time).
void nominaOccupante(const ProgramSettings& settings, const QString& stato, const ClaimHolder& chi)
{
    const QString chiave = QLatin1String(chi.backup ? "SUPPORTO_OCCUPATO" : "SUPPORTO_LETTO")
                           + QLatin1String(chi.thisComputer ? "_QUI" : "");
    const QString testo = settings.LeggoTesto(QStringLiteral("ERRORI"), chiave);
    ASSERT_FALSE(testo.isEmpty()) << chiave.toStdString();
    EXPECT_TRUE(stato.startsWith(testo.section(QStringLiteral("%1"), 0, 0))) << stato.toStdString();
    for (const QString& parte : {chi.computer, chi.account,
                                 chi.began.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))}) {
        EXPECT_FALSE(parte.isEmpty());
        EXPECT_TRUE(stato.contains(parte)) << stato.toStdString() << " does not name " << parte.toStdString();
    }
}

// Another installation's run holding the medium's folder: every backup is refused while any run
// is there, a restore or an update while a backup is; the window says why, naming that run, and
// neither the medium nor the program folder changes. Restores and updates run beside each other.
TEST(ReplacedFiles, ARunOfAnotherInstallationOnTheMediumRefusesWhatCannotRunBesideIt)
{
    for (const MediumClaim::Kind altro : {MediumClaim::Kind::Exclusive, MediumClaim::Kind::Shared}) {
        for (const Percorso& p : percorsi) {
            const bool rifiutato = altro == MediumClaim::Kind::Exclusive || !p.ripristino;
            SCOPED_TRACE(std::string(p.nome) + (altro == MediumClaim::Kind::Exclusive ? ", beside a backup"
                                                                                        : ", beside a restore"));
            Officina o;
            const auto [bersaglio, cartella, prima] = preparo(o, p);
            const MediumClaim presa(cartella, altro);
            ASSERT_TRUE(presa.held());

            const QString stato = p.eseguo(o);
            if (rifiutato) {
                const MediumClaim prova(cartella, MediumClaim::Kind::Exclusive);
                ASSERT_TRUE(prova.busy());
                EXPECT_TRUE(prova.holder().thisComputer);
                nominaOccupante(o.settings, stato, prova.holder());
                EXPECT_EQ(leggo(bersaglio), prima);
            } else {
                EXPECT_EQ(stato, o.settings.LeggoTesto(QLatin1String(p.sezione), QLatin1String(p.chiave)));
                EXPECT_EQ(leggo(bersaglio), contenuto(bersaglio, "new content"));
            }
            // A run of this computer's, renewed lately: nothing asks to clear its claim.
            const QString domanda = o.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("TOLGO_OCCUPAZIONE"));
            for (const QString& mostrato : o.mostrati)
                EXPECT_FALSE(mostrato.contains(domanda)) << mostrato.toStdString();
        }
    }
}

// A backup's claim left on the medium by another computer that died (killed mid-run), last
// renewed `rinnovata` ago by the medium's clock: a process of its own whose system calls itself
// by another name makes it, and is killed.
class ClaimOfADeadComputer {
public:
    static constexpr char Computer[] = "OFFICINA-2";
    // Unrenewed for longer than a live run leaves its claim, not yet for StaleAfter.
    static constexpr std::chrono::seconds Lontana = 2 * MediumClaim::RenewEvery + std::chrono::seconds(60);

    ClaimOfADeadComputer(const QString& cartella, std::chrono::seconds rinnovata)
    {
        int pronto[2];
        if (::pipe(pronto) != 0)
            return;
        figlio_ = ::fork();
        if (figlio_ == 0) {
            ::close(pronto[0]);
            char esito = 'n';
            if (::unshare(CLONE_NEWUTS) == 0 && ::sethostname(Computer, sizeof Computer - 1) == 0) {
                auto* presa = new MediumClaim(cartella, MediumClaim::Kind::Exclusive);
                esito = presa->held() ? 'y' : 'n';
            }
            (void)!::write(pronto[1], &esito, 1);
            for (;;)
                ::pause();
        }
        ::close(pronto[1]);
        char esito = 'n';
        made_ = figlio_ > 0 && ::read(pronto[0], &esito, 1) == 1 && esito == 'y';
        ::close(pronto[0]);
        if (figlio_ > 0) {
            ::kill(figlio_, SIGKILL);
            ::waitpid(figlio_, nullptr, 0);
        }
        made_ = made_ && test::writtenAgo(cartella + QLatin1Char('/') + QLatin1String(MediumClaimName), rinnovata);
    }
    bool made() const { return made_; }

private:
    pid_t figlio_ = -1;
    bool made_ = false;
};

// The installer answers the question whether the run holding the folder has ended Yes (clear
// its claim) when `tolgo`, No otherwise, each question kept in `domande`; any other message Yes.
void rispondoAllaDomanda(Officina& o, QStringList& domande, bool tolgo)
{
    const QString domanda = o.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("TOLGO_OCCUPAZIONE"));
    o.messaggi.setSostituto([&domande, domanda, tolgo](const QString& testo, int, const QString&, int) {
        if (!testo.endsWith(domanda))
            return int(RispostaSi);
        domande << testo;
        return int(tolgo ? RispostaSi : RispostaNo);
    });
}

// Each window refused by the claim of another computer's run names that computer and when the
// claim was last renewed, and, once it has gone unrenewed for longer than a live run leaves it,
// asks whether the run has ended: No leaves everything as it was, the claim too; Yes clears
// that claim and runs again, once, and the run is made.
TEST(ReplacedFiles, AClaimOfAnotherComputerIsNamedAndClearedOnlyWhenTheInstallerSaysSo)
{
    for (const bool tolgo : {false, true}) {
        for (const Percorso& p : percorsi) {
            SCOPED_TRACE(std::string(p.nome) + (tolgo ? ", cleared" : ", kept"));
            Officina o;
            QStringList domande;
            rispondoAllaDomanda(o, domande, tolgo);
            const auto [bersaglio, cartella, prima] = preparo(o, p);
            const ClaimOfADeadComputer morto(cartella, ClaimOfADeadComputer::Lontana);
            if (!morto.made())
                GTEST_SKIP() << "no process can call itself by another name here";
            ClaimHolder chi;
            {
                const MediumClaim prova(cartella, MediumClaim::Kind::Shared);
                ASSERT_TRUE(prova.busy());
                chi = prova.holder();
            }
            EXPECT_EQ(chi.computer, QLatin1String(ClaimOfADeadComputer::Computer));
            EXPECT_FALSE(chi.thisComputer);

            const QString stato = p.eseguo(o);
            ASSERT_EQ(domande.size(), 1);
            nominaOccupante(o.settings, domande.first(), chi);
            const QString rinnovata = o.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("PRESA_RINNOVATA_MINUTI"))
                                          .arg(ClaimOfADeadComputer::Lontana.count() / 60);
            EXPECT_TRUE(domande.first().contains(rinnovata)) << domande.first().toStdString();
            if (tolgo) {
                EXPECT_EQ(stato, o.settings.LeggoTesto(QLatin1String(p.sezione), QLatin1String(p.chiave)));
                EXPECT_EQ(leggo(bersaglio), contenuto(bersaglio, "new content"));
                EXPECT_TRUE(MediumClaim(cartella, MediumClaim::Kind::Exclusive).held());
            } else {
                nominaOccupante(o.settings, stato, chi);
                EXPECT_EQ(leggo(bersaglio), prima);
                EXPECT_TRUE(MediumClaim(cartella, MediumClaim::Kind::Exclusive).busy());
            }
        }
    }
}

// A claim of another computer's run renewed lately, by the medium's clock: its run is alive.
// The window names it and says so, and never offers to clear it.
TEST(ReplacedFiles, AClaimOfAnotherComputerRenewedLatelyIsNeverOfferedToClear)
{
    for (const Percorso& p : percorsi) {
        SCOPED_TRACE(p.nome);
        Officina o;
        const auto [bersaglio, cartella, prima] = preparo(o, p);
        const ClaimOfADeadComputer vivo(cartella, MediumClaim::RenewEvery);
        if (!vivo.made())
            GTEST_SKIP() << "no process can call itself by another name here";

        const QString stato = p.eseguo(o);
        EXPECT_TRUE(stato.contains(QLatin1String(ClaimOfADeadComputer::Computer))) << stato.toStdString();
        EXPECT_TRUE(stato.contains(o.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("PRESA_RINNOVATA_ORA"))))
            << stato.toStdString();
        EXPECT_EQ(o.mostrati, QStringList());
        EXPECT_EQ(leggo(bersaglio), prima);
        EXPECT_TRUE(MediumClaim(cartella, MediumClaim::Kind::Exclusive).busy());
    }
}

// A run of this computer's holding the folder (one stuck on a medium that stopped answering, its
// program still running): each window calls it a copy of the program on this computer, and asks
// whether it has ended only once the medium's clock shows it unrenewed for over a minute. Yes
// clears it, as any other claim, and the run is made.
TEST(ReplacedFiles, AClaimOfThisComputerIsAskedAboutOnceUnrenewedForOverAMinute)
{
    struct Caso {
        const char* nome;
        std::chrono::seconds rinnovata;
        bool chiesto, tolgo;
    };
    const Caso casi[] = {{"renewed 10 s ago", std::chrono::seconds(10), false, false},
                         {"renewed 2 min ago, kept", std::chrono::minutes(2), true, false},
                         {"renewed 2 min ago, cleared", std::chrono::minutes(2), true, true}};
    for (const Caso& c : casi) {
        for (const Percorso& p : percorsi) {
            SCOPED_TRACE(std::string(p.nome) + ", " + c.nome);
            Officina o;
            QStringList domande;
            rispondoAllaDomanda(o, domande, c.tolgo);
            const auto [bersaglio, cartella, prima] = preparo(o, p);
            const MediumClaim presa(cartella, MediumClaim::Kind::Exclusive);
            ASSERT_TRUE(presa.held());
            ASSERT_TRUE(test::writtenAgo(cartella + QLatin1Char('/') + QLatin1String(MediumClaimName), c.rinnovata));
            ClaimHolder chi;
            {
                const MediumClaim prova(cartella, MediumClaim::Kind::Exclusive);
                ASSERT_TRUE(prova.busy());
                chi = prova.holder();
            }
            ASSERT_TRUE(chi.thisComputer);

            const QString stato = p.eseguo(o);
            ASSERT_EQ(domande.size(), c.chiesto ? 1 : 0);
            if (c.chiesto) {
                nominaOccupante(o.settings, domande.first(), chi);
                EXPECT_TRUE(domande.first().contains(
                    o.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("PRESA_RINNOVATA_MINUTI")).arg(2)))
                    << domande.first().toStdString();
            }
            if (c.tolgo) {
                EXPECT_EQ(stato, o.settings.LeggoTesto(QLatin1String(p.sezione), QLatin1String(p.chiave)));
                EXPECT_EQ(leggo(bersaglio), contenuto(bersaglio, "new content"));
            } else {
                nominaOccupante(o.settings, stato, chi);
                EXPECT_EQ(leggo(bersaglio), prima);
            }
        }
    }
}

// A claim whose time is ahead of the medium's clock by more than a minute (a stick moved from a
// computer that keeps another time): its age is unknown, the window says so, and asks at once.
TEST(ReplacedFiles, AClaimAheadOfTheMediumsClockIsSaidOfUnknownAgeAndAskedAbout)
{
    for (const Percorso& p : percorsi) {
        SCOPED_TRACE(p.nome);
        Officina o;
        const QString avanti = o.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("PRESA_AVANTI"));
        ASSERT_FALSE(avanti.isEmpty());
        QStringList domande;
        rispondoAllaDomanda(o, domande, false);
        const auto [bersaglio, cartella, prima] = preparo(o, p);
        const QString claim = cartella + QLatin1Char('/') + QLatin1String(MediumClaimName);
        ASSERT_TRUE(test::writeFile(claim, test::HandClaim{}.text()));
        ASSERT_TRUE(test::writtenAgo(claim, -std::chrono::minutes(2)));

        const QString stato = p.eseguo(o);
        ASSERT_EQ(domande.size(), 1);
        EXPECT_TRUE(domande.first().contains(avanti)) << domande.first().toStdString();
        EXPECT_TRUE(stato.contains(avanti)) << stato.toStdString();
        EXPECT_FALSE(stato.contains(o.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("PRESA_RINNOVATA_ORA"))));
        EXPECT_EQ(leggo(bersaglio), prima);
        EXPECT_EQ(leggo(claim), test::HandClaim{}.text());
    }
}

// Something other than a file under the claim's name in the run's folder: every window refuses
// the run, names the entry for the installer to remove, and changes nothing.
TEST(ReplacedFiles, AnEntryInAClaimsPlaceIsNamedForTheInstallerToRemove)
{
    for (const Percorso& p : percorsi) {
        SCOPED_TRACE(p.nome);
        Officina o;
        const auto [bersaglio, cartella, prima] = preparo(o, p);
        const QString voce = cartella + QLatin1Char('/') + QLatin1String(MediumClaimName);
        ASSERT_EQ(::mkfifo(QFile::encodeName(voce).constData(), 0644), 0);

        const QString stato = p.eseguo(o);
        EXPECT_TRUE(stato.startsWith(o.settings.LeggoTesto(QStringLiteral("ERRORI"), QStringLiteral("VOCE_ESTRANEA")).arg(voce)))
            << stato.toStdString();
        EXPECT_EQ(leggo(bersaglio), prima);
        EXPECT_TRUE(QFileInfo(voce).exists());
    }
}

// The refusal and the question as the installer sees them, in both languages: the window's
// status line and the question box, grabbed as pictures into TORVEX_SHOTS when it is set.
TEST(ReplacedFiles, TheRefusalAndTheQuestionAsTheInstallerSeesThem)
{
    for (const char* lingua : {"INGLESE", "ITALIANO"}) {
        SCOPED_TRACE(lingua);
        Officina o;
        o.settings.NomeLingua = QLatin1String(lingua);
        o.messaggi.setSostituto({});
        const QString cartella = o.chiavetta.filePath(QStringLiteral("SOFTWARE"));
        const ClaimOfADeadComputer morto(cartella, ClaimOfADeadComputer::Lontana);
        if (!morto.made())
            GTEST_SKIP() << "no process can call itself by another name here";
        const QString foto = qEnvironmentVariable("TORVEX_SHOTS");
        CopieS19 f(o.settings, o.messaggi, &o.watchdog, true);
        f.resize(760, 520);
        f.show();
        f.ElencoEsi()->selectAll();
        f.NomeFileS()->setText(o.chiavetta.path());
        QString chiesto;
        test::clickInNextModal(QStringLiteral("TastoNo"), [&](QWidget* box) {
            const auto* testo = box->findChild<QLabel*>(QStringLiteral("Segnalazione"));
            chiesto = testo ? testo->text() : QString();
            if (!foto.isEmpty())
                box->grab().save(foto + QStringLiteral("/question-%1.png").arg(QLatin1String(lingua)));
        });
        f.Azione_Click();
        if (!foto.isEmpty())
            f.grab().save(foto + QStringLiteral("/window-%1.png").arg(QLatin1String(lingua)));
        EXPECT_TRUE(f.Segnalazione()->text().contains(QLatin1String(ClaimOfADeadComputer::Computer)))
            << f.Segnalazione()->text().toStdString();
        EXPECT_TRUE(chiesto.contains(QLatin1String(ClaimOfADeadComputer::Computer))) << chiesto.toStdString();
    }
}

} // namespace
} // namespace torvex
