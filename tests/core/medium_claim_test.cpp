// The claim on a backup's folder: a backup excludes every other run there and restores share
// it, whatever computer, account or process asks; a claim whose run is gone never blocks the
// folder for good; what stands in a claim's place and is no claim never hangs nor passes for
// none; and a claim leaves nothing behind.
#include "core/MediumClaim.h"

#include "support/Claims.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace torvex {
namespace {

using Kind = MediumClaim::Kind;
using State = MediumClaim::State;
using test::HandClaim;

const char* nomeDi(Kind k)
{
    return k == Kind::Exclusive ? "backup" : "reader";
}

// What the folder holds besides what a test put there.
QStringList contenuto(const QString& cartella)
{
    return QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray leggo(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString cancello(const QTemporaryDir& d)
{
    return d.filePath(QLatin1String(MediumClaimName));
}

TEST(MediumClaim, ABackupExcludesEveryOtherRunAndReadersShare)
{
    struct Caso {
        Kind primo, secondo;
        bool occupato;
    };
    const Caso casi[] = {{Kind::Exclusive, Kind::Exclusive, true},
                         {Kind::Exclusive, Kind::Shared, true},
                         {Kind::Shared, Kind::Exclusive, true},
                         {Kind::Shared, Kind::Shared, false}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(nomeDi(c.primo)) + " then " + nomeDi(c.secondo));
        QTemporaryDir cartella;
        {
            const MediumClaim primo(cartella.path(), c.primo);
            ASSERT_EQ(primo.state(), State::Held);
            // Another run of this very process counts as another run.
            const MediumClaim secondo(cartella.path(), c.secondo);
            EXPECT_EQ(secondo.state(), c.occupato ? State::Busy : State::Held);
            if (c.occupato) {
                EXPECT_EQ(secondo.holder().backup, c.primo == Kind::Exclusive);
                EXPECT_TRUE(secondo.holder().thisComputer);
                EXPECT_FALSE(secondo.holder().token.isEmpty());
            }
        }
        // Both gone, and nothing of theirs left: the folder is free again.
        EXPECT_EQ(contenuto(cartella.path()), QStringList());
        const MediumClaim dopo(cartella.path(), Kind::Exclusive);
        EXPECT_TRUE(dopo.held());
    }
}

// What a claim's file says, and who may read it, whatever the umask.
TEST(MediumClaim, AClaimNamesItsRunAndEveryAccountReadsIt)
{
    QTemporaryDir cartella;
    const mode_t prima = ::umask(077);
    const MediumClaim claim(cartella.path(), Kind::Exclusive);
    ::umask(prima);
    ASSERT_TRUE(claim.held());
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(cancello(cartella)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    const QByteArray testo = leggo(cancello(cartella));
    const test::ThisRun me;
    for (const QByteArray& riga : {QByteArray("kind=backup\n"), "computer=" + me.computer + '\n', "machine=" + me.machine + '\n',
                                   "boot=" + me.boot + '\n', "pid=" + me.pid + '\n', "start=" + me.start + '\n',
                                   QByteArray("program=torvex")}) {
        EXPECT_TRUE(testo.contains(riga)) << riga.constData() << " not in\n" << testo.constData();
    }
    EXPECT_TRUE(testo.contains("\naccount=") && testo.contains("\nuid=") && testo.contains("\nbegan="));
}

TEST(MediumClaim, AClaimOfARunKilledOnThisComputerIsClearedAtOnce)
{
    for (const Kind tenuto : {Kind::Exclusive, Kind::Shared}) {
        SCOPED_TRACE(nomeDi(tenuto));
        QTemporaryDir cartella;
        test::ClaimInChild altro(cartella.path(), tenuto);
        ASSERT_TRUE(altro.held());
        EXPECT_TRUE(MediumClaim(cartella.path(), Kind::Exclusive).busy());
        altro.kill();
        // Its file stays, and is no claim any more.
        EXPECT_EQ(contenuto(cartella.path()).size(), 1);
        {
            const MediumClaim dopo(cartella.path(), Kind::Exclusive);
            EXPECT_TRUE(dopo.held());
        }
        EXPECT_EQ(contenuto(cartella.path()), QStringList());
    }
}

// Claims written by hand as other computers, other starts of this one, other processes of it,
// this process and runs cut off leave them: a live one keeps the folder, a dead one is cleared,
// judged by what can tell.
TEST(MediumClaim, AClaimIsJudgedByWhereItWasMadeAndByTheMediumsClock)
{
    using std::chrono::seconds;
    const seconds Fresco = MediumClaim::StaleAfter - seconds(60);
    const seconds Vecchio = MediumClaim::StaleAfter + seconds(60);
    const HandClaim mio = HandClaim::ofThisRun();
    // A run of this process that is alive elsewhere: its token is one of the process's live ones.
    QTemporaryDir altrove;
    const MediumClaim vivente(altrove.path(), Kind::Exclusive);
    ASSERT_TRUE(vivente.held());
    const QByteArray tokenVivo = test::tokenIn(leggo(cancello(altrove)));
    ASSERT_FALSE(tokenVivo.isEmpty());
    const auto cambiato = [](HandClaim c, auto campo, QByteArray valore) {
        c.*campo = std::move(valore);
        return c;
    };
    struct Caso {
        const char* nome;
        QByteArray testo;
        seconds scritto;
        bool vivo;
        bool bloccato = false; // the test holds a lock on it, as its run would
    };
    // A reader that meets a claim still being written waits a moment: not on the clock here.
    MediumClaim::SetWaitForTests([](std::chrono::milliseconds) {});
    const Caso casi[] = {
        {"another computer, renewed lately", HandClaim{}.text(), Fresco, true},
        {"another computer, not renewed", HandClaim{}.text(), Vecchio, false},
        // The same disk image in two machines: the name tells them apart.
        {"another computer of the same machine id, not renewed", cambiato(mio, &HandClaim::computer, "CLONE").text(),
         Vecchio, false},
        {"this computer before it last started", cambiato(mio, &HandClaim::boot, "not-this-boot").text(), Fresco,
         false},
        // Two computers cloned from one disk image: the other's live claim looks like one of an
        // earlier start of this one, and is renewed.
        {"this computer before it last started, renewed lately", cambiato(mio, &HandClaim::boot, "not-this-boot").text(),
         MediumClaim::RenewEvery, true},
        // The process outlives a run whose claim could not be removed: its token tells.
        {"this process, a token it no longer holds", mio.text(), seconds(0), false},
        {"this process, a token of a live run", cambiato(mio, &HandClaim::token, tokenVivo).text(), Vecchio, true},
        // A second mount of a share: its lock is not seen here, its process is, and it renews.
        {"another process of this computer, renewed", HandClaim::ofThisRun(::getppid()).text(), Fresco, true},
        {"another process of this computer, not renewed", HandClaim::ofThisRun(::getppid()).text(), Vecchio, false},
        {"this computer, its process gone", cambiato(mio, &HandClaim::pid, "999999999").text(), Fresco, false},
        {"this computer, its pid taken by another process", cambiato(mio, &HandClaim::start, "1").text(), Fresco,
         false},
        // A run in another pid namespace of this computer: its pid means nothing here, its lock does.
        {"this computer, its lock held", cambiato(mio, &HandClaim::pid, "999999999").text(), Vecchio, true, true},
        {"being written", QByteArray(), Fresco, true},
        {"cut off while it was written", mio.text().left(40), Vecchio, false},
        // Stamped by a clock ahead of the medium's: a little is taken for now, more for an
        // unknown age, as much as StaleAfter for no renewal at all.
        {"another computer, 10 s ahead of the medium's clock", HandClaim{}.text(), seconds(-10), true},
        {"another computer, 2 min ahead of the medium's clock", HandClaim{}.text(), seconds(-120), true},
        {"another computer, an hour ahead of the medium's clock", HandClaim{}.text(), seconds(-3600), false},
    };
    for (const Caso& c : casi) {
        for (const bool lettore : {false, true}) {
            for (const Kind kind : {Kind::Exclusive, Kind::Shared}) {
                // A reader's claim excludes only a backup.
                if (lettore && kind == Kind::Shared)
                    continue;
                SCOPED_TRACE(std::string(c.nome) + (lettore ? ", a reader's claim, met by a " : ", met by a ")
                             + nomeDi(kind));
                QTemporaryDir cartella;
                const QString file = lettore ? cartella.filePath(QLatin1String(MediumReaderPrefix) + "handmadetoken001")
                                             : cancello(cartella);
                const QByteArray testo = lettore ? QByteArray(c.testo).replace("kind=backup", "kind=reader") : c.testo;
                ASSERT_TRUE(test::writeFile(file, testo));
                ASSERT_TRUE(test::writtenAgo(file, c.scritto));
                const test::OfdLock blocco(c.bloccato ? file : QString());
                {
                    const MediumClaim claim(cartella.path(), kind);
                    ASSERT_EQ(claim.state(), c.vivo ? State::Busy : State::Held);
                    EXPECT_EQ(QFileInfo::exists(file) && leggo(file) == testo, c.vivo);
                    // How long ago it was last written, by the medium's clock; unknown for a time
                    // ahead of it by more than a minute.
                    if (c.vivo) {
                        const bool avanti = c.scritto < -seconds(60);
                        EXPECT_EQ(claim.holder().aheadOfMedium, avanti);
                        if (avanti) {
                            EXPECT_FALSE(claim.holder().renewedAgo);
                            EXPECT_FALSE(claim.holder().renewedLately());
                        } else {
                            const seconds eta = std::max(c.scritto, seconds(0));
                            ASSERT_TRUE(claim.holder().renewedAgo);
                            EXPECT_GE(*claim.holder().renewedAgo, eta);
                            EXPECT_LE(*claim.holder().renewedAgo, eta + seconds(5));
                        }
                    }
                    if (c.vivo && !c.testo.isEmpty()) {
                        EXPECT_EQ(claim.holder().token, test::tokenIn(c.testo));
                        EXPECT_EQ(claim.holder().backup, !lettore);
                        EXPECT_EQ(claim.holder().account, "installer2");
                        EXPECT_EQ(claim.holder().program, "torvex 0.1");
                        EXPECT_EQ(claim.holder().began,
                                  QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07Z"), Qt::ISODate));
                    }
                }
                const QStringList resta = contenuto(cartella.path());
                EXPECT_EQ(resta, c.vivo ? QStringList{QFileInfo(file).fileName()} : QStringList());
            }
        }
    }
    MediumClaim::SetWaitForTests(nullptr);
    // The window names who holds the folder.
    QTemporaryDir cartella;
    ASSERT_TRUE(test::writeFile(cancello(cartella), HandClaim{}.text()));
    const MediumClaim claim(cartella.path(), Kind::Exclusive);
    ASSERT_TRUE(claim.busy());
    EXPECT_EQ(claim.holder().computer, "OFFICE-PC");
    EXPECT_FALSE(claim.holder().thisComputer);
}

std::vector<std::chrono::milliseconds> attese;
QString cancelloCheSiLibera;

// A reader holds the backup's claim only while it puts its own down: a backup waits for it as
// readers do, and neither waits for a backup.
TEST(MediumClaim, ARunWaitsAWhileForAReaderToRegisterButNeverForABackup)
{
    // Live runs of another process of this computer (the test's parent runs on).
    HandClaim registra = HandClaim::ofThisRun(::getppid());
    registra.kind = "register";
    HandClaim backup = HandClaim::ofThisRun(::getppid());
    struct Caso {
        const char* nome;
        QByteArray cancello;
        bool siLibera;
        State atteso;
        std::chrono::milliseconds attesa; // in all
    };
    const Caso casi[] = {
        {"a reader registering, done soon", registra.text(), true, State::Held, std::chrono::milliseconds(25)},
        {"a reader registering for ever", registra.text(), false, State::Busy, std::chrono::milliseconds(2000)},
        {"a backup", backup.text(), false, State::Busy, std::chrono::milliseconds(0)},
    };
    MediumClaim::SetWaitForTests([](std::chrono::milliseconds quanto) {
        attese.push_back(quanto);
        if (!cancelloCheSiLibera.isEmpty())
            QFile::remove(std::exchange(cancelloCheSiLibera, QString()));
    });
    for (const Caso& c : casi) {
        for (const Kind kind : {Kind::Shared, Kind::Exclusive}) {
            SCOPED_TRACE(std::string(c.nome) + ", met by a " + nomeDi(kind));
            QTemporaryDir cartella;
            ASSERT_TRUE(test::writeFile(cancello(cartella), c.cancello));
            attese.clear();
            cancelloCheSiLibera = c.siLibera ? cancello(cartella) : QString();
            const MediumClaim claim(cartella.path(), kind);
            EXPECT_EQ(claim.state(), c.atteso);
            std::chrono::milliseconds tutte{0};
            for (const auto a : attese)
                tutte += a;
            EXPECT_EQ(tutte, c.attesa);
        }
    }
    MediumClaim::SetWaitForTests(nullptr);
}

// A FIFO, a folder, a link where a claim's file belongs: never opened to wait on, never read as
// no claim. The run fails, naming the entry for the installer to remove.
TEST(MediumClaim, WhatIsNoFileInAClaimsPlaceFailsTheRunAtOnce)
{
    const std::function<bool(const QString&)> cose[] = {
        [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; },
        [](const QString& p) { return QDir().mkdir(p); },
        [](const QString& p) { return QFile::link(QStringLiteral("/dev/null"), p); },
        [](const QString& p) { return QFile::link(p + QStringLiteral(".nowhere"), p); },
    };
    const char* nomi[] = {"a FIFO", "a folder", "a link", "a link to nothing"};
    for (int i = 0; i < 4; ++i) {
        for (const bool lettore : {false, true}) {
            for (const Kind kind : {Kind::Exclusive, Kind::Shared}) {
                if (lettore && kind == Kind::Shared)
                    continue;
                SCOPED_TRACE(std::string(nomi[i]) + (lettore ? " as a reader's claim, " : " as the claim, ")
                             + nomeDi(kind));
                QTemporaryDir cartella;
                const QString dove = lettore ? cartella.filePath(QLatin1String(MediumReaderPrefix) + "x") : cancello(cartella);
                ASSERT_TRUE(cose[i](dove));
                const QStringList prima = contenuto(cartella.path());
                {
                    const MediumClaim claim(cartella.path(), kind);
                    EXPECT_EQ(claim.state(), State::Failed);
                    EXPECT_EQ(claim.error(), EINVAL);
                    EXPECT_EQ(claim.strayEntry(), QFileInfo(dove).fileName());
                }
                EXPECT_EQ(contenuto(cartella.path()), prima);
            }
        }
    }
}

TEST(MediumClaim, AFolderThatCannotBeReachedFailsTheRun)
{
    QTemporaryDir cartella;
    const MediumClaim claim(cartella.filePath(QStringLiteral("missing")), Kind::Shared);
    EXPECT_EQ(claim.state(), State::Failed);
    EXPECT_EQ(claim.error(), ENOENT);
    EXPECT_FALSE(claim.mayRun());
}

// A claim made as another account, its result as a number: its state, and whether a backup's
// claim kept it out.
int statoDi(const QString& cartella, Kind kind)
{
    const MediumClaim claim(cartella, kind);
    return int(claim.state()) * 10 + (claim.holder().backup ? 1 : 0) + (claim.error() == EACCES ? 5 : 0);
}

constexpr int Letto = int(State::Held) * 10;
constexpr int FuoriDaUnBackup = int(State::Busy) * 10 + 1;
constexpr int FuoriDaUnLettore = int(State::Busy) * 10;
constexpr int SenzaClaim = int(State::Unclaimed) * 10;
constexpr int SenzaDiritti = int(State::Failed) * 10 + 5;

// A folder this account may not write: a reader reads it without a claim, and makes nothing
// there, unless a backup is working in it.
TEST(MediumClaim, AReaderOfAFolderItMayNotWriteReadsWithoutAClaimBesideNoBackup)
{
    std::string perche;
    if (!test::AnotherAccount::possible(perche))
        GTEST_SKIP() << perche;
    QTemporaryDir cartella;
    const QString c = cartella.path();
    ASSERT_EQ(::chmod(QFile::encodeName(c).constData(), 0755), 0);
    const test::AnotherAccount altro({[c] { return statoDi(c, Kind::Shared); },
                                      [c] { return statoDi(c, Kind::Exclusive); }});
    EXPECT_EQ(altro(0), SenzaClaim);
    EXPECT_EQ(contenuto(c), QStringList());
    EXPECT_EQ(altro(1), SenzaDiritti);
    {
        const MediumClaim backup(c, Kind::Exclusive);
        ASSERT_TRUE(backup.held());
        EXPECT_EQ(altro(0), FuoriDaUnBackup);
    }
    // Another reader's claim, or a dead backup's, does not keep it from reading.
    const MediumClaim lettore(c, Kind::Shared);
    ASSERT_TRUE(lettore.held());
    EXPECT_EQ(altro(0), SenzaClaim);
    HandClaim morto = HandClaim::ofThisRun();
    morto.pid = "999999999";
    ASSERT_TRUE(test::writeFile(cancello(cartella), morto.text()));
    EXPECT_EQ(altro(0), SenzaClaim);
}

// Another account's claims, made with its umask: judged as any claim, never taken for a folder
// that cannot be claimed.
TEST(MediumClaim, AnotherAccountsClaimsAreJudgedLikeAnyOther)
{
    std::string perche;
    if (!test::AnotherAccount::possible(perche))
        GTEST_SKIP() << perche;
    QTemporaryDir cartella;
    const QString c = cartella.path();
    ASSERT_EQ(::chmod(QFile::encodeName(c).constData(), 0777), 0);
    const test::AnotherAccount altro({[c] { return statoDi(c, Kind::Shared); },
                                      [c] { return statoDi(c, Kind::Exclusive); }});
    const mode_t prima = ::umask(022);
    {
        test::ClaimInChild morto(c, Kind::Exclusive);
        ASSERT_TRUE(morto.held());
        EXPECT_EQ(altro(0), FuoriDaUnBackup);
        EXPECT_EQ(altro(1), FuoriDaUnBackup);
    }
    // Killed: its claim stays, and is cleared by the other account.
    EXPECT_EQ(contenuto(c), QStringList{QLatin1String(MediumClaimName)});
    EXPECT_EQ(altro(1), Letto);
    {
        const MediumClaim lettore(c, Kind::Shared);
        ASSERT_TRUE(lettore.held());
        EXPECT_EQ(altro(1), FuoriDaUnLettore);
        EXPECT_EQ(altro(0), Letto);
    }
    ::umask(prima);
    EXPECT_EQ(contenuto(c), QStringList());
}

TEST(MediumClaim, RenewingStampsTheClaimWithTheMediumsClock)
{
    for (const Kind kind : {Kind::Exclusive, Kind::Shared}) {
        SCOPED_TRACE(nomeDi(kind));
        QTemporaryDir cartella;
        MediumClaim claim(cartella.path(), kind);
        ASSERT_TRUE(claim.held());
        const QStringList file = contenuto(cartella.path());
        ASSERT_EQ(file.size(), 1);
        const QString path = cartella.filePath(file[0]);
        const QByteArray prima = leggo(path);
        ASSERT_TRUE(test::writtenAgo(path, std::chrono::hours(1)));
        const qint64 vecchio = test::mtimeNs(path);
        const qint64 ora = test::mediumNow(cartella.path());
        claim.renew();
        EXPECT_GE(test::mtimeNs(path), ora);
        EXPECT_GT(test::mtimeNs(path), vecchio);
        EXPECT_EQ(leggo(path), prima);
    }
}

// A claim taken from its run while the run works: cleared by another computer's installer, or
// moved aside by another run that judged it stale, which then claims the folder itself. The run
// learns it from a look at its claim's name, and names the run that holds the folder now; its
// renewal writes the moved file no more, and what the renewal found stays found, even with the
// file back under its name. Untouched, the claim stays held however often it is asked.
TEST(MediumClaim, ARunLearnsThatItsClaimWasTaken)
{
    enum Way { Untouched, Cleared, TakenOver };
    for (const Kind kind : {Kind::Exclusive, Kind::Shared}) {
        for (const Way way : {Untouched, Cleared, TakenOver}) {
            SCOPED_TRACE(std::string(nomeDi(kind)) +
                         (way == Untouched ? ", untouched" : way == Cleared ? ", cleared" : ", taken over"));
            QTemporaryDir cartella;
            {
                MediumClaim claim(cartella.path(), kind);
                ASSERT_TRUE(claim.held());
                ASSERT_EQ(contenuto(cartella.path()).size(), 1);
                const QString proprio = cartella.filePath(contenuto(cartella.path())[0]);
                const QString aParte = cartella.filePath(QStringLiteral(".torvex.gone.otherrun00001"));
                EXPECT_TRUE(claim.stillHeld());
                std::optional<MediumClaim> altro;
                if (way == Cleared) {
                    const MediumClaim sonda(cartella.path(), Kind::Exclusive);
                    ASSERT_TRUE(sonda.busy());
                    ASSERT_TRUE(MediumClaim::Clear(cartella.path(), sonda.holder()));
                } else if (way == TakenOver) {
                    ASSERT_TRUE(QFile::rename(proprio, aParte));
                    altro.emplace(cartella.path(), Kind::Exclusive);
                    ASSERT_TRUE(altro->held());
                    ASSERT_TRUE(test::writtenAgo(aParte, std::chrono::hours(1)));
                }
                EXPECT_EQ(claim.heldBy().token.isEmpty(), way != TakenOver);
                const qint64 scritto = test::mtimeNs(aParte);
                claim.renew();
                if (way == TakenOver) {
                    EXPECT_EQ(test::mtimeNs(aParte), scritto) << "the renewal wrote a claim that is no more";
                    altro.reset();
                    ASSERT_TRUE(QFile::rename(aParte, proprio));
                }
                EXPECT_EQ(claim.stillHeld(), way == Untouched);
            }
            EXPECT_EQ(contenuto(cartella.path()), QStringList());
        }
    }
}

// What a run cut off between moving a claim aside and removing it, or while it read the
// medium's clock, left: a backup clears it once stale, as nobody renews it. Anything else of
// that look, or fresh, stays.
TEST(MediumClaim, ABackupClearsWhatRunsCutOffLeftOnceStale)
{
    using std::chrono::seconds;
    QTemporaryDir cartella;
    const struct {
        const char* nome;
        seconds scritto;
        bool resta;
    } file[] = {{".torvex.gone.abc", MediumClaim::StaleAfter + seconds(60), false},
                {".torvex.clock.abc", MediumClaim::StaleAfter + seconds(60), false},
                {".torvex.gone.def", MediumClaim::StaleAfter - seconds(60), true},
                {".torvex.clock.def", seconds(0), true},
                {".torvex.old", MediumClaim::StaleAfter + seconds(60), true}};
    for (const auto& f : file) {
        ASSERT_TRUE(test::writeFile(cartella.filePath(QLatin1String(f.nome)), HandClaim{}.text()));
        ASSERT_TRUE(test::writtenAgo(cartella.filePath(QLatin1String(f.nome)), f.scritto));
    }
    for (const Kind kind : {Kind::Shared, Kind::Exclusive})
        EXPECT_TRUE(MediumClaim(cartella.path(), kind).held());
    QStringList restano;
    for (const auto& f : file) {
        if (f.resta)
            restano.append(QLatin1String(f.nome));
    }
    restano.sort();
    EXPECT_EQ(contenuto(cartella.path()), restano);
}

TEST(MediumClaim, ClearingRemovesOnlyTheClaimItNames)
{
    QTemporaryDir cartella;
    HandClaim lettore = HandClaim{};
    lettore.kind = "reader";
    lettore.token = "readertoken00001";
    const QString fileLettore = cartella.filePath(QLatin1String(MediumReaderPrefix) + "readertoken00001");
    ASSERT_TRUE(test::writeFile(cancello(cartella), HandClaim{}.text()));
    ASSERT_TRUE(test::writeFile(fileLettore, lettore.text()));
    const MediumClaim trovato(cartella.path(), Kind::Exclusive);
    ASSERT_TRUE(trovato.busy());
    ClaimHolder altro = trovato.holder();
    altro.token = QStringLiteral("someothertoken01");
    EXPECT_TRUE(MediumClaim::Clear(cartella.path(), altro));
    EXPECT_TRUE(QFileInfo::exists(cancello(cartella)));
    EXPECT_TRUE(QFileInfo::exists(fileLettore));
    EXPECT_TRUE(MediumClaim::Clear(cartella.path(), trovato.holder()));
    EXPECT_FALSE(QFileInfo::exists(cancello(cartella)));
    EXPECT_TRUE(QFileInfo::exists(fileLettore));
    const MediumClaim poi(cartella.path(), Kind::Exclusive);
    ASSERT_TRUE(poi.busy());
    EXPECT_EQ(poi.holder().token, "readertoken00001");
    EXPECT_TRUE(MediumClaim::Clear(cartella.path(), poi.holder()));
    EXPECT_EQ(contenuto(cartella.path()), QStringList());
    // Gone already: cleared all the same.
    EXPECT_TRUE(MediumClaim::Clear(cartella.path(), poi.holder()));

    // A run whose claim the installer cleared, and another run claimed since, leaves that claim
    // alone when it ends.
    {
        const MediumClaim cancellato(cartella.path(), Kind::Exclusive);
        ASSERT_TRUE(cancellato.held());
        EXPECT_TRUE(MediumClaim::Clear(cartella.path(), cancellato.holder()));
        ASSERT_TRUE(test::writeFile(cancello(cartella), HandClaim{}.text()));
    }
    EXPECT_EQ(leggo(cancello(cartella)), HandClaim{}.text());
}

} // namespace
} // namespace torvex
